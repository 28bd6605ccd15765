// Requests to an S3-compatible object store over HTTP or HTTPS, each signed with Signature
// Version 4 and bounded in time: one connection per request, every step within the timeout. No
// exceptions leave it: a failure of the connection is a reply of status 0 with error set.
#pragma once

#include "S3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace exchange {

struct S3Settings {
    S3Endpoint endpoint;
    S3Location location;
    S3Credentials credentials;
    bool pathStyle = false;
    unsigned timeoutSeconds = 30;
};

struct S3Reply {
    unsigned status = 0; // 0: no answer (error says why)
    std::string error;
    std::string body; // an answer's body up to 1 MiB, unless it went to a file
    std::string etag;
    uint64_t length = 0; // body bytes received
};

class S3Client {
public:
    using Query = std::vector<std::pair<std::string, std::string>>;

    explicit S3Client(S3Settings settings) : m_settings(std::move(settings)) {}
    const S3Settings& Settings() const { return m_settings; }

    // Sends method on key (relative to the bucket, prefix included by the caller; "" for the
    // bucket) with body and the headers given (signed with the others). A 2xx answer's body goes
    // to sinkFd when it is not -1 (at most sinkLimit bytes, else the reply fails); every other
    // body is kept in the reply.
    S3Reply Send(const std::string& method, std::string_view key, const Query& query = {},
                 std::string_view body = {}, int sinkFd = -1, uint64_t sinkLimit = 0,
                 const Query& headers = {}) const;

    // A URL that lets its holder GET key for seconds from now.
    std::string PresignedGet(std::string_view key, unsigned seconds) const;

private:
    S3Settings m_settings;
};

// What a failed reply means, for a log line: the store's error code, or the transport's error.
std::string Describe(const S3Reply& reply);

} // namespace exchange
