/*
 * Turns header values and peer addresses into checked values, and a finished request into a log
 * line. The address functions rest on one canonical spelling: IsTrustedPeer compares by it,
 * ClientAddress returns it wherever the text parses, and LimiterKey shortens an IPv6 address to
 * its network. A forwarded address counts only when the peer is a configured proxy. The functions
 * work on their arguments alone and share no state.
 */
#include "Http.h"

#include "Routes.h"
#include "Text.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>
#include <cstdio>

namespace exchange {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Takes digits only: from_chars skips no blanks and reads no sign for an unsigned type. A number
// past 64 bits fails through ec, and the check of end refuses a tail, as in 12x.
bool ParseNumber(std::string_view s, uint64_t& out) {
    if (s.empty())
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

ByteRange ParseRange(std::string_view header, uint64_t size) {
    ByteRange whole{ByteRange::Whole, 0, size};
    header = Trim(header);
    if (header.substr(0, 6) != "bytes=")
        return whole;
    std::string_view ranges = Trim(header.substr(6));
    size_t dash = ranges.find('-');
    if (dash == std::string_view::npos || ranges.find(',') != std::string_view::npos)
        return whole;
    std::string_view from = Trim(ranges.substr(0, dash));
    std::string_view to = Trim(ranges.substr(dash + 1));
    uint64_t first = 0, last = 0;
    // Without a start the number counts from the end: of 1000 bytes, bytes=-200 gives first 800
    // and length 200, while bytes=-5000 gives all 1000, still as a Part.
    if (from.empty()) {
        uint64_t suffix = 0;
        if (!ParseNumber(to, suffix))
            return whole;
        if (suffix == 0 || size == 0)
            return {ByteRange::Unsatisfiable, 0, 0};
        first = suffix >= size ? 0 : size - suffix;
        return {ByteRange::Part, first, size - first};
    }
    // A backward range is malformed and gets the whole body. This is tested before the size is
    // looked at, so bytes=500-200 of a 100-byte body is Whole and not Unsatisfiable.
    if (!ParseNumber(from, first) || (!to.empty() && !ParseNumber(to, last)) ||
        (!to.empty() && last < first))
        return whole;
    if (first >= size)
        return {ByteRange::Unsatisfiable, 0, 0};
    // An open or too large end is cut to the last byte: of 1000 bytes, bytes=900-4000 gives 900 to
    // 999, length 100. Since first < size here, size is at least 1 and size - 1 cannot wrap.
    if (to.empty() || last >= size)
        last = size - 1;
    return {ByteRange::Part, first, last - first + 1};
}

std::optional<std::string> CanonicalAddress(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // No valid address is this long, so longer input is refused before it is copied into the
    // terminated string that inet_pton needs.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN)
        return std::nullopt;
    const std::string zeroed(text);
    in_addr v4;
    if (inet_pton(AF_INET, zeroed.c_str(), &v4) == 1) {
        char out[INET_ADDRSTRLEN];
        return std::string(inet_ntop(AF_INET, &v4, out, sizeof out));
    }
    in6_addr v6;
    if (inet_pton(AF_INET6, zeroed.c_str(), &v6) != 1)
        return std::nullopt;
    // The prefix of an IPv4-mapped address, whose last four bytes are the IPv4 address. Giving
    // those in dotted form makes a peer seen through a dual-stack socket equal to the same address
    // seen over IPv4.
    static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(v6.s6_addr, kMapped, sizeof kMapped) == 0) {
        std::memcpy(&v4, v6.s6_addr + 12, 4);
        char out[INET_ADDRSTRLEN];
        return std::string(inet_ntop(AF_INET, &v4, out, sizeof out));
    }
    char out[INET6_ADDRSTRLEN];
    return std::string(inet_ntop(AF_INET6, &v6, out, sizeof out));
}

bool IsTrustedPeer(const std::string& peer, const std::vector<std::string>& trustedProxies) {
    std::optional<std::string> canonical = CanonicalAddress(peer);
    for (const std::string& proxy : trustedProxies) {
        // The plain comparison lets a peer that is no IP address match an identical entry. Without
        // the test of canonical, two different texts that both fail to parse would compare equal
        // as nullopt.
        if (proxy == peer || (canonical && CanonicalAddress(proxy) == canonical))
            return true;
    }
    return false;
}

std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
    std::string canonicalPeer = CanonicalAddress(peer).value_or(peer);
    if (!IsTrustedPeer(peer, trustedProxies))
        return canonicalPeer;
    // A proxy appends the address it saw, so only the last entry comes from the trusted peer;
    // earlier ones may be whatever the client sent.
    size_t comma = forwardedFor.rfind(',');
    std::optional<std::string> last = CanonicalAddress(
        Trim(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1)));
    return last ? *last : canonicalPeer;
}

std::string LimiterKey(const std::string& address) {
    in6_addr v6;
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return address;
    // Clears the host half, so that all addresses of one /64 share a key; the suffix keeps that
    // key apart from a plain address.
    std::memset(v6.s6_addr + 8, 0, 8);
    char out[INET6_ADDRSTRLEN];
    return std::string(inet_ntop(AF_INET6, &v6, out, sizeof out)) + "/64";
}

std::optional<std::string> BearerToken(std::string_view authorization) {
    authorization = Trim(authorization);
    if (authorization.size() <= 7 || authorization.substr(0, 7) != "Bearer ")
        return std::nullopt;
    std::string_view token = Trim(authorization.substr(7));
    if (token.empty() || token.size() > 256)
        return std::nullopt;
    return std::string(token);
}

void AppendLoggable(std::string& line, std::string_view text) {
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            line.push_back('?');
        } else if (u >= 0x80) {
            line.push_back('%');
            line.push_back(HexDigit(u >> 4, HexCase::Upper));
            line.push_back(HexDigit(u & 15, HexCase::Upper));
        } else {
            line.push_back(c);
        }
    }
}

// The method, target and account all pass through AppendLoggable, so that a line break in one of
// them cannot start a second log line. The figures are numbers and need no escaping; snprintf cuts
// them at the buffer's end.
std::string LogLine(std::string_view method, std::string_view target, unsigned status,
                    uint64_t bytes, double milliseconds, std::string_view account) {
    char figures[96];
    std::snprintf(figures, sizeof figures, " %u %llu %.1fms ", status,
                  static_cast<unsigned long long>(bytes), milliseconds);
    std::string line;
    AppendLoggable(line, method);
    line += ' ';
    AppendLoggable(line, LoggablePath(target));
    line += figures;
    AppendLoggable(line, account.empty() ? std::string_view("-") : account);
    return line;
}

} // namespace exchange
