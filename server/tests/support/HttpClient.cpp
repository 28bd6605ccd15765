#include "HttpClient.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace exchange_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

template <class Stream> Reply ReadReply(Stream& stream) {
    Reply reply;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(512ull << 20);
    beast::error_code ec;
    http::read(stream, buffer, parser, ec);
    if (ec)
        return reply;
    const auto& message = parser.get();
    reply.status = message.result_int();
    for (const auto& field : message) {
        std::string name(field.name_string());
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        reply.headers[name] = std::string(field.value());
    }
    reply.body = message.body();
    return reply;
}

// Connects to host:port, an address of the loopback range only (the tests talk to nothing else).
bool Connect(asio::io_context& io, beast::tcp_stream& stream, const std::string& host,
             uint16_t port) {
    beast::error_code ec;
    asio::ip::address address = asio::ip::make_address(host, ec);
    if (ec || !address.is_v4() || !address.is_loopback())
        return false;
    stream.socket().connect(tcp::endpoint(address, port), ec);
    (void)io;
    stream.expires_after(std::chrono::seconds(60));
    return !ec;
}

} // namespace

nlohmann::json Reply::Json() const {
    return nlohmann::json::parse(body, nullptr, false);
}

std::string Reply::Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

namespace {

// Runs exchange(stream) over a connection to host:port: plain, or TLS with the server's certificate
// checked as tls says. A connection or handshake that fails is an empty reply.
template <class Exchange>
Reply OverConnection(const std::string& host, uint16_t port, const Tls& tls, Exchange exchange) {
    asio::io_context io;
    if (tls.caFile.empty()) {
        beast::tcp_stream stream(io);
        if (!Connect(io, stream, host, port))
            return {};
        return exchange(stream);
    }
    asio::ssl::context context(asio::ssl::context::tls_client);
    beast::error_code ec;
    context.load_verify_file(tls.caFile, ec);
    if (ec)
        return {};
    context.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, context);
    if (!Connect(io, beast::get_lowest_layer(stream), host, port) ||
        !SSL_set_tlsext_host_name(stream.native_handle(), tls.hostName.c_str()))
        return {};
    stream.set_verify_callback(asio::ssl::host_name_verification(tls.hostName));
    stream.handshake(asio::ssl::stream_base::client, ec);
    if (ec)
        return {};
    return exchange(stream);
}

} // namespace

Reply HttpClient::Send(const std::string& method, const std::string& target,
                       const std::string& body, const Headers& headers,
                       const std::string& contentType) {
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    if (request.method() == http::verb::unknown)
        request.method_string(method);
    request.set(http::field::host, m_tls.caFile.empty() ? m_host : m_tls.hostName);
    for (const auto& [name, value] : headers)
        request.set(name, value);
    if (!body.empty() || method == "POST" || method == "PUT") {
        request.set(http::field::content_type, contentType);
        request.body() = body;
        request.prepare_payload();
    }
    return OverConnection(m_host, m_port, m_tls, [&](auto& stream) {
        beast::error_code ec;
        http::write(stream, request, ec);
        return ec ? Reply() : ReadReply(stream);
    });
}

Reply HttpClient::SendRaw(const std::string& bytes) {
    return OverConnection(m_host, m_port, m_tls, [&](auto& stream) {
        beast::error_code ec;
        asio::write(stream, asio::buffer(bytes), ec);
        return ec ? Reply() : ReadReply(stream);
    });
}

int ConnectLoopback(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

Headers Bearer(const std::string& token, Headers more) {
    more.emplace_back("Authorization", "Bearer " + token);
    return more;
}

} // namespace exchange_test
