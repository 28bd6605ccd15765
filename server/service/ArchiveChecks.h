// The archive checks of uploads, on threads of their own: a fixed number decode at once and a
// bounded number wait for them, so that checks cost at most those threads' CPU and hold at most
// that many request workers; one more is turned away at once. A verdict is remembered by the
// archive's digest (the last kVerdictsKept, good and bad), so the same bytes are checked once.
#pragma once

#include "BoundedWorkers.h"
#include "UploadCheck.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace exchange {

class ArchiveChecks {
public:
    // About 4096 digests and their sentences: well under 4 MiB.
    static constexpr size_t kVerdictsKept = 4096;

    // threads: checks at once (at least 1); waiting: checks that may wait for a thread.
    ArchiveChecks(const UploadLimits& limits, unsigned threads, unsigned waiting);
    ArchiveChecks(const ArchiveChecks&) = delete;
    ArchiveChecks& operator=(const ArchiveChecks&) = delete;

    // The verdict on the archive of digest hex (its bytes in memory until this returns), checked
    // on one of the threads unless it was checked lately; nullopt when every thread is busy and
    // the waiting checks are as many as may wait (the caller answers 503).
    std::optional<UploadVerdict> Check(const std::string& hex, const uint8_t* data, size_t size);

private:
    const UploadLimits m_limits;
    VerdictCache m_verdicts{kVerdictsKept};
    BoundedWorkers m_workers; // last: the checks begun finish before the rest goes
};

} // namespace exchange
