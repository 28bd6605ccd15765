// A download's bytes written into their file and digested (SHA-256) on a thread of their own, so
// that the writes and the digest run while the next bytes arrive instead of after them: the
// digest alone costs as much as a third of a fetch over loopback. At most kMaxQueued bytes wait,
// each written and digested in the order given.
#pragma once

#include "ArchiveDigest.h"
#include "Sha256.h"
#include "Win32Owners.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace orvfftp {

class DigestingWriter {
public:
    static constexpr size_t kMaxQueued = 1024 * 1024;

    DigestingWriter();
    // Waits for the thread (when one runs); what is still queued is dropped.
    ~DigestingWriter();
    DigestingWriter(const DigestingWriter&) = delete;
    DigestingWriter& operator=(const DigestingWriter&) = delete;

    // Starts writing into file at its current position; the caller keeps file open until Finish
    // or the end of this object. False when the thread cannot be started.
    bool Start(HANDLE file);
    // Queues a copy of bytes, waiting while kMaxQueued bytes wait already; false once a write
    // has failed (or memory ran out): nothing more is written then.
    bool Put(const uint8_t* bytes, size_t size);
    // Waits until everything queued is written, then empties the file and starts the digest
    // again; false when a write failed or the file could not be emptied.
    bool Restart();
    // Waits until everything queued is written and ends the thread; true when every write
    // succeeded.
    bool Finish();
    // After a Finish that succeeded: the digest of the bytes written since the last Start or
    // Restart; false, digest zeroed, when the system could not compute it.
    bool Digest(uint8_t digest[kSha256Size]);

private:
    static DWORD WINAPI Run(LPVOID self);
    void Work();
    // Under m_lock: waits until nothing is queued or being written, or a write failed.
    void Drain();
    // Under m_lock, by the caller's thread: leaves the lock until the thread signals m_done.
    void AwaitDone();
    void Stop();

    HANDLE m_file = nullptr;
    Sha256 m_hash; // used by the thread, and by the caller only while the queue is drained
    ThreadHandle m_thread;
    CRITICAL_SECTION m_lock;
    // One waiter each (the thread, the caller), so that a signal given before the wait stays.
    EventHandle m_work; // something queued, or stopping
    EventHandle m_done; // something written, or a write failed
    std::deque<std::vector<uint8_t>> m_queue; // under m_lock
    size_t m_queued = 0;                       // bytes in m_queue and being written
    bool m_failed = false;
    bool m_stopping = false;
    bool m_finished = false; // the last Finish saw every write succeed
};

} // namespace orvfftp
