// The downloads of each file, counted in memory and written now and then, so that many downloads
// of one file do not queue on its row.
#pragma once

#include "ConnectionPool.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace exchange {

class DownloadCounter {
public:
    explicit DownloadCounter(ConnectionPool& pool) : m_pool(pool) {}

    // Adds one to a file's downloads; quick (runs on a network thread).
    void Count(int64_t fileId);
    // Writes the counted downloads; those that cannot be written are kept for the next time.
    void Flush();

private:
    ConnectionPool& m_pool;
    std::mutex m_mutex;
    std::map<int64_t, int64_t> m_counts; // file id, downloads not yet written
};

} // namespace exchange
