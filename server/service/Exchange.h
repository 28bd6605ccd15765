// The exchange's API: one request in, one answer out. The network layer (http/) reads requests
// and writes answers; everything here runs on a request worker and talks to the database.
#pragma once

#include "BlobStore.h"
#include "Config.h"
#include "ConnectionPool.h"
#include "Passwords.h"
#include "Routes.h"
#include "SignInLimiter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace exchange {

struct Request {
    Method method = Method::Other;
    std::string target;
    Route route;
    std::string clientAddress;
    std::string authorization;
    std::string ifMatch;
    std::string ifNoneMatch;
    std::string range;
    bool hasIfMatch = false;
    bool hasIfNoneMatch = false;
    std::string body;  // a JSON body
    TempFile bodyFile; // an archive's bytes (POST /v1/blobs)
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

class Exchange {
public:
    using Clock = SignInLimiter::Clock;

    Exchange(const Config& config, ConnectionPool& pool, BlobStore& blobs, PasswordHasher& hasher,
             std::function<Clock::time_point()> now);

    Response Handle(Request& request);

    BlobStore& Blobs() { return m_blobs; }

    // Removes expired sessions and the archives no file version names whose last upload is more
    // than 24 hours old. Returns the number of archives removed, -1 when the database failed.
    long CollectGarbage();

    // Adds one to a file's downloads. Counts are kept in memory and written by FlushDownloads,
    // so that many downloads of one file do not queue on its row.
    void CountDownload(int64_t fileId);
    // Writes the counted downloads; those that cannot be written are kept for the next time.
    void FlushDownloads();

private:
    struct Account {
        int64_t id = 0;
        std::string name;
    };

    Response Dispatch(Request& request, ConnectionPool::Lease& lease);
    Response CreateAccount(Request& request, ConnectionPool::Lease& lease);
    Response SignIn(Request& request, ConnectionPool::Lease& lease);
    Response SignOut(Request& request, ConnectionPool::Lease& lease);
    Response UploadBlob(Request& request, ConnectionPool::Lease& lease);
    Response PutFile(Request& request, ConnectionPool::Lease& lease);
    Response ListFiles(Request& request, ConnectionPool::Lease& lease);
    Response GetFile(Request& request, ConnectionPool::Lease& lease);
    Response GetVersions(Request& request, ConnectionPool::Lease& lease);
    Response GetArchive(Request& request, ConnectionPool::Lease& lease);
    Response GetBlob(Request& request, ConnectionPool::Lease& lease);
    Response SendBlob(Request& request, const std::string& hex, uint64_t size, int64_t fileId);

    // The account of the request's bearer token, or none.
    bool Authenticate(const Request& request, pqxx::connection& connection, Account& out);

    const Config& m_config;
    ConnectionPool& m_pool;
    BlobStore& m_blobs;
    PasswordHasher& m_hasher;
    std::function<Clock::time_point()> m_now;
    std::mutex m_limiterMutex;
    SignInLimiter m_limiter;
    std::mutex m_downloadsMutex;
    std::map<int64_t, int64_t> m_downloads; // file id, downloads not yet written
};

} // namespace exchange
