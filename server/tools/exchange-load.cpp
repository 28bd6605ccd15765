// exchange-load: the load program of benchmarks/exchange-bench. Every loop is bounded in count
// and time and talks to loopback only.
//
//   exchange-load populate PORT TOKEN PREFIX COUNT        files of 1 KiB to 1 MiB
//   exchange-load big PORT TOKEN NAME                      one file of 1 MiB (prints its digest)
//   exchange-load uploads PORT PREFIX COUNT CONNS          blob + PUT of 64 KiB archives
//   exchange-load signins PORT PREFIX PASSWORD COUNT CONNS sign-ins, one account per connection
//   exchange-load idle PORT CONNS SECONDS                  keep-alive connections held idle
//   exchange-load pictured PORT TOKEN NAME                 one file with a picture (prints the
//                                                          path of its thumbnail)
//
// EXCHANGE_LOAD_HOST (default 127.0.0.1) is the address to load, of the loopback range only (a
// test host's in a network namespace of our own).
#include "Archives.h"
#include "Images.h"
#include "OzfBytes.h"
#include "Encodings.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeLimit = std::chrono::minutes(10);

// The address of EXCHANGE_LOAD_HOST, of the loopback range; it throws for any other.
asio::ip::address LoadHost() {
    const char* text = std::getenv("EXCHANGE_LOAD_HOST");
    asio::ip::address address = asio::ip::make_address(text != nullptr ? text : "127.0.0.1");
    if (!address.is_v4() || !address.is_loopback())
        throw std::runtime_error("EXCHANGE_LOAD_HOST must be of the loopback range 127.0.0.0/8");
    return address;
}

// One kept-alive connection; reconnects when the server closed it.
class Connection {
public:
    explicit Connection(uint16_t port) : m_port(port), m_stream(m_io) {}

    unsigned Send(http::verb method, const std::string& target, const std::string& body,
                  const std::string& contentType, const std::string& token,
                  std::string* answer = nullptr) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!m_open && !Connect())
                return 0;
            http::request<http::string_body> request(method, target, 11);
            request.set(http::field::host, "127.0.0.1");
            if (!token.empty())
                request.set(http::field::authorization, "Bearer " + token);
            if (!body.empty()) {
                request.set(http::field::content_type, contentType);
                request.body() = body;
            }
            request.prepare_payload();
            beast::error_code ec;
            http::write(m_stream, request, ec);
            beast::flat_buffer buffer;
            http::response<http::string_body> response;
            if (!ec)
                http::read(m_stream, buffer, response, ec);
            if (ec) {
                m_open = false;
                m_stream.close();
                continue;
            }
            if (!response.keep_alive()) {
                m_open = false;
                m_stream.close();
            }
            if (answer != nullptr)
                *answer = response.body();
            return response.result_int();
        }
        return 0;
    }

private:
    bool Connect() {
        beast::error_code ec;
        m_stream.socket().connect(tcp::endpoint(m_host, m_port), ec);
        m_stream.expires_after(std::chrono::seconds(60));
        m_open = !ec;
        return m_open;
    }

    uint16_t m_port;
    asio::ip::address m_host = LoadHost();
    asio::io_context m_io;
    beast::tcp_stream m_stream;
    bool m_open = false;
};

// gzip streams of random bytes, made once per size.
std::string RandomGzip(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return exchange_test::GzipOf(bytes);
}

// An archive of about size bytes: the shared random member of that size and a member of its own.
std::vector<uint8_t> ArchiveWith(const std::string& gzip, size_t rawSize, const std::string& id) {
    OzfBytes bytes;
    std::string idGzip = exchange_test::GzipOf(id);
    bytes.Header()
        .Member("data.bin", gzip, static_cast<uint32_t>(rawSize))
        .Member("id.txt", idGzip, static_cast<uint32_t>(id.size()))
        .Trailer(2, static_cast<uint32_t>(rawSize + id.size()));
    return bytes.Bytes();
}

std::string RecordBody(const std::string& digest, const std::string& description) {
    auto raw = exchange_test::RawRecord({{"FileDataType", "Gorvath_skinfile"},
                                         {"AuthorName", "Bench"},
                                         {"Description", description}});
    return nlohmann::json{{"record", exchange::Base64Encode(raw.data(), raw.size())},
                          {"archive", digest}}
        .dump();
}

// Uploads archive and puts it under name; true when both succeed.
bool Store(Connection& c, const std::string& token, const std::string& name,
           const std::vector<uint8_t>& archive) {
    std::string answer;
    if (c.Send(http::verb::post, "/v1/blobs", exchange_test::AsString(archive),
               "application/octet-stream", token, &answer) != 201)
        return false;
    std::string digest = nlohmann::json::parse(answer, nullptr, false).value("digest", "");
    unsigned put = c.Send(http::verb::put, "/v1/files/" + PercentEncode(name),
                          RecordBody(digest, "bench " + name), "application/json", token);
    return put == 201 || put == 200;
}

// Runs work(worker, index) for count indexes over conns threads, within the time limit.
template <class Work> double RunParallel(size_t count, size_t conns, Work work) {
    std::atomic<size_t> next{0};
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (size_t t = 0; t < conns; ++t)
        threads.emplace_back([&, t] {
            for (size_t i; (i = next++) < count && Clock::now() - start < kTimeLimit;)
                work(t, i);
        });
    for (auto& th : threads)
        th.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int Populate(uint16_t port, const std::string& token, const std::string& prefix, size_t count) {
    // 32 sizes spread evenly on a log scale from 1 KiB to 1 MiB.
    std::vector<std::string> gzips;
    std::vector<size_t> sizes;
    for (int k = 0; k < 32; ++k) {
        size_t size = static_cast<size_t>(1024.0 * std::pow(1024.0, k / 31.0));
        sizes.push_back(size);
        gzips.push_back(RandomGzip(size, static_cast<unsigned>(k)));
    }
    std::atomic<size_t> failed{0}, bytes{0};
    size_t conns = 16;
    std::vector<std::unique_ptr<Connection>> connections;
    for (size_t i = 0; i < conns; ++i)
        connections.push_back(std::make_unique<Connection>(port));
    double seconds = RunParallel(count, conns, [&](size_t t, size_t i) {
        char name[96];
        std::snprintf(name, sizeof name, "%s-%05zu.ozf", prefix.c_str(), i);
        auto archive = ArchiveWith(gzips[i % 32], sizes[i % 32], name);
        bytes += archive.size();
        if (!Store(*connections[t], token, name, archive))
            ++failed;
    });
    std::printf("populate: %zu files, %.0f MiB in %.1f s, %zu failed\n", count, bytes / 1048576.0,
                seconds, failed.load());
    return failed == 0 ? 0 : 1;
}

int Big(uint16_t port, const std::string& token, const std::string& name) {
    auto archive = ArchiveWith(RandomGzip(1048576 - 300, 77), 1048576 - 300, name);
    Connection c(port);
    std::string answer;
    if (c.Send(http::verb::post, "/v1/blobs", exchange_test::AsString(archive),
               "application/octet-stream", token, &answer) != 201)
        return 1;
    std::string digest = nlohmann::json::parse(answer, nullptr, false).value("digest", "");
    if (c.Send(http::verb::put, "/v1/files/" + PercentEncode(name),
               RecordBody(digest, "one MiB"), "application/json", token) != 201)
        return 1;
    std::printf("%s %zu\n", digest.c_str(), archive.size());
    return 0;
}

int Pictured(uint16_t port, const std::string& token, const std::string& name) {
    Connection c(port);
    if (!Store(c, token, name, exchange_test::ArchiveOf({{"skin.bmp", exchange_test::BmpImage(600, 400)}})))
        return 1;
    std::string answer;
    if (c.Send(http::verb::get, "/v1/files/" + PercentEncode(name), "", "application/json", "",
               &answer) != 200)
        return 1;
    nlohmann::json file = nlohmann::json::parse(answer, nullptr, false);
    if (!file.is_object() || !file["thumbnail"].is_string())
        return 1;
    std::printf("%s\n", file["thumbnail"].get<std::string>().c_str());
    return 0;
}

// Signs up (when missing) and in as name; the token, or "" when that fails.
std::string SignedIn(Connection& c, const std::string& name, const std::string& password) {
    std::string body = nlohmann::json{{"name", name}, {"password", password}}.dump();
    c.Send(http::verb::post, "/v1/accounts", body, "application/json", "");
    std::string answer;
    if (c.Send(http::verb::post, "/v1/sessions", body, "application/json", "", &answer) != 201)
        return "";
    return nlohmann::json::parse(answer, nullptr, false).value("token", "");
}

// Players upload, not one account: every 4 connections share an account of their own (an
// account's uploads are charged to its quota one at a time).
int Uploads(uint16_t port, const std::string& prefix, size_t count, size_t conns) {
    std::string gzip = RandomGzip(64 * 1024 - 200, 99);
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<std::string> tokens;
    for (size_t i = 0; i < conns; ++i) {
        connections.push_back(std::make_unique<Connection>(port));
        if (i % 4 == 0)
            tokens.push_back(SignedIn(*connections.back(), prefix + "-" + std::to_string(i / 4),
                                      "upload password"));
        if (tokens.back().empty())
            return 1;
    }
    std::atomic<size_t> failed{0};
    double seconds = RunParallel(count, conns, [&](size_t t, size_t i) {
        std::string name = prefix + "-" + std::to_string(i) + ".ozf";
        if (!Store(*connections[t], tokens[t / 4], name, ArchiveWith(gzip, 64 * 1024 - 200, name)))
            ++failed;
    });
    std::printf("uploads: %zu of 64 KiB (blob + PUT) from %zu accounts in %.2f s: %.0f/s, "
                "%zu failed\n",
                count, tokens.size(), seconds, count / seconds, failed.load());
    return 0;
}

// Each connection signs in to an account of its own (prefix-N, made first when missing), so
// that the sign-in limit, which counts attempts in flight, leaves the flood to the hash cap.
int SignIns(uint16_t port, const std::string& prefix, const std::string& password, size_t count,
            size_t conns) {
    std::vector<std::string> bodies;
    std::vector<std::unique_ptr<Connection>> connections;
    for (size_t i = 0; i < conns; ++i) {
        connections.push_back(std::make_unique<Connection>(port));
        bodies.push_back(nlohmann::json{
            {"name", prefix + "-" + std::to_string(i)},
            {"password",
             password}}.dump());
        connections.back()->Send(http::verb::post, "/v1/accounts", bodies.back(),
                                 "application/json", "");
    }
    std::atomic<size_t> ok{0}, busy{0}, other{0};
    double seconds = RunParallel(count, conns, [&](size_t t, size_t) {
        unsigned status = connections[t]->Send(http::verb::post, "/v1/sessions", bodies[t],
                                               "application/json", "");
        (status == 201 ? ok : status == 503 ? busy : other)++;
    });
    std::printf("sign-ins: %zu over %zu connections in %.2f s: %.1f/s signed in, %zu turned away "
                "(503), %zu other\n",
                count, conns, seconds, ok / seconds, busy.load(), other.load());
    return 0;
}

int Idle(uint16_t port, size_t conns, unsigned seconds) {
    asio::io_context io;
    std::vector<std::unique_ptr<beast::tcp_stream>> streams;
    size_t held = 0;
    for (size_t i = 0; i < conns; ++i) {
        auto s = std::make_unique<beast::tcp_stream>(io);
        beast::error_code ec;
        s->socket().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        if (ec)
            continue;
        http::request<http::empty_body> request(http::verb::get, "/v1/health", 11);
        request.set(http::field::host, "127.0.0.1");
        http::write(*s, request, ec);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        if (!ec)
            http::read(*s, buffer, response, ec);
        if (!ec && response.keep_alive())
            ++held;
        streams.push_back(std::move(s));
    }
    std::printf("idle: %zu keep-alive connections held\n", held);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds > 600 ? 600 : seconds));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    auto port = [&](size_t i) { return static_cast<uint16_t>(std::stoi(a.at(i))); };
    try {
        if (a.size() == 5 && a[0] == "populate")
            return Populate(port(1), a[2], a[3], std::stoul(a[4]));
        if (a.size() == 4 && a[0] == "big")
            return Big(port(1), a[2], a[3]);
        if (a.size() == 5 && a[0] == "uploads")
            return Uploads(port(1), a[2], std::stoul(a[3]), std::stoul(a[4]));
        if (a.size() == 6 && a[0] == "signins")
            return SignIns(port(1), a[2], a[3], std::stoul(a[4]), std::stoul(a[5]));
        if (a.size() == 4 && a[0] == "pictured")
            return Pictured(port(1), a[2], a[3]);
        if (a.size() == 4 && a[0] == "idle")
            return Idle(port(1), std::stoul(a[2]), static_cast<unsigned>(std::stoul(a[3])));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exchange-load: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: see the top of server/tools/exchange-load.cpp\n");
    return 2;
}
