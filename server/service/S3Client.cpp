/*
 * Sends one signed request to an object store and turns what comes back, or what went wrong, into
 * an S3Reply. Send signs the method, path, query, headers and body hash, resolves and connects,
 * over TLS when the endpoint asks for it, and hands the open stream to Transfer, which writes the
 * request and passes the answer to a descriptor or into the reply. Asynchronous operations run one
 * at a time: Step starts one and drives the request's own io_context until it ends. PresignedGet
 * signs without touching the network, and Describe puts a reply into words.
 */
#include "S3Client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <chrono>
#include <unistd.h>

namespace exchange {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Caps the body kept in memory; bytes of an answer past it are counted in length but dropped.
constexpr size_t kKeptBody = 1u << 20;

// Runs one asynchronous step on ioc to its end; its error. Every step is bounded by the
// stream's expiry.
template <class Start> beast::error_code Step(net::io_context& ioc, Start start) {
    // Stands when ioc runs out of work without the handler having been called, so a lost step does
    // not read as success.
    beast::error_code result = net::error::operation_aborted;
    start([&result](beast::error_code ec, auto&&...) { result = ec; });
    // run() leaves the context stopped once its work is done; without restart() the next step
    // would return at once, not having run.
    ioc.restart();
    ioc.run();
    return result;
}

struct Call {
    net::io_context& ioc;
    beast::tcp_stream& lowest;
    std::chrono::seconds timeout;
    int sinkFd;
    uint64_t sinkLimit;
};

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure too, or the loop could repeat it without end.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

template <class Stream>
S3Reply Transfer(Stream& stream, const Call& call, http::request<http::string_body>& request) {
    S3Reply reply;
    // On a TLS stream the timer belongs to the TCP layer beneath, hence lowest. Each arming covers
    // only the next step, so a long download may take longer than the timeout as long as each read
    // ends within it.
    call.lowest.expires_after(call.timeout);
    beast::error_code ec = Step(call.ioc, [&](auto handler) {
        http::async_write(stream, request, std::move(handler));
    });
    if (ec) {
        reply.error = "the request could not be sent: " + ec.message();
        return reply;
    }
    beast::flat_buffer buffer;
    http::response_parser<http::buffer_body> parser;
    // One byte above the larger limit, so that a body just too long for the sink reaches the loop
    // below and fails there with its own message: a sinkLimit of 5 MiB stops the parser at 5 MiB +
    // 1.
    parser.body_limit(std::max<uint64_t>(call.sinkLimit, kKeptBody) + 1);
    parser.skip(request.method() == http::verb::head); // its Content-Length counts no body
    call.lowest.expires_after(call.timeout);
    ec = Step(call.ioc, [&](auto handler) {
        http::async_read_header(stream, buffer, parser, std::move(handler));
    });
    if (ec) {
        reply.error = "no answer: " + ec.message();
        return reply;
    }
    const auto& head = parser.get();
    const unsigned status = head.result_int();
    if (auto etag = head.find(http::field::etag); etag != head.end())
        reply.etag = std::string(etag->value());
    // An error answer stays in memory even when a descriptor is given, so that Describe can find
    // its code and the file holds no error text.
    const bool toSink = call.sinkFd >= 0 && status / 100 == 2;
    char chunk[64 * 1024];
    while (!parser.is_done()) {
        // buffer_body fills memory lent by the caller and moves data and size on as it does, so
        // both are set afresh for each read.
        parser.get().body().data = chunk;
        parser.get().body().size = sizeof chunk;
        call.lowest.expires_after(call.timeout);
        ec = Step(call.ioc, [&](auto handler) {
            http::async_read(stream, buffer, parser, std::move(handler));
        });
        // need_buffer only says that the chunk is full and more may follow.
        if (ec == http::error::need_buffer)
            ec = {};
        if (ec) {
            reply.error = "the answer broke off: " + ec.message();
            return reply;
        }
        // size now holds the room left: 65536 - 65000 means 536 bytes received.
        size_t got = sizeof chunk - parser.get().body().size;
        reply.length += got;
        if (toSink) {
            // The sum is checked before the write, so the descriptor gets at most sinkLimit bytes.
            // With a limit of 100000, a first full chunk of 65536 is written, a second makes
            // 131072 and is refused; the first stays in the file.
            if (reply.length > call.sinkLimit || !WriteAll(call.sinkFd, chunk, got)) {
                reply.error = "the object could not be kept (too large, or the disk is full)";
                return reply;
            }
        } else if (reply.body.size() < kKeptBody) {
            reply.body.append(chunk, std::min(got, kKeptBody - reply.body.size()));
        }
    }
    // Set last: a reply that failed on the way keeps status 0, though etag and length may already
    // be filled.
    reply.status = status;
    return reply;
}

} // namespace

S3Reply S3Client::Send(const std::string& method, std::string_view key, const Query& query,
                       std::string_view body, int sinkFd, uint64_t sinkLimit,
                       const Query& headers) const {
    const S3Settings& s = m_settings;
    S3Address address = AddressOf(s.endpoint, s.location.bucket, s.pathStyle, key);
    SigV4Request toSign;
    toSign.method = method;
    toSign.path = address.path;
    toSign.query = query;
    toSign.amzDate = AmzDate(std::time(nullptr));
    toSign.payloadHash = Sha256Hex(body);
    toSign.headers = {{"host", address.host},
                      {"x-amz-content-sha256", toSign.payloadHash},
                      {"x-amz-date", toSign.amzDate}};
    toSign.headers.insert(toSign.headers.end(), headers.begin(), headers.end());
    std::string target = address.path;
    if (!query.empty())
        target += "?" + CanonicalQuery(query);

    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    for (const auto& [name, value] : toSign.headers)
        request.set(name, value);
    request.set(http::field::authorization, AuthorizationHeader(toSign, s.credentials));
    request.body() = std::string(body);
    request.prepare_payload();
    if (body.empty() && (method == "PUT" || method == "POST"))
        request.content_length(0);

    S3Reply failed;
    try {
        net::io_context ioc;
        const auto timeout = std::chrono::seconds(s.timeoutSeconds);
        tcp::resolver resolver(ioc);
        tcp::resolver::results_type endpoints;
        beast::error_code ec = Step(ioc, [&](auto handler) {
            // Step's handler keeps only the error, so the endpoints are taken out here before it
            // is called.
            resolver.async_resolve(s.endpoint.host, std::to_string(s.endpoint.port),
                                   [&endpoints, handler](beast::error_code e,
                                                         tcp::resolver::results_type r) mutable {
                                       endpoints = std::move(r);
                                       handler(e);
                                   });
        });
        if (ec) {
            failed.error = "the store's host " + s.endpoint.host + " is not found: " + ec.message();
            return failed;
        }
        if (!s.endpoint.https) {
            beast::tcp_stream stream(ioc);
            stream.expires_after(timeout);
            ec = Step(ioc, [&](auto handler) { stream.async_connect(endpoints, std::move(handler)); });
            if (ec) {
                failed.error = "the store cannot be reached: " + ec.message();
                return failed;
            }
            return Transfer(stream, Call{ioc, stream, timeout, sinkFd, sinkLimit}, request);
        }
        net::ssl::context tls(net::ssl::context::tls_client);
        tls.set_default_verify_paths();
        tls.set_verify_mode(net::ssl::verify_peer);
        beast::ssl_stream<beast::tcp_stream> stream(ioc, tls);
        SSL_set_tlsext_host_name(stream.native_handle(), s.endpoint.host.c_str());
        // verify_peer alone checks the certificate's chain; this also ties the certificate to the
        // host asked for.
        stream.set_verify_callback(net::ssl::host_name_verification(s.endpoint.host));
        beast::tcp_stream& lowest = beast::get_lowest_layer(stream);
        lowest.expires_after(timeout);
        ec = Step(ioc, [&](auto handler) { lowest.async_connect(endpoints, std::move(handler)); });
        if (!ec) {
            lowest.expires_after(timeout);
            ec = Step(ioc, [&](auto handler) {
                stream.async_handshake(net::ssl::stream_base::client, std::move(handler));
            });
        }
        if (ec) {
            failed.error = "the store cannot be reached over TLS: " + ec.message();
            return failed;
        }
        return Transfer(stream, Call{ioc, lowest, timeout, sinkFd, sinkLimit}, request);
    } catch (const std::exception& e) {
        failed.error = std::string("the store cannot be asked: ") + e.what();
        return failed;
    }
}

// Only the host header is signed, so the holder may add others, such as Range. Whether the object
// exists is not checked here.
std::string S3Client::PresignedGet(std::string_view key, unsigned seconds) const {
    const S3Settings& s = m_settings;
    S3Address address = AddressOf(s.endpoint, s.location.bucket, s.pathStyle, key);
    SigV4Request toSign;
    toSign.method = "GET";
    toSign.path = address.path;
    toSign.amzDate = AmzDate(std::time(nullptr));
    toSign.headers = {{"host", address.host}};
    return std::string(s.endpoint.https ? "https://" : "http://") + address.host + address.path +
           "?" + PresignedQuery(toSign, s.credentials, seconds);
}

std::string Describe(const S3Reply& reply) {
    if (reply.status == 0)
        return reply.error;
    std::string text = "the store answered " + std::to_string(reply.status);
    if (std::optional<std::string> code = XmlElement(reply.body, "Code")) {
        // The store's word, kept to the characters an error code has (it goes into a log line).
        std::string kept;
        // Cut to 64 characters first, then filtered: a code of "No Such Key" comes out as
        // NoSuchKey.
        for (char c : code->substr(0, 64)) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '.' || c == '-' || c == '_')
                kept += c;
        }
        text += " " + kept;
    }
    if (!reply.error.empty())
        text += " (" + reply.error + ")";
    return text;
}

} // namespace exchange
