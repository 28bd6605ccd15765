// A fixed number of threads that run jobs, and a bounded number of jobs that may wait for them:
// what a kind of costly work (archive checks, pictures) may hold at once, CPU and callers alike.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace exchange {

class BoundedWorkers {
public:
    // threads: jobs at once (at least 1); waiting: jobs that may wait for a thread.
    BoundedWorkers(unsigned threads, unsigned waiting);
    BoundedWorkers(const BoundedWorkers&) = delete;
    BoundedWorkers& operator=(const BoundedWorkers&) = delete;
    // Runs the jobs queued, then ends the threads.
    ~BoundedWorkers();

    enum class Outcome {
        Done,        // the job ran, and its place is free again
        Busy,        // every thread is busy and as many wait as may: the job was not taken
        StillRunning // the wait passed first; the job runs on (it must own what it uses)
    };

    // Runs job on one of the threads and waits for it to end, or at most wait when given.
    Outcome Run(std::function<void()> job,
                std::optional<std::chrono::milliseconds> wait = std::nullopt);

private:
    struct Job {
        std::function<void()> work;
        std::shared_ptr<bool> done; // set under m_mutex
    };

    void Serve();

    const size_t m_inHand; // jobs running and waiting, at most
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    size_t m_taken = 0; // jobs queued or running
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

} // namespace exchange
