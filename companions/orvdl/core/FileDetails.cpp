/*
 * Checks and words what the exchange gives about a file: web addresses, ratings, counts, times and
 * free text. The public functions take the text as it came and build on the small character and
 * number tests above them. Input that breaks the expected form is refused as a whole, with false,
 * none, an empty string or "Not rated yet", while OneLine and EditText instead clean and cut what
 * they are given.
 */
#include "FileDetails.h"

#include "Browse.h"

#include <cstdio>
#include <cstring>

namespace orvdl {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsLetterOrDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only text is folded, so start must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view start) {
    if (text.size() < start.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != start[i])
            return false;
    }
    return true;
}

// A host name: labels of letters, digits and '-' (neither first nor last), 1 to 63 characters
// each, joined by '.', 253 characters at most.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253)
        return false;
    size_t start = 0;
    // Runs once more when start equals the size, so that "host." yields an empty last label and is
    // refused.
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string_view::npos)
            end = host.size();
        std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label) {
            if (!IsLetterOrDigit(c) && c != '-')
                return false;
        }
        start = end + 1;
    }
    return true;
}

// "[...]" holding hex digits, ':' and '.' alone, as an IPv6 address is written in a URL.
bool IsBracketedAddress(std::string_view host) {
    // The shortest form is "[::]", 4 characters; the longest IPv6 text has 45, 47 with its
    // brackets.
    if (host.size() < 4 || host.size() > 47 || host.front() != '[' || host.back() != ']')
        return false;
    bool colon = false;
    for (char c : host.substr(1, host.size() - 2)) {
        if (c == ':')
            colon = true;
        else if (!IsHexDigit(c) && c != '.')
            return false;
    }
    // Without a colon it is no IPv6 address: "[1.2]" is refused. The grouping of the digits is not
    // checked.
    return colon;
}

bool IsPort(std::string_view port) {
    // Five digits at most keep value at 99999 or below, so it cannot overflow before the range is
    // tested.
    if (port.empty() || port.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : port) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

// Whether c may stand in a URL's path, query or fragment as it is.
bool IsUrlCharacter(char c) {
    // Refuses bytes from 0x80 up whether char is signed (negative here) or not. It also takes out
    // the zero byte, which strchr would find at the end of its list.
    if (c <= 0x20 || c >= 0x7F)
        return false;
    return std::strchr("\"<>\\^`{|}", c) == nullptr;
}

// The value of 1 to maxDigits decimal digits; none for anything else.
std::optional<uint64_t> DecimalOf(const char* text, size_t maxDigits) {
    if (text == nullptr || text[0] == '\0')
        return std::nullopt;
    uint64_t value = 0;
    size_t i = 0;
    for (; text[i] != '\0'; ++i) {
        // The length is tested at each character, so an overlong text is refused before its value
        // can overflow, given a maxDigits of 19 or less.
        if (i == maxDigits || !IsDigit(text[i]))
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return value;
}

// The number of the digits of text from at, count of them; -1 when one is not a digit.
int FieldOf(std::string_view text, size_t at, size_t count) {
    // Does not check the length: the caller makes sure that text reaches at + count.
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month must be 1 to 12, as it indexes the table.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsControl(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

} // namespace

bool IsOpenableWebAddress(std::string_view address) {
    if (address.size() > kMaxWebAddressLength)
        return false;
    size_t at = 0;
    if (StartsWithNoCase(address, "http://"))
        at = 7;
    else if (StartsWithNoCase(address, "https://"))
        at = 8;
    else
        return false;
    // The authority ends at the first of these, or with the address. A user name before the host
    // is refused further down, as '@' cannot stand in a host name.
    size_t end = address.find_first_of("/?#", at);
    if (end == std::string_view::npos)
        end = address.size();
    std::string_view authority = address.substr(at, end - at);
    std::string_view host = authority;
    // The port follows the last ':' that is not inside an IPv6 address's brackets.
    size_t colon = authority.rfind(':');
    // In "[::1]:80" no ']' follows the last ':', so 80 is the port; in "[::1]" one does, and the
    // whole is the host.
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        if (!IsPort(authority.substr(colon + 1)))
            return false;
        host = authority.substr(0, colon);
    }
    if (!IsHostName(host) && !IsBracketedAddress(host))
        return false;
    for (size_t i = end; i < address.size(); ++i) {
        const char c = address[i];
        if (!IsUrlCharacter(c))
            return false;
        // The length is tested first, so the two digits are never read past the end: an address
        // ending in "%2" is refused.
        if (c == '%' &&
            (i + 2 >= address.size() || !IsHexDigit(address[i + 1]) || !IsHexDigit(address[i + 2])))
            return false;
    }
    return true;
}

std::string RatingText(const char* mean, const char* count) {
    constexpr char kNotRated[] = "Not rated yet";
    // Any 19 digits fit in 64 bits; 20 might not.
    const std::optional<uint64_t> ratings = DecimalOf(count, 19);
    if (mean == nullptr || !ratings || *ratings == 0)
        return kNotRated;
    // One digit, a point and one digit, from 1.0 to 5.0.
    if (std::strlen(mean) != 3 || !IsDigit(mean[0]) || mean[1] != '.' || !IsDigit(mean[2]) ||
        mean[0] < '1' || mean[0] > '5' || (mean[0] == '5' && mean[2] != '0'))
        return kNotRated;
    // "4.5" and "1234" give "4.5 from 1,234 ratings".
    return std::string(mean) + " from " + Grouped(*ratings) +
           (*ratings == 1 ? " rating" : " ratings");
}

std::string CountText(const char* decimal) {
    const std::optional<uint64_t> count = DecimalOf(decimal, 19);
    return count ? Grouped(*count) : std::string();
}

std::optional<CalendarTime> ParseExchangeTime(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SS" and then "Z", or a fraction and "Z".
    constexpr size_t kFixed = 19;
    // The length comes first: the tests after it and the fields below read fixed places up to
    // index 18.
    if (text.size() < kFixed + 1 || text.back() != 'Z' || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    CalendarTime time;
    time.year = FieldOf(text, 0, 4);
    time.month = FieldOf(text, 5, 2);
    time.day = FieldOf(text, 8, 2);
    time.hour = FieldOf(text, 11, 2);
    time.minute = FieldOf(text, 14, 2);
    time.second = FieldOf(text, 17, 2);
    // A field that was not all digits is -1 and fails its lower bound. The month is tested before
    // DaysIn uses it.
    if (time.year < 1601 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > DaysIn(time.year, time.month) || time.hour < 0 || time.hour > 23 ||
        time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59)
        return std::nullopt;
    const std::string_view fraction = text.substr(kFixed, text.size() - kFixed - 1);
    if (!fraction.empty()) {
        // A point and one to nine digits.
        if (fraction.size() < 2 || fraction.size() > 10 || fraction[0] != '.')
            return std::nullopt;
        int millisecond = 0;
        for (size_t i = 1; i < fraction.size(); ++i) {
            if (!IsDigit(fraction[i]))
                return std::nullopt;
            // Digits past the third are checked but dropped, not rounded: ".9999" gives 999.
            if (i <= 3)
                millisecond = millisecond * 10 + (fraction[i] - '0');
        }
        // Fills up a short fraction: ".25" was read as 25 and becomes 250.
        for (size_t i = fraction.size(); i <= 3; ++i)
            millisecond *= 10;
        time.millisecond = millisecond;
    }
    return time;
}

std::string ShownTime(const CalendarTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", time.year, time.month, time.day,
                  time.hour, time.minute);
    return text;
}

std::string OneLine(std::string_view text, size_t cap) {
    std::string line(text.substr(0, cap));
    // Each control character becomes one space, so the length stays and "\r\n" leaves two spaces.
    for (char& c : line) {
        if (IsControl(c))
            c = ' ';
    }
    return line;
}

std::string EditText(std::string_view text, size_t cap) {
    std::string edit;
    // cap limits the result, not the input, since a lone "\n" grows to two characters.
    for (size_t i = 0; i < text.size() && edit.size() < cap; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Takes "\r\n" as one break; a lone '\r' or '\n' counts as one too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            // A line break that does not fit whole is left out.
            if (edit.size() + 2 <= cap)
                edit.append("\r\n");
            else
                break;
        } else if (c == '\t' || !IsControl(c)) {
            // Control characters other than the tab are dropped, a zero byte among them, which
            // would end the text early in a C string.
            edit.push_back(c);
        }
    }
    return edit;
}

bool CanInstallVersion(size_t index, bool installed) {
    // Only index 0 can be refused, and only when installed is true.
    return index > 0 || !installed;
}

} // namespace orvdl
