// The server's settings: command-line options over environment variables over defaults. Free of
// sockets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace exchange {

struct Config {
    std::string databaseUrl; // a libpq connection string
    std::string listenHost = "127.0.0.1";
    uint16_t listenPort = 8080;    // 0: any free port (the log names it)
    std::string blobDir = "blobs"; // where archives are kept, one file per digest
    // s3://bucket/prefix: the archives are kept in that object store (blobDir then holds the
    // uploads in flight only); empty: in blobDir.
    std::string blobStore;
    std::string s3Endpoint; // http[s]://host[:port]
    std::string s3Region = "us-east-1";
    std::string s3AccessKey;
    std::string s3SecretKey;
    bool s3PathStyle = false;       // bucket in the path rather than in the host name
    unsigned s3TimeoutSeconds = 30; // each step of a request to the object store
    // Downloads from the object store: a redirect to a URL presigned for presignSeconds, rather
    // than the bytes through the service.
    bool redirectDownloads = false;
    unsigned presignSeconds = 300;
    // A libpq connection string of a read-only replica for lists, searches and look-ups; empty:
    // every read goes to databaseUrl.
    std::string replicaUrl;
    unsigned workers = 0;          // request workers and database connections; 0: cores
    unsigned ioThreads = 0;        // network threads; 0: the cores
    unsigned hashLimit = 0;        // password hashes at once; 0: workers / 2, at least 1
    uint64_t maxArchiveBytes = 64ull << 20;
    // An archive's members may decode to at most this many times its size (and 1 GiB in all).
    unsigned maxDecodedRatio = 200;
    // Archive checks at once, on threads of their own; 0: 2. The checks running and waiting hold
    // at most half the workers (at least one), so that the others stay free for reads.
    unsigned checkThreads = 0;
    uint64_t maxPutBytes = 6ull << 20;
    uint64_t quotaBytes = 1ull << 30;
    // What a record's texts may hold as UTF-8, refused at PUT beyond; and one list answer's bytes.
    uint64_t maxKindBytes = 128;
    uint64_t maxAuthorBytes = 256;
    uint64_t maxDescriptionBytes = 4096;
    uint64_t maxListBytes = 1ull << 20;
    // What the instance keeps in memory of the answers it gives again and again: list pages for
    // a second, and pictures (small and immutable) until others push them out.
    uint64_t listCacheBytes = 0; // none: several instances do not tell each other of writes
    uint64_t pictureCacheBytes = 64ull << 20;
    unsigned readTimeoutSeconds = 30; // for a request once it has begun
    unsigned idleTimeoutSeconds = 60; // between requests on a kept-alive connection
    unsigned gcIntervalSeconds = 600; // how often unnamed blobs past their grace go
    unsigned gcGraceSeconds = 86400;  // how long an unnamed blob, or a file no row names, stays
    unsigned maxVersions = 20;        // versions kept of a file; older ones go at the next PUT
    unsigned signUpsPerHour = 5;      // account creations from one client address in an hour
    unsigned addressFailures = 50;    // failed sign-ins of one client address in 15 minutes
    unsigned reportsPerHour = 10;     // reports of files one account may make in an hour
    // How long the proxy in front (nginx, told by X-Accel-Expires) keeps an archive before it
    // asks again: an archive the sweep removed or the moderators withheld stops there then.
    unsigned proxyCacheSeconds = 60;
    unsigned downloadPeriodSeconds = 3600; // one client's downloads of a file count once in it
    std::vector<std::string> trustedProxies;
};

struct ConfigResult {
    std::optional<Config> config; // absent on an error or for --help
    bool help = false;
    std::string error;
};

// Reads argv (without argv[0]) and the environment through getenv (returns null when unset).
ConfigResult ParseConfig(const std::vector<std::string>& args,
                         const std::function<const char*(const char*)>& getenv);

// The --help text.
std::string ConfigHelp();

// "64M", "1G", "512K" or plain bytes; nullopt when not such a size.
std::optional<uint64_t> ParseByteSize(const std::string& text);

} // namespace exchange
