// A small blocking HTTP/1.1 client for the exchange's tests, over plain TCP or TLS: one
// connection per request.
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

// TLS as a player's program meets it: the server's certificate checked against the authority
// in caFile, for hostName (also sent as the server name). Empty caFile: plain HTTP.
struct Tls {
    std::string caFile;
    std::string hostName = "localhost";
};

class HttpClient {
public:
    // host: an IPv4 address of the loopback range (127.0.0.0/8): 127.0.0.1, or a test host's in
    // a network namespace of the test's own; any other never connects. tls: plain HTTP when its
    // authority is empty, else TLS with the server's certificate checked.
    explicit HttpClient(uint16_t port, std::string host = "127.0.0.1", Tls tls = {})
        : m_port(port), m_host(std::move(host)), m_tls(std::move(tls)) {}
    HttpClient(uint16_t port, Tls tls) : HttpClient(port, "127.0.0.1", std::move(tls)) {}

    Reply Send(const std::string& method, const std::string& target, const std::string& body = "",
               const Headers& headers = {}, const std::string& contentType = "application/json");

    // Writes bytes as they are (a request of one's own making) and reads one answer.
    Reply SendRaw(const std::string& bytes);

    uint16_t Port() const { return m_port; }

private:
    uint16_t m_port;
    std::string m_host;
    Tls m_tls;
};

// A plain socket connected to 127.0.0.1:port, for requests written and read by hand; -1 when
// the connection fails. The caller closes it.
int ConnectLoopback(uint16_t port);

// The Authorization header of a token.
Headers Bearer(const std::string& token, Headers more = {});

} // namespace exchange_test
