// Small pieces of HTTP the exchange reads and writes: byte ranges, the client's address behind a
// trusted proxy, bearer tokens and the log line of a request. Free of sockets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

struct ByteRange {
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    uint64_t first = 0;
    uint64_t length = 0;
};

// The range a Range header asks of a body of size bytes. A header that is absent, not of the
// bytes unit or asks for several ranges gets the whole body; a single range that starts past the
// end is Unsatisfiable.
ByteRange ParseRange(std::string_view header, uint64_t size);

// An IP address in one spelling: IPv4 dotted, an IPv4-mapped IPv6 address as its IPv4 address,
// IPv6 in its shortest form, brackets dropped; nullopt when text is no IP address.
std::optional<std::string> CanonicalAddress(std::string_view text);

// Whether peer is one of the trusted proxies (compared as addresses, whatever their spelling).
bool IsTrustedPeer(const std::string& peer, const std::vector<std::string>& trustedProxies);

// The address a request is from, canonical: the last address of X-Forwarded-For when the peer is
// one of the trusted proxies and that address parses as an IP address, else the peer itself.
std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies);

// What the sign-in limit counts an address as: an IPv6 address by its /64 (one subscriber's
// network), anything else as it is.
std::string LimiterKey(const std::string& address);

// The token of an "Authorization: Bearer <token>" header, or nullopt.
std::optional<std::string> BearerToken(std::string_view authorization);

// Appends text as a log line may carry it: a control character or DEL as '?', every byte past
// ASCII as %XX, so that no C1 control or bidirectional mark reaches a terminal or a log viewer.
void AppendLoggable(std::string& line, std::string_view text);

// One log line: method, loggable path, status, body bytes, milliseconds, account ("-" when none).
std::string LogLine(std::string_view method, std::string_view target, unsigned status,
                    uint64_t bytes, double milliseconds, std::string_view account);

} // namespace exchange
