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

// The address a request is from: the last address of X-Forwarded-For when the peer is one of the
// trusted proxies and it sent one, else the peer itself.
std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies);

// The token of an "Authorization: Bearer <token>" header, or nullopt.
std::optional<std::string> BearerToken(std::string_view authorization);

// One log line: method, loggable path, status, body bytes, milliseconds, account ("-" when none).
std::string LogLine(std::string_view method, std::string_view target, unsigned status,
                    uint64_t bytes, double milliseconds, std::string_view account);

} // namespace exchange
