// The exchange over HTTP/1.1 (Boost.Beast): asynchronous connections on the network threads (each
// connection on one of them, in turn), keep-alive, read and idle timeouts, header and body limits.
// Once a request's header is in, the handler's route table says how its body is read and
// bounded; an answer the handler keeps in memory is sent at once, any other is made on a request
// worker (its database calls block) and written back asynchronously.
#pragma once

#include "Config.h"
#include "Request.h"

#include <cstdint>
#include <memory>
#include <string>

namespace exchange {

class HttpServer {
public:
    HttpServer(const Config& config, RequestHandler& handler);
    ~HttpServer();

    // Binds the listening socket. False with error set when it cannot.
    bool Listen(std::string& error);

    // The port listened on (the chosen one when the setting was 0).
    uint16_t Port() const;

    // Serves until SIGTERM or SIGINT, then lets requests in flight finish (within 10 seconds)
    // and returns.
    void Run();

    struct State; // the listening socket, the threads and the open connections

private:
    std::unique_ptr<State> m_state;
};

} // namespace exchange
