#include "ArchiveChecks.h"

#include <new>

namespace exchange {

ArchiveChecks::ArchiveChecks(const UploadLimits& limits, unsigned threads, unsigned waiting)
    : m_limits(limits), m_workers(threads, waiting) {}

std::optional<UploadVerdict> ArchiveChecks::Check(const std::string& hex, const uint8_t* data,
                                                  size_t size) {
    if (std::optional<UploadVerdict> known = m_verdicts.Find(hex))
        return known;
    // The job writes the verdict into this frame: Run returns only once it has ended.
    UploadVerdict verdict;
    BoundedWorkers::Outcome outcome = m_workers.Run([&] {
        try {
            verdict = CheckUploadedArchive(data, size, m_limits);
        } catch (const std::bad_alloc&) {
            verdict.good = false;
            verdict.status = 503;
            verdict.reason = "The exchange is out of memory; try again in a moment.";
        }
    });
    if (outcome != BoundedWorkers::Outcome::Done)
        return std::nullopt;
    if (verdict.status < 500)
        m_verdicts.Remember(hex, verdict); // a verdict on the bytes, not on the moment
    return verdict;
}

} // namespace exchange
