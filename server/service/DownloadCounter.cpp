/*
 * Collects downloads in memory and writes them to the database in one transaction per Flush. Count
 * looks up the pair of client and file in m_recent before it raises m_counts. Flush swaps the
 * counts out, so that the mutex is not held during the database's work, and adds them back when
 * the write fails.
 */
#include "DownloadCounter.h"

#include "Log.h"
#include "Queries.h"

#include <pqxx/pqxx>

namespace exchange {

void DownloadCounter::Count(int64_t fileId, const std::string& client, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string key = client.substr(0, 64);
    key += '\n';
    key += std::to_string(fileId);
    auto [at, added] = m_recent.try_emplace(std::move(key), now);
    if (!added) {
        // A repeat leaves the old time, so the period runs from the counted download: with one
        // hour, after a count at minute 0, minute 59 adds nothing and minute 60 counts.
        if (now - at->second < m_period)
            return;
        at->second = now;
    }
    ++m_counts[fileId];
    if (m_recent.size() > m_remembered)
        ForgetOld(now);
}

void DownloadCounter::ForgetOld(Clock::time_point now) {
    for (auto it = m_recent.begin(); it != m_recent.end();)
        it = now - it->second >= m_period ? m_recent.erase(it) : std::next(it);
    if (m_recent.size() > m_remembered)
        m_recent.clear(); // all within the period: they may count once more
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
    // Added, not assigned: Count may have raised the same files since the swap.
    for (const auto& [id, n] : counts)
        m_counts[id] += n;
}

} // namespace exchange
