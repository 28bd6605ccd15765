// The downloads of each file, counted in memory and written now and then, so that many downloads
// of one file do not queue on its row. One client's downloads of one file within a period count
// once, so that a count cannot be driven up from one machine.
#pragma once

#include "ConnectionPool.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace exchange {

class DownloadCounter {
public:
    using Clock = std::chrono::steady_clock;

    // period: how long one client's downloads of one file count once; at most remembered pairs
    // of client and file are kept (past that, the oldest are forgotten and may count again).
    explicit DownloadCounter(ConnectionPool& pool,
                             std::chrono::seconds period = std::chrono::hours(1),
                             size_t remembered = 100000)
        : m_pool(pool), m_period(period), m_remembered(remembered) {}

    // Adds one to a file's downloads unless client (LimiterKey of its address) downloaded it
    // within the period; quick (runs on a network thread).
    void Count(int64_t fileId, const std::string& client, Clock::time_point now = Clock::now());
    // Writes the counted downloads; those that cannot be written are kept for the next time.
    void Flush();

private:
    // Forgets the pairs whose period is over (with m_mutex held).
    void ForgetOld(Clock::time_point now);

    ConnectionPool& m_pool;
    const std::chrono::seconds m_period;
    const size_t m_remembered;
    std::mutex m_mutex;
    std::map<int64_t, int64_t> m_counts; // file id, downloads not yet written
    std::unordered_map<std::string, Clock::time_point> m_recent; // client and file, when counted
};

} // namespace exchange
