/*
 * Serves HTTP/1.1 connections: network threads read requests and write answers, and a pool of
 * workers runs the handler. State holds what is shared (one context for each network thread, the
 * acceptor, the pool, the table of live sessions), and each accepted socket becomes a Session
 * bound to one context. A session goes round from ReadHeader through the checks of OnHeader, the
 * body, Dispatch and Respond to Finished, which logs and reads the next header; a refusal answers,
 * drains and closes. Listen must succeed before Run, and Run returns once a signal has led to the
 * contexts being stopped.
 */
#include "HttpServer.h"

#include "Http.h"
#include "Log.h"
#include "Records.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace exchange {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Past these 16 KiB a header is answered with 431.
constexpr size_t kHeaderLimit = 16 * 1024;
// 4 MiB: what a refused client may still send before its connection is closed regardless.
constexpr uint64_t kDrainLimit = 4 << 20;
// How long Run lets sessions finish after a signal before it stops the contexts under them.
constexpr auto kStopDeadline = std::chrono::seconds(10);
// How long accepting pauses when the process is out of descriptors or memory for a connection.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// HEAD falls under Other too, like each verb not named here.
Method MethodOf(http::verb verb) {
    switch (verb) {
    case http::verb::get:
        return Method::Get;
    case http::verb::post:
        return Method::Post;
    case http::verb::put:
        return Method::Put;
    case http::verb::delete_:
        return Method::Delete;
    default:
        return Method::Other;
    }
}

// The library may answer 0 when it cannot tell; State needs at least one context, since it takes
// the first as io.
unsigned Cores() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

// Named ahead because State keeps a table of sessions while Session's code needs State whole.
class Session;

} // namespace

// Config and handler are held by reference, so both must outlive the server. A zero for workers or
// ioThreads means one thread for each core.
struct HttpServer::State {
    State(const Config& c, RequestHandler& h)
        : config(c), handler(h), workers(c.workers != 0 ? c.workers : Cores()),
          contexts(Contexts(c.ioThreads != 0 ? c.ioThreads : Cores())),
          io(*contexts.front()), acceptor(io), acceptPause(io) {
        // Without a guard, a context with no connection yet would be out of work, and its thread's
        // run() would return at once.
        for (auto& context : contexts)
            running.push_back(asio::make_work_guard(*context));
        // A failure leaves -1; Accept tries again with the next connection it takes.
        reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    ~State() {
        if (reserve >= 0)
            ::close(reserve);
    }

    // One context for each network thread, run by that thread alone: a connection lives on one
    // of them from its start to its end, so that no two threads share a queue of handlers (the
    // work of many connections then spreads over the threads without waiting on each other).
    static std::vector<std::unique_ptr<asio::io_context>> Contexts(unsigned threads) {
        std::vector<std::unique_ptr<asio::io_context>> made;
        for (unsigned i = 0; i < threads; ++i) {
            // The 1 tells Asio that one thread runs this context; workers still post answers to it
            // from theirs.
            made.push_back(std::make_unique<asio::io_context>(1));
            // Its reactor (an epoll descriptor and the two that wake it) is made now, and not
            // when its first connection comes, which may find the process out of descriptors.
            asio::steady_timer reactorMade(*made.back());
        }
        return made;
    }
    // The context of the next connection, in turn (on the first context's thread).
    asio::io_context& NextContext() {
        // With three contexts the connections go to 0, 1, 2, 0 and so on; the plain counter needs
        // no lock, as Accept runs on one thread.
        asio::io_context& next = *contexts[nextContext];
        nextContext = (nextContext + 1) % contexts.size();
        return next;
    }
    // Makes each run() return soon, work guards or not; handlers still queued are not run.
    void StopContexts() {
        for (auto& context : contexts)
            context->stop();
    }

    const Config& config;
    RequestHandler& handler;
    asio::thread_pool workers;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> running;
    size_t nextContext = 0;
    asio::io_context& io; // the first context: listening, signals and timers besides connections
    tcp::acceptor acceptor;
    std::atomic<bool> stopping{false};
    std::atomic<bool> warnedOfForwarding{false}; // said once in the log
    // Guards sessions, which is changed from several threads as connections start and end.
    std::mutex sessionsMutex;
    // Weak, so that the table keeps no connection alive; a session removes itself in its
    // destructor.
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    // When the process runs out of descriptors, accepting pauses, and the descriptor kept in
    // reserve is given up so that idle connections can be closed and new ones wait in the
    // backlog; one log line a second at most says so.
    asio::steady_timer acceptPause;
    int reserve = -1;
    std::chrono::steady_clock::time_point lastAcceptLog;
    unsigned long acceptFailures = 0;

    void Accept();
    void AcceptFailed(const beast::error_code& ec);
    void CloseIdleSessions();
};

namespace {

// One connection, working through its requests one at a time. The handler of a pending read, write
// or task holds a shared_ptr to the session, so it lives while one is pending and goes once none
// is. After Start its members belong to its own network thread, except that a worker uses
// m_request in Admit and Handle while that thread leaves the request alone.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer::State& state)
        : m_stream(std::move(socket)), m_state(state) {
        beast::error_code ec;
        tcp::endpoint peer = m_stream.socket().remote_endpoint(ec);
        // The peer may have gone already; "?" then stands in for its address.
        m_peer = ec ? std::string("?") : peer.address().to_string();
        // An answer goes in one write, at once: none waits for the last one's acknowledgement.
        m_stream.socket().set_option(tcp::no_delay(true), ec);
    }

    ~Session() {
        // The last shared_ptr to a session must not be let go by a thread that holds this mutex.
        std::lock_guard<std::mutex> lock(m_state.sessionsMutex);
        m_state.sessions.erase(this);
    }

    // Apart from the constructor because weak_from_this works only once a shared_ptr owns the
    // session. Accept calls it on the first context's thread; dispatch moves the reading to the
    // session's own.
    void Start() {
        {
            std::lock_guard<std::mutex> lock(m_state.sessionsMutex);
            m_state.sessions[this] = weak_from_this();
        }
        asio::dispatch(m_stream.get_executor(),
                       beast::bind_front_handler(&Session::ReadHeader, shared_from_this()));
    }

    // Ends the connection when it waits for a request (the server is stopping).
    void CloseIfIdle() {
        // m_idle belongs to the session's network thread, so the test runs there. Closing the
        // socket ends the pending header read with an error, and OnHeader takes it from there.
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
            if (self->m_idle) {
                beast::error_code ignored;
                self->m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                self->m_stream.socket().close(ignored);
            }
        });
    }

private:
    void ReadHeader() {
        // A session that finished an answer after the signal stops here instead of waiting for
        // another request.
        if (m_state.stopping) {
            Close();
            return;
        }
        m_idle = true;
        // A Beast parser serves one message, so each request gets a new one; m_buffer stays, as it
        // may already hold the start of the next request.
        m_header.emplace();
        m_header->header_limit(kHeaderLimit);
        m_header->body_limit(boost::none); // each body's own limit is set once its route is known
        // On a kept connection this one deadline covers both the wait for the next request and the
        // arrival of its header.
        m_stream.expires_after(std::chrono::seconds(m_state.config.idleTimeoutSeconds));
        http::async_read_header(m_stream, m_buffer, *m_header,
                                beast::bind_front_handler(&Session::OnHeader, shared_from_this()));
    }

    void OnHeader(beast::error_code ec, size_t) {
        m_idle = false;
        if (ec) {
            // A client that closed, was reset or timed out gets no answer; the other errors get
            // 400 when bytes have arrived.
            if (ec == http::error::body_limit)
                RefuseAndClose(413, "The request's body is larger than this address takes.");
            else if (ec == http::error::header_limit)
                RefuseAndClose(431, "The request's header is too large.");
            else if (ec != http::error::end_of_stream && ec != beast::error::timeout &&
                     ec != asio::error::operation_aborted && ec != asio::error::eof &&
                     ec != asio::error::connection_reset && m_buffer.size() > 0)
                RefuseAndClose(400, "The request is not HTTP/1.1 as this server reads it.");
            else
                Close();
            return;
        }
        m_started = std::chrono::steady_clock::now();
        const auto& header = m_header->get();
        // A framing that a proxy in front might read otherwise than this server is never taken:
        // a transfer coding other than chunked alone, or more than one length.
        if (header.count(http::field::transfer_encoding) > 0) {
            // Blanks around the value are cut first, so " chunked " passes and "gzip, chunked"
            // does not.
            std::string_view coding = header[http::field::transfer_encoding];
            while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t'))
                coding.remove_prefix(1);
            while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t'))
                coding.remove_suffix(1);
            if (header.count(http::field::transfer_encoding) > 1 ||
                !beast::iequals(coding, "chunked")) {
                // The refusal's log line reads both of these, and m_request is not filled for this
                // request yet.
                m_methodText = std::string(header.method_string());
                m_request.target = std::string(header.target());
                RefuseAndClose(501, "The only transfer coding this server takes is chunked.");
                return;
            }
        }
        if (header.count(http::field::content_length) > 1) {
            m_methodText = std::string(header.method_string());
            m_request.target = std::string(header.target());
            RefuseAndClose(400, "The request gives its length more than once.");
            return;
        }
        // Starts from an empty request: fields such as hasIfMatch are set only when their header
        // is there and would otherwise carry over from the last request on this connection.
        m_request = Request();
        m_request.method = MethodOf(header.method());
        m_request.target = std::string(header.target());
        m_methodText = std::string(header.method_string());
        m_request.route = m_state.handler.Routes().Match(m_request.method, m_request.target);
        m_request.clientAddress =
            ClientAddress(m_peer, header["X-Forwarded-For"], m_state.config.trustedProxies);
        // The exchange comes last, so that the flag is used up only by a request that warrants the
        // warning, and just one thread finds it false.
        if (header.count("X-Forwarded-For") > 0 &&
            !IsTrustedPeer(m_peer, m_state.config.trustedProxies) &&
            !m_state.warnedOfForwarding.exchange(true))
            Log("warning: X-Forwarded-For arrives from " + m_peer +
                ", which is not a trusted proxy (--trusted-proxy): if a proxy stands in front, "
                "every client behind it counts as that one address");
        m_request.authorization = std::string(header[http::field::authorization]);
        if (header.find(http::field::if_match) != header.end()) {
            m_request.hasIfMatch = true;
            m_request.ifMatch = std::string(header[http::field::if_match]);
        }
        std::string noneMatch(header[http::field::if_none_match]);
        // True for '*' and not for a plain list of tags; the whole value is searched before the
        // cut to 1024 characters.
        m_request.hasIfNoneMatch = noneMatch.find('*') != std::string::npos;
        m_request.ifNoneMatch = noneMatch.substr(0, 1024); // only tags are looked for in it
        m_request.range = std::string(header[http::field::range]);
        m_keepAlive = header.keep_alive();

        BodyRule body = m_state.handler.Routes().Body(m_request.route);
        bool toFile = body.kind == BodyKind::File;
        // A length equal to the limit passes. A chunked body announces no length; the limit
        // StartBody puts on its parser stops it while it is read.
        if (m_header->content_length() && *m_header->content_length() > body.limit) {
            RefuseAndClose(413, "The request's body is larger than this address takes.");
            return;
        }
        if (body.signedIn) {
            // Nothing of the body is read for a request whose token does not hold.
            asio::post(m_state.workers, [self = shared_from_this(), toFile] {
                // Admit runs on a worker, so a slow check holds up no other connection of this
                // context. The verdict goes back to the network thread, which owns the parsers and
                // the stream; an empty optional means admitted.
                auto refused = std::make_shared<std::optional<Response>>(
                    self->m_state.handler.Admit(self->m_request));
                asio::post(self->m_stream.get_executor(), [self, refused, toFile] {
                    if (*refused)
                        self->RefuseAndClose(std::move(**refused));
                    else
                        self->StartBody(toFile);
                });
            });
            return;
        }
        StartBody(toFile);
    }

    // Chooses how the body is taken in: to a temporary file, not at all, or into a string. The
    // header parser is turned into one of the wanted body type, which keeps the header already
    // parsed, and the route's limit is set before reading begins.
    void StartBody(bool toFile) {
        BodyRule body = m_state.handler.Routes().Body(m_request.route);
        // Tested first, so a file route gets its file even when no body follows the header.
        if (toFile) {
            m_request.bodyFile = TempFile();
            m_temp.emplace(m_state.handler.NewBodyFile());
            m_fileParser.emplace(std::move(*m_header));
            m_fileParser->body_limit(body.limit);
            beast::error_code opened;
            m_fileParser->get().body().open(m_temp->Path().c_str(), beast::file_mode::write,
                                            opened);
            if (opened) {
                Log("error: cannot make " + m_temp->Path() + ": " + opened.message());
                RefuseAndClose(500, "The exchange cannot take uploads now.");
                return;
            }
        } else if (m_header->is_done()) {
            // No body follows the header (a GET, mostly): nothing more to read.
            m_header.reset();
            m_request.body.clear();
            Dispatch();
            return;
        } else {
            m_stringParser.emplace(std::move(*m_header));
            m_stringParser->body_limit(body.limit);
        }
        m_header.reset();
        ContinueIfAsked(toFile);
    }

    // Reached once length and, where asked for, token have passed, so a client that waits for the
    // go-ahead sends no body that would be refused on those grounds.
    void ContinueIfAsked(bool toFile) {
        const auto& header = toFile ? m_fileParser->get().base() : m_stringParser->get().base();
        if (!beast::iequals(header[http::field::expect], "100-continue")) {
            ReadBody(toFile);
            return;
        }
        // Static because the write goes on after this method returns; the size passed on leaves
        // out the terminating zero.
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        m_stream.expires_after(std::chrono::seconds(m_state.config.readTimeoutSeconds));
        asio::async_write(m_stream, asio::buffer(kContinue, sizeof kContinue - 1),
                          [self = shared_from_this(), toFile](beast::error_code ec, size_t) {
                              if (ec)
                                  self->Close();
                              else
                                  self->ReadBody(toFile);
                          });
    }

    void ReadBody(bool toFile) {
        // One deadline for the whole body: async_read reads to its end without renewing it.
        m_stream.expires_after(std::chrono::seconds(m_state.config.readTimeoutSeconds));
        auto done = beast::bind_front_handler(&Session::OnBody, shared_from_this());
        if (toFile)
            http::async_read(m_stream, m_buffer, *m_fileParser, std::move(done));
        else
            http::async_read(m_stream, m_buffer, *m_stringParser, std::move(done));
    }

    void OnBody(beast::error_code ec, size_t) {
        if (ec == http::error::body_limit) {
            // The part of an upload already written goes before the answer, not after it.
            if (m_fileParser) {
                beast::error_code closed;
                m_fileParser->get().body().file().close(closed);
                m_fileParser.reset();
            }
            m_temp.reset();
            RefuseAndClose(413, "The request's body is larger than this address takes.");
            return;
        }
        // Cut off or too slow: there is no whole request to answer.
        if (ec) {
            Close();
            return;
        }
        // The parser being set is what tells an upload from a body in memory. The file is closed
        // before the handler gets it, and m_request takes it over from m_temp.
        if (m_fileParser) {
            beast::error_code closed;
            m_fileParser->get().body().file().close(closed);
            m_fileParser.reset();
            m_request.bodyFile = std::move(*m_temp);
            m_temp.reset();
        } else {
            m_request.body = std::move(m_stringParser->get().body());
            m_stringParser.reset();
        }
        Dispatch();
    }

    // No deadline runs while the answer is made; each way of sending sets its own.
    // AnswerFromMemory is called on the network thread, so it must not block: the other
    // connections of this context would wait for it.
    void Dispatch() {
        m_stream.expires_never();
        // An answer kept in memory is sent at once; any other comes from a worker and is
        // written back on this connection's own network thread.
        if (std::optional<Response> kept = m_state.handler.AnswerFromMemory(m_request)) {
            Respond(std::move(*kept));
            return;
        }
        asio::post(m_state.workers, [self = shared_from_this()] {
            auto response =
                std::make_shared<Response>(self->m_state.handler.Handle(self->m_request));
            asio::post(self->m_stream.get_executor(),
                       [self, response] { self->Respond(std::move(*response)); });
        });
    }

    template <class Message> void SetCommonFields(Message& message, const Response& response) {
        message.version(11);
        message.set(http::field::server, "trazzle-exchange");
        if (!response.contentType.empty())
            message.set(http::field::content_type, response.contentType);
        // insert adds beside a field of the same name where set would replace it, so a response
        // may repeat a header.
        for (const auto& [name, value] : response.headers)
            message.insert(name, value);
        // Comes after the version, which decides how the Connection field is written. While
        // stopping, even a client that asked to keep the connection is told that it closes.
        message.keep_alive(m_keepAlive && !m_state.stopping);
    }

    // Keeps status, account, size and whenSent for Finished, then sends a response with an open
    // file through SendFile and one with a body in memory through Send.
    void Respond(Response response) {
        m_account = response.account;
        m_status = response.status;
        m_whenSent = std::move(response.whenSent);
        m_request.bodyFile = TempFile();
        if (response.file.Get() >= 0) {
            // The header through Beast, the bytes straight from the file to the socket.
            auto message = std::make_shared<http::response<http::empty_body>>();
            message->result(response.status);
            SetCommonFields(*message, response);
            // An empty body cannot give the length, so it is set from the file's range.
            message->content_length(response.fileLength);
            m_bytes = response.fileLength;
            m_file = std::move(response.file);
            m_fileOffset = response.fileOffset;
            m_fileLeft = response.fileLength;
            // The serializer refers to the message and the write to the serializer, so the handler
            // captures both to keep them alive.
            auto serializer =
                std::make_shared<http::response_serializer<http::empty_body>>(*message);
            m_stream.expires_after(std::chrono::seconds(m_state.config.readTimeoutSeconds));
            http::async_write_header(
                m_stream, *serializer,
                [self = shared_from_this(), message, serializer](beast::error_code ec, size_t) {
                    // What the client was told, which differs from what it asked for when the
                    // server is stopping.
                    self->m_keepAlive = message->keep_alive();
                    if (ec)
                        self->Finished(false);
                    else
                        self->SendFile();
                });
        } else {
            auto message = std::make_shared<http::response<http::string_body>>();
            message->result(response.status);
            SetCommonFields(*message, response);
            m_bytes = response.body.size();
            message->body() = std::move(response.body);
            message->prepare_payload();
            Send(message);
        }
    }

    // Sends the rest of the file with sendfile(2); waits for room in the socket, each wait
    // within the read timeout.
    void SendFile() {
        // The stream's timeout does not cover a raw sendfile or a wait on the bare socket;
        // m_sendTimer takes its place.
        m_stream.expires_never();
        tcp::socket& socket = m_stream.socket();
        beast::error_code ec;
        // Makes sendfile return EAGAIN when the socket is full instead of holding up this thread.
        socket.native_non_blocking(true, ec);
        while (!ec && m_fileLeft > 0) {
            off_t offset = static_cast<off_t>(m_fileOffset);
            // At most 4 MiB a call: a range of 10 MiB asks for 4, 4 and 2 if the socket takes each
            // in full. A shorter send moves the offset by what went and goes round again.
            size_t chunk = m_fileLeft < (4u << 20) ? static_cast<size_t>(m_fileLeft) : (4u << 20);
            ssize_t sent = ::sendfile(socket.native_handle(), m_file.Get(), &offset, chunk);
            if (sent > 0) {
                m_fileOffset += static_cast<uint64_t>(sent);
                m_fileLeft -= static_cast<uint64_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            // The socket is full, so two waits start. Room in the socket cancels the timer and
            // calls SendFile again, which goes on from m_fileOffset; the timer running out closes
            // the socket, which ends the other wait with an error and so leads to Finished(false).
            if (sent < 0 && errno == EAGAIN) {
                m_sendTimer.expires_after(std::chrono::seconds(m_state.config.readTimeoutSeconds));
                // Weak, so that the timer does not keep the session alive.
                m_sendTimer.async_wait([weak = weak_from_this()](beast::error_code timerEc) {
                    if (auto self = weak.lock(); self && !timerEc) {
                        beast::error_code ignored;
                        self->m_stream.socket().close(ignored);
                    }
                });
                socket.async_wait(tcp::socket::wait_write,
                                  [self = shared_from_this()](beast::error_code waitEc) {
                                      self->m_sendTimer.cancel();
                                      if (waitEc)
                                          self->Finished(false);
                                      else
                                          self->SendFile();
                                  });
                return;
            }
            break; // an error, or the file ended early
        }
        // Closes the file before Finished, which may start on the next request.
        m_file = UniqueFd();
        // An empty range skips the loop and counts as sent whole.
        Finished(!ec && m_fileLeft == 0);
    }

    // Writes the message block by block, each block within the read timeout.
    template <class Body> void Send(std::shared_ptr<http::response<Body>> message) {
        auto serializer = std::make_shared<http::response_serializer<Body>>(*message);
        WriteSome(message, serializer);
    }

    template <class Body>
    void WriteSome(std::shared_ptr<http::response<Body>> message,
                   std::shared_ptr<http::response_serializer<Body>> serializer) {
        // Renewed for each block, so a large answer to a slow client may take long in all as long
        // as each block gets through in time.
        m_stream.expires_after(std::chrono::seconds(m_state.config.readTimeoutSeconds));
        http::async_write_some(
            m_stream, *serializer,
            [self = shared_from_this(), message, serializer](beast::error_code ec, size_t) {
                if (ec) {
                    self->Finished(false);
                    return;
                }
                if (!serializer->is_done()) {
                    self->WriteSome(message, serializer);
                    return;
                }
                self->m_keepAlive = message->keep_alive();
                self->Finished(true);
            });
    }

    // Ends each answer sent by Respond. A broken one is logged with 0 bytes and its whenSent does
    // not run; the client could not tell where a next answer begins, so the connection closes.
    void Finished(bool whole) {
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_started)
                .count();
        Log(LogLine(m_methodText, m_request.target, m_status, whole ? m_bytes : 0, ms, m_account));
        if (whole && m_whenSent)
            m_whenSent();
        // Lets go of what the callback captured before the next request.
        m_whenSent = nullptr;
        if (!whole || !m_keepAlive) {
            Close();
            return;
        }
        ReadHeader();
    }

    // Answers a request whose body is not read, then closes: the rest of what the client sends is
    // read and dropped for a moment first, so that it can read the answer.
    void RefuseAndClose(unsigned status, const std::string& text) {
        Response response;
        response.status = status;
        response.body = ErrorBody(text);
        RefuseAndClose(std::move(response));
    }

    void RefuseAndClose(Response response) {
        // What is left of the unread body would be taken for the next request, so the connection
        // cannot be kept.
        m_keepAlive = false;
        m_status = response.status;
        if (m_started == std::chrono::steady_clock::time_point())
            m_started = std::chrono::steady_clock::now();
        auto message = std::make_shared<http::response<http::string_body>>();
        message->result(response.status);
        message->version(11);
        message->set(http::field::server, "trazzle-exchange");
        message->set(http::field::content_type, response.contentType);
        for (const auto& [name, value] : response.headers)
            message->insert(name, value);
        message->keep_alive(false);
        message->body() = std::move(response.body);
        message->prepare_payload();
        m_bytes = message->body().size();
        m_stream.expires_after(std::chrono::seconds(m_state.config.readTimeoutSeconds));
        http::async_write(m_stream, *message,
                          [self = shared_from_this(), message](beast::error_code ec, size_t) {
                              double ms = std::chrono::duration<double, std::milli>(
                                              std::chrono::steady_clock::now() - self->m_started)
                                              .count();
                              // Logged here, as a refusal does not pass through Finished. A header
                              // that did not parse may leave no method, shown as "-".
                              Log(LogLine(self->m_methodText.empty() ? "-" : self->m_methodText,
                                          self->m_request.target, self->m_status,
                                          ec ? 0 : self->m_bytes, ms, ""));
                              if (ec) {
                                  self->Close();
                                  return;
                              }
                              beast::error_code ignored;
                              // Tells the client that the answer is over but keeps reading.
                              // Closing with unread bytes waiting can make TCP reset the
                              // connection, and the client might lose the answer.
                              self->m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                              // One deadline for the whole of Drain, which does not renew it.
                              self->m_stream.expires_after(std::chrono::seconds(2));
                              self->Drain();
                          });
    }

    void Drain() {
        m_stream.async_read_some(asio::buffer(m_drain),
                                 [self = shared_from_this()](beast::error_code ec, size_t n) {
                                     self->m_drained += n;
                                     // Ends when the client closes, the two seconds are up or more
                                     // than 4 MiB came; the count is tested after each read, so it
                                     // may run over by up to one 16 KiB block.
                                     if (ec || self->m_drained > kDrainLimit)
                                         self->Close();
                                     else
                                         self->Drain();
                                 });
    }

    // Pending operations on the stream end with an error; the session itself goes when the last
    // handler holding it does.
    void Close() {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.close();
    }

    beast::tcp_stream m_stream;
    HttpServer::State& m_state;
    std::string m_peer;
    beast::flat_buffer m_buffer;
    // Reads the header alone, since the kind of body depends on the route; it is then moved into
    // one of the two parsers below.
    std::optional<http::request_parser<http::empty_body>> m_header;
    std::optional<http::request_parser<http::string_body>> m_stringParser;
    std::optional<http::request_parser<http::file_body>> m_fileParser;
    // The upload while it is being written; OnBody moves it to m_request.bodyFile.
    std::optional<TempFile> m_temp;
    Request m_request;
    std::string m_methodText;
    bool m_idle = false;
    bool m_keepAlive = false;
    std::chrono::steady_clock::time_point m_started;
    unsigned m_status = 0;
    // Body bytes of the answer, set before sending and logged if it went whole.
    uint64_t m_bytes = 0;
    std::string m_account;
    std::function<void()> m_whenSent;
    UniqueFd m_file;
    uint64_t m_fileOffset = 0;
    uint64_t m_fileLeft = 0;
    // Made from m_stream's executor, so it must be declared after m_stream.
    asio::steady_timer m_sendTimer{m_stream.get_executor()};
    char m_drain[16 * 1024];
    uint64_t m_drained = 0;
};

} // namespace

// Takes one connection and then calls itself for the next. The new socket is made on the context
// that NextContext gives, and its session stays there.
void HttpServer::State::Accept() {
    acceptor.async_accept(NextContext(), [this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // The signal handler closed the acceptor: the chain of accepts ends.
            if (ec == asio::error::operation_aborted || !acceptor.is_open())
                return;
            AcceptFailed(ec);
            return;
        }
        // A connection was taken, so descriptors may be had again: the reserve that AcceptFailed
        // gave up is taken back.
        if (reserve < 0)
            reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        std::make_shared<Session>(std::move(socket), *this)->Start();
        Accept();
    });
}

void HttpServer::State::AcceptFailed(const beast::error_code& ec) {
    ++acceptFailures;
    const auto now = std::chrono::steady_clock::now();
    // Failures in between are counted: if nine follow within a second of a line, the next one
    // logged says 10.
    if (now - lastAcceptLog >= std::chrono::seconds(1)) {
        Log("error: accept: " + ec.message() + " (" + std::to_string(acceptFailures) +
            " times since the last line)");
        lastAcceptLog = now;
        acceptFailures = 0;
    }
    // ENFILE, the limit of the whole system, is compared by value because Asio has no name for it;
    // no_descriptors is the limit of this process.
    const bool outOfResources = ec == asio::error::no_descriptors ||
                                ec.value() == ENFILE || ec == asio::error::no_buffer_space ||
                                ec == asio::error::no_memory;
    if (!outOfResources) {
        Accept(); // one connection went wrong before it was taken: the next may not
        return;
    }
    if (reserve >= 0) {
        ::close(reserve);
        reserve = -1;
    }
    CloseIdleSessions();
    // The waiting connection stays in the backlog, so another accept at once would likely fail the
    // same way, over and over.
    acceptPause.expires_after(kAcceptPause);
    acceptPause.async_wait([this](beast::error_code waited) {
        // Stopping cancels the timer and closes the acceptor; either one is enough to end the
        // accepting here.
        if (!waited && acceptor.is_open())
            Accept();
    });
}

// Collects shared_ptrs under the lock and uses them after it. Letting one go may destroy its
// session, whose destructor takes the same mutex and would deadlock inside the block.
void HttpServer::State::CloseIdleSessions() {
    std::vector<std::shared_ptr<Session>> open;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex);
        for (auto& [raw, weak] : sessions) {
            if (auto session = weak.lock())
                open.push_back(session);
        }
    }
    for (auto& session : open)
        session->CloseIfIdle();
}

HttpServer::HttpServer(const Config& config, RequestHandler& handler)
    : m_state(std::make_unique<State>(config, handler)) {}

// Waits for tasks still in the pool, which use State, also when Run was not called.
HttpServer::~HttpServer() {
    m_state->workers.join();
}

// Each step runs only if the one before succeeded, so ec keeps the first failure. listenHost must
// be a numeric address: names are not looked up.
bool HttpServer::Listen(std::string& error) {
    beast::error_code ec;
    asio::ip::address address = asio::ip::make_address(m_state->config.listenHost, ec);
    if (ec) {
        error = "\"" + m_state->config.listenHost + "\" is not an IP address";
        return false;
    }
    tcp::endpoint endpoint(address, m_state->config.listenPort);
    tcp::acceptor& acceptor = m_state->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    // Set before bind, so that a restart can take the port while old connections still linger in
    // TIME_WAIT.
    if (!ec)
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + m_state->config.listenHost + ":" +
                std::to_string(m_state->config.listenPort) + ": " + ec.message();
        return false;
    }
    return true;
}

// The port in use, also when listenPort is 0 and the system chose one; 0 when there is no local
// endpoint to ask.
uint16_t HttpServer::Port() const {
    beast::error_code ec;
    return m_state->acceptor.local_endpoint(ec).port();
}

// Runs the first context on the calling thread and the others on threads of their own, until the
// signal handler brings them to a stop. The handlers capture this method's locals by reference,
// which holds because they run inside io.run().
void HttpServer::Run() {
    State& s = *m_state;
    asio::signal_set signals(s.io, SIGTERM, SIGINT);
    asio::steady_timer poll(s.io);
    auto deadline = std::make_shared<std::chrono::steady_clock::time_point>();
    // Looks every 20 ms whether the sessions are gone, and stops the contexts then or at the
    // deadline; the work guards would otherwise keep them running for good.
    std::function<void()> waitForSessions = [&] {
        poll.expires_after(std::chrono::milliseconds(20));
        poll.async_wait([&](beast::error_code) {
            bool empty;
            {
                std::lock_guard<std::mutex> lock(s.sessionsMutex);
                empty = s.sessions.empty();
            }
            if (empty || std::chrono::steady_clock::now() >= *deadline)
                s.StopContexts();
            else
                waitForSessions();
        });
    };
    signals.async_wait([&](beast::error_code ec, int) {
        if (ec)
            return;
        Log("stopping: requests in flight finish first");
        // Set before the idle sessions are closed: one already idle is closed by CloseIfIdle, and
        // one that finishes its answer later sees the flag in ReadHeader, so none goes on waiting
        // for a request.
        s.stopping = true;
        *deadline = std::chrono::steady_clock::now() + kStopDeadline;
        beast::error_code ignored;
        s.acceptor.close(ignored);
        s.acceptPause.cancel();
        s.CloseIdleSessions();
        waitForSessions();
    });
    s.Accept();
    std::vector<std::thread> threads;
    // From 1, as this thread runs context 0: four contexts make three more threads.
    for (size_t i = 1; i < s.contexts.size(); ++i)
        threads.emplace_back([context = s.contexts[i].get()] { context->run(); });
    s.io.run();
    for (auto& t : threads)
        t.join();
    // A handler still at work is waited for, however long it takes; its answer, posted to a
    // stopped context, is not sent.
    s.workers.join();
}

} // namespace exchange
