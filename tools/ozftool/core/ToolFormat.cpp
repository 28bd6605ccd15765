/*
 * Builds the texts of the member list from raw member fields. FormatMemberLine has the other three
 * functions fill buffers of its own, then joins them at fixed column widths; the heading is spaced
 * to match, so widths and heading must change together. Nothing is shared between calls. A text
 * too long for its buffer is cut and, unless the buffer has no room at all, still terminated.
 */
#include "ToolFormat.h"

#include "BoundedText.h"

#include <cinttypes>
#include <cstdio>

namespace ozftool {

const char kListHeading[] = "      size  compressed  modified (UTC)       attributes  name";

namespace {

constexpr uint64_t kIntervalsPerSecond = 10000000;
constexpr int64_t kDaysFrom1601To1970 = 134774;

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

// The proleptic Gregorian date of a count of days since 1970-01-01 (era arithmetic: an era is
// 400 years of 146097 days, counted from 0000-03-01).
CivilDate DateFromDays(int64_t days) {
    // File time 0 arrives as -134774 and is shifted to 584694: era 4, day 306 of it, monthIndex
    // 10, hence 1601-01-01.
    days += 719468;
    // Division rounds towards zero, so a negative count is moved back first to land in the era
    // below.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. On the era's last day 146096 - 100 + 4 - 1 =
    // 145999 gives year 399; without the last term it would give 400.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthIndex = (5 * dayOfYear + 2) / 153; // 0 is March
    CivilDate date;
    date.day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    date.month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

} // namespace

void FormatFileTime(uint64_t fileTime, char* out, size_t cap) {
    uint64_t seconds = fileTime / kIntervalsPerSecond;
    int64_t days = static_cast<int64_t>(seconds / 86400) - kDaysFrom1601To1970;
    unsigned secondOfDay = static_cast<unsigned>(seconds % 86400);
    CivilDate date = DateFromDays(days);
    std::snprintf(out, cap, "%04" PRId64 "-%02u-%02u %02u:%02u:%02u", date.year, date.month,
                  date.day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

void FormatAttributes(uint32_t attributes, char* out, size_t cap) {
    std::snprintf(out, cap, "0x%02" PRIX32 " %c%c%c%c", attributes, (attributes & 0x01) ? 'R' : '.',
                  (attributes & 0x02) ? 'H' : '.', (attributes & 0x04) ? 'S' : '.',
                  (attributes & 0x20) ? 'A' : '.');
}

void PrintableName(const char* name, char* out, size_t cap) {
    // Without this the terminator below would be written into a buffer of no size.
    if (cap == 0)
        return;
    size_t n = 0;
    for (const char* p = name ? name : ""; *p && n + 1 < cap; ++p, ++n) {
        unsigned char c = static_cast<unsigned char>(*p);
        out[n] = (c < 0x20 || c == 0x7F) ? '?' : *p;
    }
    out[n] = '\0';
}

void FormatMemberLine(uint32_t size, uint32_t compressedSize, uint64_t fileTime,
                      uint32_t attributes, const char* name, char* out, size_t cap) {
    char time[32];
    char flags[24];
    char printable[1024];
    FormatFileTime(fileTime, time, sizeof time);
    FormatAttributes(attributes, flags, sizeof flags);
    PrintableName(name, printable, sizeof printable);
    std::snprintf(out, cap, "%10" PRIu32 "  %10" PRIu32 "  %-19s  %-10s  %s", size, compressedSize,
                  time, flags, printable);
}

} // namespace ozftool
