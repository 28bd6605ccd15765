/*
 * Sorts a setting into folder, service address or refusal, and splits an address into scheme,
 * host, port and base path. The text is cut at the first slash after the scheme, and each piece is
 * then checked by hand-written parsers that do not depend on the locale. The result is built in a
 * local and handed over only at the end, after the rule that plain http needs a loopback host.
 */
#include "ServiceAddress.h"

#include <cstring>

namespace orvfftp {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHex(char c) {
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f');
}

bool IsAlnum(char c) {
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z');
}

// "a.b.c.d" with four decimal parts of 0 to 255; *first gets the first.
bool ParseIpv4(const std::string& text, int* first) {
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        size_t digits = 0;
        int value = 0;
        // Up to four digits are read so that a part that is too long shows as digits > 3; value
        // stays at most 9999 and cannot overflow.
        while (i < text.size() && IsDigit(text[i]) && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        if (parts == 0)
            *first = value;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
    }
    return i == text.size();
}

// An IPv6 address of hex groups with at most one "::" (no embedded IPv4 part) into 8 groups.
bool ParseIpv6(const std::string& text, uint16_t groups[8]) {
    // Groups before "::" go to head and those after it to tail, since the length of the gap is
    // known only at the end. "fe80::1:2" gives one head group and two tail groups, with five zero
    // groups between them.
    uint16_t head[8] = {};
    uint16_t tail[8] = {};
    size_t headCount = 0;
    size_t tailCount = 0;
    bool gap = false;
    size_t i = 0;
    // A leading "::" is taken here because the loop expects a group of digits at the start of each
    // round. "::" alone skips the loop and yields eight zero groups.
    if (text.compare(0, 2, "::") == 0) {
        gap = true;
        i = 2;
    }
    while (i < text.size()) {
        size_t digits = 0;
        uint32_t value = 0;
        while (i < text.size() && IsHex(text[i]) && digits < 5) {
            char c = Lower(text[i]);
            value = value * 16 + static_cast<uint32_t>(IsDigit(c) ? c - '0' : c - 'a' + 10);
            ++i;
            ++digits;
        }
        // Refuses an empty group, a fifth digit and a ninth group; the last check also keeps the
        // writes inside head and tail.
        if (digits == 0 || digits > 4 || headCount + tailCount >= 8)
            return false;
        (gap ? tail[tailCount++] : head[headCount++]) = static_cast<uint16_t>(value);
        if (i == text.size())
            break;
        if (text[i] != ':')
            return false;
        ++i;
        if (i < text.size() && text[i] == ':') {
            if (gap)
                return false;
            gap = true;
            ++i;
        } else if (i == text.size()) {
            return false; // a single ':' at the end
        }
    }
    // "::" stands for at least one zero group, so at most seven others may be written beside it;
    // without it all eight are needed.
    if (gap ? headCount + tailCount > 7 : headCount != 8)
        return false;
    for (size_t g = 0; g < 8; ++g)
        groups[g] = 0;
    for (size_t g = 0; g < headCount; ++g)
        groups[g] = head[g];
    // The tail is set against the end: two tail groups land at indexes 6 and 7.
    for (size_t g = 0; g < tailCount; ++g)
        groups[8 - tailCount + g] = tail[g];
    return true;
}

// Dotted numbers pass as a name too, so an IPv4 address needs no branch of its own in
// ClassifyExchangeSetting. A single dot at the end is allowed; two in a row are not.
bool IsHostName(const std::string& host) {
    if (host.empty() || host.size() > kMaxServiceHostLength || host.front() == '.' ||
        host.front() == '-' || host.back() == '-')
        return false;
    char previous = '\0';
    for (char c : host) {
        if (!(IsAlnum(c) || c == '-' || c == '.') || (c == '.' && previous == '.'))
            return false;
        previous = c;
    }
    return true;
}

// '?', '#' and blanks are not in the list, which is what keeps queries and fragments out. c must
// not be zero, because strchr would find the list's own terminator; a path cut from a C string
// holds none.
bool IsPathCharacter(char c) {
    return IsAlnum(c) || std::strchr("-._~%!$&'()*+,;=:@/", c) != nullptr;
}

} // namespace

bool IsLoopbackHost(const std::string& host) {
    std::string lower;
    for (char c : host)
        lower += Lower(c);
    if (lower == "localhost")
        return true;
    int first = 0;
    if (ParseIpv4(lower, &first))
        return first == 127;
    uint16_t groups[8];
    if (!ParseIpv6(lower, groups))
        return false;
    // Only ::1 is left as loopback: seven zero groups, then a 1. Other spellings such as
    // "0:0:0:0:0:0:0:1" give the same groups and pass too.
    for (int g = 0; g < 7; ++g)
        if (groups[g] != 0)
            return false;
    return groups[7] == 1;
}

ExchangePlace ClassifyExchangeSetting(const char* setting, ServiceAddress& address,
                                      FO_STATUS* refusal) {
    auto refuse = [&](FO_STATUS status) {
        if (refusal != nullptr)
            *refusal = status;
        return ExchangePlace::Refused;
    };
    if (setting == nullptr)
        return ExchangePlace::Folder;
    // A scheme: letters, then "://". A folder never has one (":" only after a drive letter).
    size_t schemeLength = 0;
    while (setting[schemeLength] != '\0' && IsAlnum(setting[schemeLength]) &&
           !IsDigit(setting[schemeLength]))
        ++schemeLength;
    if (schemeLength < 2 || std::strncmp(setting + schemeLength, "://", 3) != 0)
        return ExchangePlace::Folder;
    // Looks at no more than one byte past the limit, which is enough to tell that the text is too
    // long without copying all of it.
    std::string text(setting, strnlen(setting, kMaxServiceAddressLength + 1));
    if (text.size() > kMaxServiceAddressLength)
        return refuse(FO_ERROR_BAD_ADDRESS);
    std::string scheme;
    for (size_t i = 0; i < schemeLength; ++i)
        scheme += Lower(text[i]);
    ServiceAddress parsed;
    if (scheme == "https") {
        parsed.secure = true;
        parsed.port = 443;
    } else if (scheme == "http") {
        parsed.secure = false;
        parsed.port = 80;
    } else {
        return refuse(FO_ERROR_BAD_ADDRESS);
    }
    size_t at = schemeLength + 3;
    size_t slash = text.find('/', at);
    std::string authority = text.substr(at, slash == std::string::npos ? std::string::npos
                                                                       : slash - at);
    std::string path = slash == std::string::npos ? "/" : text.substr(slash);
    // Only the part before the first slash is searched, so '@' remains usable in the path.
    if (authority.find('@') != std::string::npos)
        return refuse(FO_ERROR_BAD_ADDRESS);

    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos)
            return refuse(FO_ERROR_BAD_ADDRESS);
        parsed.host = authority.substr(1, close - 1);
        uint16_t groups[8];
        if (!ParseIpv6(parsed.host, groups))
            return refuse(FO_ERROR_BAD_ADDRESS);
        // After the closing bracket only nothing or ':' with a port may follow.
        std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return refuse(FO_ERROR_BAD_ADDRESS);
            portText = rest.substr(1);
            if (portText.empty())
                return refuse(FO_ERROR_BAD_ADDRESS);
        }
    } else {
        // Without a colon, substr takes the whole authority. An IPv6 address without brackets is
        // refused: "fe80::1" splits into host "fe80" and port text ":1", whose colon is no digit.
        size_t colon = authority.find(':');
        parsed.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty())
                return refuse(FO_ERROR_BAD_ADDRESS);
        }
        if (!IsHostName(parsed.host))
            return refuse(FO_ERROR_BAD_ADDRESS);
    }
    if (!portText.empty()) {
        // Five digits give at most 99999, so the sum cannot overflow before the range check.
        if (portText.size() > 5)
            return refuse(FO_ERROR_BAD_ADDRESS);
        uint32_t port = 0;
        for (char c : portText) {
            if (!IsDigit(c))
                return refuse(FO_ERROR_BAD_ADDRESS);
            port = port * 10 + static_cast<uint32_t>(c - '0');
        }
        if (port == 0 || port > 65535)
            return refuse(FO_ERROR_BAD_ADDRESS);
        parsed.port = static_cast<uint16_t>(port);
    }
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        // A '%' needs two hex digits after it within the path: "/a%20b" passes, "/a%2" does not.
        if (!IsPathCharacter(c) ||
            (c == '%' && (i + 2 >= path.size() || !IsHex(path[i + 1]) || !IsHex(path[i + 2]))))
            return refuse(FO_ERROR_BAD_ADDRESS);
    }
    // path holds at least "/" here, so back() is valid. "/exchange" becomes "/exchange/", to which
    // ApiPath can append directly.
    if (path.back() != '/')
        path += '/';
    parsed.basePath = path;
    // Comes after the syntax checks, so a malformed http address is reported as bad, and only a
    // well-formed one as insecure.
    if (!parsed.secure && !IsLoopbackHost(parsed.host))
        return refuse(FO_ERROR_INSECURE_ADDRESS);
    address = parsed;
    return ExchangePlace::Service;
}

} // namespace orvfftp
