/*
 * Passes a download's bytes from the caller's thread to one worker thread, which writes each chunk
 * to the file and then hashes it. Put adds chunks to m_queue and Work takes them off, with m_lock
 * guarding the queue, the byte count and the failure and stop flags. The worker writes and hashes
 * outside the lock, so the caller touches m_hash only when the queue is drained or no thread runs.
 * The calls go Start, Put (and perhaps Restart), Finish, then Digest.
 */
#include "DigestingWriter.h"

#include "FileCalls.h"

#include <new>

namespace orvfftp {

// Both events reset themselves once a wait ends, so waiters check their condition again under the
// lock after each wake.
DigestingWriter::DigestingWriter()
    : m_work(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_done(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    InitializeCriticalSection(&m_lock);
}

DigestingWriter::~DigestingWriter() {
    Stop();
    DeleteCriticalSection(&m_lock);
}

bool DigestingWriter::Start(HANDLE file) {
    if (m_thread.IsValid())
        return false;
    m_file = file;
    m_finished = false;
    m_hash.Reset();
    if (!m_work.IsValid() || !m_done.IsValid())
        return false;
    m_thread.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
    return m_thread.IsValid();
}

bool DigestingWriter::Put(const uint8_t* bytes, size_t size) {
    // Copied before the lock is taken, so that the allocation does not hold up the worker.
    std::vector<uint8_t> copy;
    try {
        copy.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    EnterCriticalSection(&m_lock);
    // An empty queue takes a chunk of any size; otherwise one above the limit would wait for ever.
    // With 1,000,000 bytes queued, 100,000 more would pass 1,048,576 and must wait.
    while (!m_failed && m_queued > 0 && m_queued + size > kMaxQueued)
        AwaitDone();
    bool queued = !m_failed && m_thread.IsValid();
    if (queued) {
        try {
            m_queue.push_back(std::move(copy));
            m_queued += size;
            SetEvent(m_work.Get());
        } catch (const std::bad_alloc&) {
            queued = false;
        }
    }
    LeaveCriticalSection(&m_lock);
    return queued;
}

void DigestingWriter::AwaitDone() {
    LeaveCriticalSection(&m_lock);
    WaitForSingleObject(m_done.Get(), INFINITE);
    EnterCriticalSection(&m_lock);
}

void DigestingWriter::Drain() {
    while (!m_failed && m_queued > 0)
        AwaitDone();
}

bool DigestingWriter::Restart() {
    EnterCriticalSection(&m_lock);
    Drain();
    bool good = !m_failed && SetFilePointer(m_file, 0, nullptr, FILE_BEGIN) == 0 &&
                SetEndOfFile(m_file);
    if (good)
        m_hash.Reset();
    LeaveCriticalSection(&m_lock);
    return good;
}

bool DigestingWriter::Finish() {
    EnterCriticalSection(&m_lock);
    Drain();
    m_finished = !m_failed && m_thread.IsValid();
    LeaveCriticalSection(&m_lock);
    Stop();
    return m_finished;
}

bool DigestingWriter::Digest(uint8_t digest[kSha256Size]) {
    if (m_finished)
        return m_hash.Finish(digest);
    for (size_t i = 0; i < kSha256Size; ++i)
        digest[i] = 0;
    return false;
}

void DigestingWriter::Stop() {
    if (!m_thread.IsValid())
        return;
    EnterCriticalSection(&m_lock);
    // Work looks at m_stopping before the queue, so chunks still queued are dropped; Finish drains
    // first.
    m_stopping = true;
    SetEvent(m_work.Get());
    LeaveCriticalSection(&m_lock);
    WaitForSingleObject(m_thread.Get(), INFINITE);
    m_thread.Close();
    m_queue.clear();
    m_queued = 0;
    m_stopping = false;
}

DWORD WINAPI DigestingWriter::Run(LPVOID self) {
    static_cast<DigestingWriter*>(self)->Work();
    return 0;
}

void DigestingWriter::Work() {
    EnterCriticalSection(&m_lock);
    for (;;) {
        while (!m_stopping && m_queue.empty()) {
            LeaveCriticalSection(&m_lock);
            WaitForSingleObject(m_work.Get(), INFINITE);
            EnterCriticalSection(&m_lock);
        }
        if (m_stopping)
            break;
        std::vector<uint8_t> chunk = std::move(m_queue.front());
        m_queue.pop_front();
        bool failed = m_failed;
        LeaveCriticalSection(&m_lock);
        bool good = !failed && files::WriteWhole(m_file, chunk.data(), chunk.size());
        if (good)
            m_hash.Update(chunk.data(), chunk.size());
        EnterCriticalSection(&m_lock);
        // Subtracted only after the write, so that Drain also waits for the chunk already taken
        // off the queue.
        m_queued -= chunk.size();
        if (!good)
            m_failed = true;
        SetEvent(m_done.Get());
    }
    LeaveCriticalSection(&m_lock);
}

} // namespace orvfftp
