/*
 * Runs jobs on a fixed set of threads while callers wait for their own. Run queues a job or turns
 * it away at once; Serve takes jobs out in order and reports each end through a flag. One mutex
 * guards what they share, and one condition variable carries every wake-up.
 */
#include "BoundedWorkers.h"

namespace exchange {

BoundedWorkers::BoundedWorkers(unsigned threads, unsigned waiting)
    : m_inHand(static_cast<size_t>(threads < 1 ? 1 : threads) + waiting) {
    for (unsigned i = 0; i < (threads < 1 ? 1 : threads); ++i)
        m_threads.emplace_back([this] { Serve(); });
}

BoundedWorkers::~BoundedWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

BoundedWorkers::Outcome BoundedWorkers::Run(std::function<void()> job,
                                            std::optional<std::chrono::milliseconds> wait) {
    // Shared with the job, since a caller whose wait has passed leaves before the flag is set.
    auto done = std::make_shared<bool>(false);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_taken >= m_inHand)
        return Outcome::Busy;
    ++m_taken;
    m_jobs.push_back({std::move(job), done});
    // Wakes all: callers wait on m_wake too, and a single wake could reach one of them instead of
    // a thread.
    m_wake.notify_all();
    auto finished = [&done] { return *done; };
    if (!wait) {
        m_wake.wait(lock, finished);
        return Outcome::Done;
    }
    return m_wake.wait_for(lock, *wait, finished) ? Outcome::Done : Outcome::StillRunning;
}

void BoundedWorkers::Serve() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping, with nothing left to run
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job.work();
        lock.lock();
        --m_taken;
        *job.done = true;
        m_wake.notify_all();
    }
}

} // namespace exchange
