// What the details dialog shows of one file of the exchange: its web address and whether it may
// be opened, its rating, its counts and times, the player's own vote, and the rows of its kept
// versions. Free of windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace orvdl {

// The longest web address opened; a longer one is shown, cut, and not opened.
constexpr size_t kMaxWebAddressLength = 2048;

// Whether address is a web address the details dialog opens: "http://" or "https://" (any letter
// case), a host of letters, digits, '-' and '.' (labels of 1 to 63 characters, 253 at most) or a
// bracketed IPv6 address, an optional port of 1 to 65535, then only printable ASCII characters of
// a URL (no space, control character, quote, angle bracket, backslash, brace, '|', '^' or '`';
// each '%' before two hex digits), kMaxWebAddressLength characters at most. An address naming an
// account before the host ("http://a@b") is refused: it shows one host and opens another.
bool IsOpenableWebAddress(std::string_view address);

// The rating line: "4.3 from 12 ratings", "5.0 from 1 rating" (counts grouped by thousands), from
// the record's mean ("1.0" to "5.0", one decimal) and count (decimal digits); "Not rated yet" when
// either is absent or malformed or the count is 0.
std::string RatingText(const char* mean, const char* count);

// A count given as 1 to 19 decimal digits, grouped by thousands ("1,234"); empty otherwise.
std::string CountText(const char* decimal);

// A time as the exchange writes it, and as it is shown.
struct CalendarTime {
    int year = 0;   // 1601 to 9999
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to the month's last
    int hour = 0;   // 0 to 23
    int minute = 0; // 0 to 59
    int second = 0; // 0 to 59
    int millisecond = 0;
};

// "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC; the fraction of 1 to 9 digits may be left out, its first
// three count), each field within its range; none otherwise.
std::optional<CalendarTime> ParseExchangeTime(std::string_view text);

// "YYYY-MM-DD HH:MM", as the downloader writes times elsewhere.
std::string ShownTime(const CalendarTime& time);

// text as one line of at most cap bytes: each control character (CR and LF included) becomes a
// space, and a longer text is cut.
std::string OneLine(std::string_view text, size_t cap);

// text for a multi-line edit control: every line break (CR LF, CR or LF) as CR LF, a TAB kept,
// other control characters dropped; at most cap bytes (a line break that does not fit whole is
// left out).
std::string EditText(std::string_view text, size_t cap);

// The player's own vote: none, or 1 to 5 stars, in the order of its values.
inline constexpr const char* kVoteLabels[] = {"None",    "1 star",  "2 stars",
                                              "3 stars", "4 stars", "5 stars"};
constexpr uint32_t kMaxVote = 5;

// The columns of the version history, newest version first.
struct VersionColumn {
    const char* title;
    int width; // in pixels
};
inline constexpr VersionColumn kVersionColumns[] = {
    {"Uploaded", 100}, {"Size", 55}, {"Uploader", 80}, {"Changes", 250}, {"Installed", 55},
};
constexpr size_t kVersionColumnCount = std::size(kVersionColumns);
constexpr size_t kVersionDateColumn = 0, kVersionSizeColumn = 1, kVersionUploaderColumn = 2,
                 kVersionChangesColumn = 3, kVersionMarkColumn = 4;

// Whether "Install this version" is offered for the version at index (0: the newest): an older
// one always, the newest only when it is not the one installed.
bool CanInstallVersion(size_t index, bool installed);

} // namespace orvdl
