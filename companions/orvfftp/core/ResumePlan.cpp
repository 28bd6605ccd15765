/*
 * Decides how a broken download goes on, from the bytes kept, the total and the ETag of the last
 * whole answer. A 200 sets these afresh, OnBytes moves the kept length forward, and RangeHeader
 * asks for what follows it. A 206 is then compared with the same state before its bytes may be
 * appended.
 */
#include "ResumePlan.h"

namespace orvfftp {

namespace {

// Decimal digits at the start of text into *value (at most 19 digits); the rest in text.
bool TakeNumber(std::string_view& text, uint64_t* value) {
    size_t digits = 0;
    uint64_t number = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        // Nineteen digits stay below 10^19, which fits in 64 bits; a twentieth could overflow. On
        // failure text is left as it was.
        if (digits == 19)
            return false;
        number = number * 10 + static_cast<uint64_t>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0)
        return false;
    text.remove_prefix(digits);
    *value = number;
    return true;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

bool ParseContentRange(std::string_view header, uint64_t* first, uint64_t* last, uint64_t* total) {
    constexpr std::string_view kUnit = "bytes ";
    if (header.substr(0, kUnit.size()) != kUnit)
        return false;
    header.remove_prefix(kUnit.size());
    uint64_t a, b, t;
    // "bytes 500-999/1000" gives 500, 999 and 1000. Ends are inclusive, so last must be below
    // total, and the outputs are written only when the whole header fits.
    if (!TakeNumber(header, &a) || !TakeChar(header, '-') || !TakeNumber(header, &b) ||
        !TakeChar(header, '/') || !TakeNumber(header, &t) || !header.empty() || a > b || b >= t)
        return false;
    *first = a;
    *last = b;
    *total = t;
    return true;
}

std::string ResumePlan::RangeHeader() const {
    return m_started && m_kept > 0 ? "bytes=" + std::to_string(m_kept) + "-" : std::string();
}

ResumePlan::Answer ResumePlan::OnAnswer(unsigned httpStatus, uint64_t contentLength,
                                        bool hasContentLength, std::string_view etag,
                                        std::string_view contentRange) {
    if (httpStatus == 200) {
        // Without a length the end could not be told from a break, and without an ETag a later
        // part could not be matched to this archive.
        if (!hasContentLength || etag.empty())
            return Answer::Refuse;
        m_etag.assign(etag);
        m_total = contentLength;
        // The count of resumes is not reset here, so starting again does not earn more attempts.
        m_kept = 0;
        m_started = true;
        return Answer::Start;
    }
    uint64_t first, last, total;
    // The part must begin at the kept length and run to the archive's last byte. With 500 of 1000
    // bytes kept, only 500-999/1000 fits, and a stated length must be 500.
    if (httpStatus != 206 || !m_started || m_kept == 0 ||
        !ParseContentRange(contentRange, &first, &last, &total) || first != m_kept ||
        total != m_total || last + 1 != total || etag != m_etag ||
        (hasContentLength && contentLength != last - first + 1))
        return Answer::Refuse;
    return Answer::Continue;
}

bool ResumePlan::OnBodyEnded() {
    return m_started && m_kept == m_total;
}

} // namespace orvfftp
