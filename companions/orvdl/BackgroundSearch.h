// One FO_Search on a thread of its own, so that the browser's window is made while the exchange
// answers its first page (the first call of a process also sets up its secure connections, which
// takes longer than the window). The query record and the list it hands back are the caller's
// once it is done.
#pragma once

#include "TransferLibrary.h"

#include <windows.h>

#include <thread>

class BackgroundSearch {
public:
    explicit BackgroundSearch(const TransferLibrary& library)
        : m_library(library), m_query(library), m_list(library) {}
    // Waits for a search under way; what it handed back is released.
    ~BackgroundSearch();
    BackgroundSearch(const BackgroundSearch&) = delete;
    BackgroundSearch& operator=(const BackgroundSearch&) = delete;

    // Starts FO_Search of query (taken over) on object. False, query released and nothing
    // started, when no thread can be had.
    bool Start(FO_OBJECT object, RecordHandle query);
    // Started and not yet finished.
    bool Pending() const { return m_thread.joinable(); }
    // Waits for the search; its status, and into query and list the query record (with what
    // FO_Search wrote into it) and the list it made (nothing on a failure). FO_ERROR_BAD_HANDLE
    // when none was started.
    FO_STATUS Finish(RecordHandle& query, RecordListHandle& list);

private:
    const TransferLibrary& m_library;
    RecordHandle m_query;
    RecordListHandle m_list;
    FO_STATUS m_status = FO_ERROR_BAD_HANDLE; // the thread's until it is joined
    std::thread m_thread;
};
