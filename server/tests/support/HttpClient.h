// A small blocking HTTP/1.1 client for the exchange's tests: one connection per request.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace exchange_test {

struct Reply {
    unsigned status = 0;                        // 0: no answer (the connection failed)
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    nlohmann::json Json() const;
    std::string Header(const std::string& lowerName) const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

class HttpClient {
public:
    // host: an IPv4 address of the loopback range (127.0.0.0/8): 127.0.0.1, or a test host's in
    // a network namespace of the test's own; any other never connects.
    explicit HttpClient(uint16_t port, std::string host = "127.0.0.1")
        : m_port(port), m_host(std::move(host)) {}

    Reply Send(const std::string& method, const std::string& target, const std::string& body = "",
               const Headers& headers = {}, const std::string& contentType = "application/json");

    // Writes bytes as they are (a request of one's own making) and reads one answer.
    Reply SendRaw(const std::string& bytes);

    uint16_t Port() const { return m_port; }

private:
    uint16_t m_port;
    std::string m_host;
};

// A plain socket connected to 127.0.0.1:port, for requests written and read by hand; -1 when
// the connection fails. The caller closes it.
int ConnectLoopback(uint16_t port);

// The Authorization header of a token.
Headers Bearer(const std::string& token, Headers more = {});

} // namespace exchange_test
