// A request and its answer as the network layer (http/) and the service pass them, and what the
// network layer asks of the service: the route table, a file for a body read to a file, and the
// answer.
#pragma once

#include "BlobStore.h"
#include "Routes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace exchange {

struct Request {
    Method method = Method::Other;
    std::string target;
    RouteMatch route;
    std::string clientAddress;
    std::string authorization;
    std::string ifMatch;
    std::string ifNoneMatch;
    std::string range;
    bool hasIfMatch = false;
    bool hasIfNoneMatch = false;
    std::string body;  // a body of kind Text
    TempFile bodyFile; // a body of kind File
};

struct Response {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType = "application/json";
    std::string body;
    // A file answer: length bytes of file from offset.
    UniqueFd file;
    uint64_t fileOffset = 0;
    uint64_t fileLength = 0;
    // Run on the network thread once the whole answer has been sent (the count of a download);
    // it must be quick.
    std::function<void()> whenSent;
    std::string account; // the signed-in account, for the log
};

class RequestHandler {
public:
    // Matches a request once its header is in (Match) and says how its body is read (Body).
    virtual const RouteTable& Routes() const = 0;
    // Whether a request to an entry that answers only a signed-in account may go on, asked once
    // its header is in and before its body is read: nullopt when its token holds, else the answer
    // to send before the connection is closed. Runs on a request worker.
    virtual std::optional<Response> Admit(const Request& request) = 0;
    // A new temporary file's name for a body of kind File (the file is not made).
    virtual TempFile NewBodyFile() = 0;
    // The answer to a whole request; runs on a request worker.
    virtual Response Handle(Request& request) = 0;
    // The answer to a whole request that memory alone gives (one given a moment ago and kept),
    // asked on the network thread before the request goes to a worker: nullopt sends it there.
    // Quick: it reads nothing but memory.
    virtual std::optional<Response> AnswerFromMemory(const Request& request) {
        (void)request;
        return std::nullopt;
    }

protected:
    ~RequestHandler() = default;
};

} // namespace exchange
