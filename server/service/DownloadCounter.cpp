#include "DownloadCounter.h"

#include "Log.h"
#include "Queries.h"

#include <pqxx/pqxx>

namespace exchange {

void DownloadCounter::Count(int64_t fileId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts[fileId];
}

void DownloadCounter::Flush() {
    std::map<int64_t, int64_t> counts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        counts.swap(m_counts);
    }
    if (counts.empty())
        return;
    try {
        ConnectionPool::Lease lease = m_pool.Acquire();
        try {
            pqxx::work tx(lease.Connection());
            for (const auto& [id, n] : counts)
                queries::AddDownloads(tx, id, n);
            tx.commit();
            return;
        } catch (const pqxx::broken_connection&) {
            lease.Broken();
        }
    } catch (const std::exception& e) {
        Log(std::string("error: downloads could not be counted: ") + e.what());
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [id, n] : counts)
        m_counts[id] += n;
}

} // namespace exchange
