/*
 * Runs one library search on a worker thread: Start moves the query in, the thread fills the list
 * and the status, and Finish joins it before moving both records out.
 */
#include "BackgroundSearch.h"

#include <exception>

BackgroundSearch::~BackgroundSearch() {
    // Destroying a std::thread that is still joinable ends the program, so the join comes first.
    if (m_thread.joinable())
        m_thread.join();
}

bool BackgroundSearch::Start(FO_OBJECT object, RecordHandle query) {
    if (m_thread.joinable())
        return false;
    m_query = std::move(query);
    m_list.Close();
    try {
        // The query, the list and the status are the thread's until Finish joins it.
        m_thread = std::thread([this, object] {
            m_status = m_library.CallFO_Search(object, m_query.Get(), m_list.Receive());
        });
    } catch (const std::exception&) {
        m_query.Close();
        return false;
    }
    return true;
}

FO_STATUS BackgroundSearch::Finish(RecordHandle& query, RecordListHandle& list) {
    if (!m_thread.joinable())
        return FO_ERROR_BAD_HANDLE;
    m_thread.join();
    query = std::move(m_query);
    list = std::move(m_list);
    return m_status;
}
