#include "ArchiveChecks.h"

#include <new>

namespace exchange {

ArchiveChecks::ArchiveChecks(const UploadLimits& limits, unsigned threads, unsigned waiting)
    : m_limits(limits), m_inHand(static_cast<size_t>(threads < 1 ? 1 : threads) + waiting) {
    for (unsigned i = 0; i < (threads < 1 ? 1 : threads); ++i)
        m_threads.emplace_back([this] { Run(); });
}

ArchiveChecks::~ArchiveChecks() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

std::optional<UploadVerdict> ArchiveChecks::Check(const std::string& hex, const uint8_t* data,
                                                  size_t size) {
    if (std::optional<UploadVerdict> known = m_verdicts.Find(hex))
        return known;
    // The job and this caller share the verdict and its flag through this frame, which outlives
    // the job: the caller waits until the job has set done.
    UploadVerdict verdict;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_taken >= m_inHand)
            return std::nullopt;
        ++m_taken;
        m_jobs.emplace_back([&, this] {
            UploadVerdict checked;
            try {
                checked = CheckUploadedArchive(data, size, m_limits);
            } catch (const std::bad_alloc&) {
                checked.status = 503;
                checked.reason = "The exchange is out of memory; try again in a moment.";
            }
            std::lock_guard<std::mutex> jobLock(m_mutex);
            verdict = std::move(checked);
            done = true;
            --m_taken;
        });
    }
    m_wake.notify_all();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] { return done; });
    }
    if (verdict.status < 500)
        m_verdicts.Remember(hex, verdict); // a verdict on the bytes, not on the moment
    return verdict;
}

void ArchiveChecks::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping, with nothing left to check
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        m_wake.notify_all();
        lock.lock();
    }
}

} // namespace exchange
