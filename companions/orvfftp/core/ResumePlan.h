// How a download of an archive from the exchange service goes on after its connection broke:
// which range to ask for next, whether an answer continues the bytes kept so far, and when to
// give up. Free of windows.h.
//
// The first request asks for the whole archive. When the body breaks off after some bytes, the
// next asks "Range: bytes=<kept>-" with "If-Range: <the first answer's ETag>": a 206 whose
// Content-Range starts at the kept length and names the same total continues them; a 200 (the
// file changed, or the service ignores ranges) starts again from nothing. At most kMaxResumes
// requests follow the first; an attempt that brought nothing new counts as well.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvfftp {

constexpr int kMaxResumes = 3;

// "bytes first-last/total" into its numbers; false for anything else (also "*/total").
bool ParseContentRange(std::string_view header, uint64_t* first, uint64_t* last, uint64_t* total);

class ResumePlan {
public:
    enum class Answer {
        Start,    // a whole archive: throw away what was kept and write from its first byte
        Continue, // the rest of the same archive: append
        Refuse,   // does not fit: give up (FO_ERROR_BAD_ANSWER)
    };

    // The headers of the next request; both empty for the first.
    std::string RangeHeader() const;
    const std::string& IfRangeHeader() const { return m_etag; }

    // An answer's status and headers arrived. contentLength is that of the body to come; etag and
    // contentRange as sent (empty when absent).
    Answer OnAnswer(unsigned httpStatus, uint64_t contentLength, bool hasContentLength,
                    std::string_view etag, std::string_view contentRange);
    // size more bytes were written after those kept.
    void OnBytes(uint64_t size) { m_kept += size; }
    // The body ended (broken or not). True when every byte of the archive is kept; otherwise
    // false, and MayResume says whether another request is due.
    bool OnBodyEnded();
    bool MayResume() const { return m_resumes < kMaxResumes; }
    // Counts the request that is about to resume.
    void Resuming() { ++m_resumes; }

    uint64_t Kept() const { return m_kept; }
    uint64_t Total() const { return m_total; }
    const std::string& Etag() const { return m_etag; }

private:
    std::string m_etag;
    uint64_t m_kept = 0;
    uint64_t m_total = 0;
    bool m_started = false;
    int m_resumes = 0;
};

} // namespace orvfftp
