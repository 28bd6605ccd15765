/*
 * Builds the service's Config from environment variables and command-line arguments, both
 * described by the one table kOptions. ParseConfig applies the variables first and the arguments
 * after them, so an argument overrides a variable and a later argument an earlier one. Both go
 * through Apply, which checks the text by the option's kind and writes the field that belongs to
 * the flag. The first value refused ends the parse with an error. What the settings need of each
 * other is checked last, once both sources are in. ConfigHelp prints its option list from the same
 * table.
 */
#include "Config.h"

#include "S3.h"

#include <charconv>
#include <limits>

namespace exchange {

namespace {

// Selects the branch of Apply, and with it the form and range of the value and the fields it can
// reach. A new kind needs its own branch there.
enum class Kind { Text, Listen, Count, Seconds, Ratio, Bytes, List, Choice };

// The flag does double duty: it is matched against the arguments, and Apply compares it again to
// find the field to write. Its spelling must therefore be the same in both places.
struct Option {
    const char* flag;
    const char* env;
    Kind kind;
    const char* help;
    const char* otherEnv = nullptr; // read when env is unset
};

// A row here makes an option known to the environment, the command line and the help at once, but
// not to Apply: a new flag must also be tied to its field there. The flags must stay distinct, as
// the search in ParseConfig does not stop at the first match.
const Option kOptions[] = {
    {"--database-url", "TRAZZLE_DATABASE_URL", Kind::Text,
     "libpq connection string of the exchange's database (required)"},
    {"--listen", "TRAZZLE_LISTEN", Kind::Listen,
     "address:port to listen on (default 127.0.0.1:8080; port 0 takes a free one)"},
    {"--blob-dir", "TRAZZLE_BLOB_DIR", Kind::Text,
     "folder of the stored archives, shared by every instance (default ./blobs)"},
    {"--blob-store", "TRAZZLE_BLOB_STORE", Kind::Text,
     "s3://bucket/prefix: keep the archives in that S3-compatible object store, shared by every "
     "machine, the blob folder then holding the uploads in flight only (default: the folder)"},
    {"--s3-endpoint", "TRAZZLE_S3_ENDPOINT", Kind::Text,
     "http[s]://host[:port] of the object store (required with an object store)"},
    {"--s3-region", "TRAZZLE_S3_REGION", Kind::Text,
     "the object store's region, as its signatures name it (default us-east-1)", "AWS_REGION"},
    {"--s3-access-key", "TRAZZLE_S3_ACCESS_KEY", Kind::Text, "the object store's access key id",
     "AWS_ACCESS_KEY_ID"},
    {"--s3-secret-key", "TRAZZLE_S3_SECRET_KEY", Kind::Text,
     "the object store's secret key (better set in the environment than on a command line)",
     "AWS_SECRET_ACCESS_KEY"},
    {"--s3-path-style", "TRAZZLE_S3_PATH_STYLE", Kind::Choice,
     "yes: address the bucket in the path (http://host/bucket/key), as stores without bucket "
     "host names need; no: as bucket.host (default no)"},
    {"--s3-timeout", "TRAZZLE_S3_TIMEOUT", Kind::Seconds,
     "seconds each step of a request to the object store may take (default 30)"},
    {"--blob-downloads", "TRAZZLE_BLOB_DOWNLOADS", Kind::Choice,
     "stream: archives from the object store are sent through the service, ranges kept; "
     "redirect: answered 302 to a presigned URL of the store, which (or a CDN before it) then "
     "sends the bytes (default stream)"},
    {"--presign-seconds", "TRAZZLE_PRESIGN_SECONDS", Kind::Seconds,
     "seconds a presigned download URL holds (default 300)"},
    {"--replica-url", "TRAZZLE_REPLICA_URL", Kind::Text,
     "libpq connection string of a read-only streaming replica: lists, searches and look-ups "
     "go there, writes and what must see them to the database (default: none)"},
    {"--workers", "TRAZZLE_WORKERS", Kind::Count,
     "request workers, each with one database connection (default: the cores)"},
    {"--io-threads", "TRAZZLE_IO_THREADS", Kind::Count,
     "network threads, each serving its own connections; answers kept in memory (list "
     "pages, pictures) are sent from them (default: the cores)"},
    {"--hash-limit", "TRAZZLE_HASH_LIMIT", Kind::Count,
     "password hashes at once, 64 MiB each; a sign-in finding none free is answered 503 at "
     "once (default: half the workers, at least 1)"},
    {"--check-threads", "TRAZZLE_CHECK_THREADS", Kind::Count,
     "archive checks at once; those running and waiting hold at most half the workers, and one "
     "more is answered 503 (default 2)"},
    {"--max-archive-size", "TRAZZLE_MAX_ARCHIVE_SIZE", Kind::Bytes,
     "largest archive accepted (default 64M)"},
    {"--max-decoded-ratio", "TRAZZLE_MAX_DECODED_RATIO", Kind::Ratio,
     "an archive's files decode to at most this many times its size, 1 GiB at most in all "
     "(default 200)"},
    {"--quota", "TRAZZLE_QUOTA", Kind::Bytes,
     "bytes of archives an account may have uploaded and own (default 1G)"},
    {"--max-kind-size", "TRAZZLE_MAX_KIND_SIZE", Kind::Bytes,
     "longest FileDataType of a record, as UTF-8 (default 128)"},
    {"--max-author-size", "TRAZZLE_MAX_AUTHOR_SIZE", Kind::Bytes,
     "longest AuthorName of a record, as UTF-8 (default 256)"},
    {"--max-description-size", "TRAZZLE_MAX_DESCRIPTION_SIZE", Kind::Bytes,
     "longest Description of a record, as UTF-8 (default 4K)"},
    {"--max-list-size", "TRAZZLE_MAX_LIST_SIZE", Kind::Bytes,
     "bytes of one answer of a file list; a full page goes on at its next cursor (default 1M)"},
    {"--list-cache-size", "TRAZZLE_LIST_CACHE_SIZE", Kind::Bytes,
     "memory for list pages kept a second, as the site's nginx keeps them, for an exchange that "
     "this one instance serves: its own writes forget them at once, another instance's are not "
     "seen for up to three seconds (default 0, off)"},
    {"--picture-cache-size", "TRAZZLE_PICTURE_CACHE_SIZE", Kind::Bytes,
     "memory for the pictures most asked for, served without the database or the store "
     "(default 64M)"},
    {"--read-timeout", "TRAZZLE_READ_TIMEOUT", Kind::Seconds,
     "seconds a request may take to arrive whole (default 30)"},
    {"--idle-timeout", "TRAZZLE_IDLE_TIMEOUT", Kind::Seconds,
     "seconds a kept-alive connection may wait for its next request (default 60)"},
    {"--gc-interval", "TRAZZLE_GC_INTERVAL", Kind::Seconds,
     "seconds between sweeps of archives no file names (default 600)"},
    {"--download-period", "TRAZZLE_DOWNLOAD_PERIOD", Kind::Seconds,
     "seconds within which one client's downloads of one file count once (default 3600)"},
    {"--gc-grace", "TRAZZLE_GC_GRACE", Kind::Seconds,
     "seconds an archive no file names, or a file in the archive folder no row names, is kept "
     "(default 86400)"},
    {"--max-versions", "TRAZZLE_MAX_VERSIONS", Kind::Count,
     "versions kept of each file; a PUT removes those past them (default 20)"},
    {"--max-signups", "TRAZZLE_MAX_SIGNUPS", Kind::Count,
     "accounts one client address may create in an hour (default 5)"},
    {"--max-address-failures", "TRAZZLE_MAX_ADDRESS_FAILURES", Kind::Count,
     "failed sign-ins one client address may make in 15 minutes, whatever the names, before it "
     "is refused for every name (default 50)"},
    {"--max-reports", "TRAZZLE_MAX_REPORTS", Kind::Count,
     "reports of files one account may make in an hour (default 10)"},
    {"--proxy-cache-seconds", "TRAZZLE_PROXY_CACHE_SECONDS", Kind::Seconds,
     "seconds the proxy in front keeps an archive before it asks again (X-Accel-Expires; "
     "default 60)"},
    {"--trusted-proxy", "TRAZZLE_TRUSTED_PROXY", Kind::List,
     "comma-separated proxy addresses whose X-Forwarded-For is believed (default: none)"},
};

// Accepts digits only, and the whole text must be used up: "12x", " 12", "+12" and "-1" are all
// refused, as is a number too large for the type. On refusal out may already have been written
// ("12x" leaves 12 in it), so callers may use it only after true.
bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long& out) {
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out <= max;
}

// Blanks around an item are trimmed and empty items dropped: "a, b,,c " gives a, b and c. A text
// of nothing but commas and blanks gives an empty list.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The test is <= because a trailing comma leaves start equal to the size, where find and
    // substr are still valid and yield an empty item.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        // Without a further comma the count is npos less start, which substr cuts to the end of
        // the text.
        std::string item = text.substr(start, comma - start);
        while (!item.empty() && item.front() == ' ')
            item.erase(0, 1);
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        if (!item.empty())
            out.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// Applies one setting; false with error set when its value is not acceptable.
bool Apply(Config& c, const Option& o, const std::string& value, std::string& error) {
    std::string flag = o.flag;
    unsigned long long n = 0;
    switch (o.kind) {
    case Kind::Text: {
        // Reached by an argument such as "--blob-dir="; ParseConfig skips empty environment
        // variables before they get here.
        if (value.empty()) {
            error = flag + " needs a value";
            return false;
        }
        // Pairs each flag with a pointer to its member, so one loop can store them all. A Text
        // option left out of this list would be accepted without its value being stored anywhere.
        const std::pair<const char*, std::string Config::*> targets[] = {
            {"--database-url", &Config::databaseUrl}, {"--blob-dir", &Config::blobDir},
            {"--blob-store", &Config::blobStore},     {"--s3-endpoint", &Config::s3Endpoint},
            {"--s3-region", &Config::s3Region},       {"--s3-access-key", &Config::s3AccessKey},
            {"--s3-secret-key", &Config::s3SecretKey}, {"--replica-url", &Config::replicaUrl},
        };
        for (const auto& [name, member] : targets) {
            if (flag == name) {
                c.*member = value;
                break;
            }
        }
        // The field has been set by now, which does not matter on failure: ParseConfig then
        // returns before it copies config into its result.
        if (flag == "--blob-store" && !ParseS3Location(value, error))
            return false;
        if (flag == "--s3-endpoint" && !ParseS3Endpoint(value, error))
            return false;
        return true;
    }
    case Kind::Choice: {
        // This kind serves exactly two flags, and whatever is not --s3-path-style is taken for
        // --blob-downloads. A third choice would need a real lookup here.
        const bool pathStyle = flag == "--s3-path-style";
        const char* yes = pathStyle ? "yes" : "redirect";
        const char* no = pathStyle ? "no" : "stream";
        // The words are compared exactly, so "Yes" is refused. Both accepted words appear in the
        // message.
        if (value != yes && value != no) {
            error = flag + " is " + yes + " or " + no + ", not \"" + value + "\"";
            return false;
        }
        (pathStyle ? c.s3PathStyle : c.redirectDownloads) = value == yes;
        return true;
    }
    case Kind::Listen: {
        // The last colon separates the port, because an IPv6 address has colons of its own:
        // "[::1]:8080" splits into "[::1]" and 8080. An empty address, as in ":8080", is refused,
        // while port 0 passes.
        size_t colon = value.rfind(':');
        if (colon == std::string::npos || colon == 0 ||
            !ParseUnsigned(value.substr(colon + 1), 65535, n)) {
            error = "--listen needs address:port, not \"" + value + "\"";
            return false;
        }
        std::string host = value.substr(0, colon);
        // The brackets only set an IPv6 address off from its port, so "[::1]" is stored as "::1".
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        c.listenHost = host;
        c.listenPort = static_cast<uint16_t>(n);
        return true;
    }
    case Kind::Count:
    case Kind::Seconds:
        // Counts run from 1 to 1024 and seconds from 1 to 604800, a week. Zero is refused for
        // both, and the upper limits mean that the casts to unsigned below lose nothing.
        if (!ParseUnsigned(value, o.kind == Kind::Count ? 1024 : 86400 * 7, n) || n == 0) {
            error = flag + " needs a positive number, not \"" + value + "\"";
            return false;
        }
        // Counts and seconds share this chain, whose final else stands for --gc-interval. A new
        // flag of either kind must get its branch above that else, or its value would end up in
        // gcIntervalSeconds.
        if (flag == "--workers")
            c.workers = static_cast<unsigned>(n);
        else if (flag == "--io-threads")
            c.ioThreads = static_cast<unsigned>(n);
        else if (flag == "--hash-limit")
            c.hashLimit = static_cast<unsigned>(n);
        else if (flag == "--check-threads")
            c.checkThreads = static_cast<unsigned>(n);
        else if (flag == "--read-timeout")
            c.readTimeoutSeconds = static_cast<unsigned>(n);
        else if (flag == "--idle-timeout")
            c.idleTimeoutSeconds = static_cast<unsigned>(n);
        else if (flag == "--download-period")
            c.downloadPeriodSeconds = static_cast<unsigned>(n);
        else if (flag == "--gc-grace")
            c.gcGraceSeconds = static_cast<unsigned>(n);
        else if (flag == "--max-versions")
            c.maxVersions = static_cast<unsigned>(n);
        else if (flag == "--max-signups")
            c.signUpsPerHour = static_cast<unsigned>(n);
        else if (flag == "--max-address-failures")
            c.addressFailures = static_cast<unsigned>(n);
        else if (flag == "--max-reports")
            c.reportsPerHour = static_cast<unsigned>(n);
        else if (flag == "--proxy-cache-seconds")
            c.proxyCacheSeconds = static_cast<unsigned>(n);
        else if (flag == "--s3-timeout")
            c.s3TimeoutSeconds = static_cast<unsigned>(n);
        else if (flag == "--presign-seconds")
            c.presignSeconds = static_cast<unsigned>(n);
        else
            c.gcIntervalSeconds = static_cast<unsigned>(n);
        return true;
    case Kind::Ratio:
        if (!ParseUnsigned(value, 1000000, n) || n == 0) {
            error = flag + " needs a number from 1 to 1000000, not \"" + value + "\"";
            return false;
        }
        c.maxDecodedRatio = static_cast<unsigned>(n);
        return true;
    case Kind::Bytes: {
        // Empty when the text is no size or exceeds 64 bits; a zero is a valid size to
        // ParseByteSize and is judged here, by flag.
        std::optional<uint64_t> bytes = ParseByteSize(value);
        // Only the list pages' memory may be none: they are kept only when asked for.
        if (!bytes || (*bytes == 0 && flag != "--list-cache-size")) {
            error = flag + " needs a size such as 64M, not \"" + value + "\"";
            return false;
        }
        // "4G" is 4294967296, one more than the limit, and is refused; "4095M" is accepted.
        if (flag == "--max-archive-size" && *bytes > 0xFFFFFFFFull) {
            error = "--max-archive-size is at most 4G less one byte (the archive format's limit)";
            return false;
        }
        const std::pair<const char*, uint64_t Config::*> targets[] = {
            {"--max-archive-size", &Config::maxArchiveBytes},
            {"--quota", &Config::quotaBytes},
            {"--max-kind-size", &Config::maxKindBytes},
            {"--max-author-size", &Config::maxAuthorBytes},
            {"--max-description-size", &Config::maxDescriptionBytes},
            {"--max-list-size", &Config::maxListBytes},
            {"--list-cache-size", &Config::listCacheBytes},
            {"--picture-cache-size", &Config::pictureCacheBytes},
        };
        for (const auto& [name, member] : targets) {
            if (flag == name) {
                c.*member = *bytes;
                return true;
            }
        }
        // Only a Bytes option missing from the list above gets here. It is refused with no message
        // set, so each new one must be added to the list.
        return false;
    }
    case Kind::List:
        // Replaces the whole list rather than adding to it: proxies given as an argument displace
        // those from the environment.
        c.trustedProxies = SplitList(value);
        return true;
    }
    return false;
}

} // namespace

// Reads digits with at most one suffix letter, K, M or G in either case, as powers of 1024. "64M"
// becomes 64 shifted left by 20, which is 67108864. "64MB" fails because B is no suffix and stays
// among the digits, and "M" alone fails because no digits are left.
std::optional<uint64_t> ParseByteSize(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    unsigned shift = 0;
    std::string digits = text;
    switch (text.back()) {
    case 'K':
    case 'k':
        shift = 10;
        break;
    case 'M':
    case 'm':
        shift = 20;
        break;
    case 'G':
    case 'g':
        shift = 30;
        break;
    default:
        break;
    }
    if (shift != 0)
        digits.pop_back();
    unsigned long long n = 0;
    // The limit is shifted right by as much as the result is shifted left, so the shift cannot
    // overflow. With G the largest number accepted is 17179869183; one more is refused.
    if (!ParseUnsigned(digits, std::numeric_limits<uint64_t>::max() >> shift, n))
        return std::nullopt;
    return static_cast<uint64_t>(n) << shift;
}

// The environment is read through the function passed in, so a caller can supply its own
// variables. The settings gather in a local Config that reaches the result only after every check
// has passed; a return for help or an error leaves result.config as it was constructed.
ConfigResult ParseConfig(const std::vector<std::string>& args,
                         const std::function<const char*(const char*)>& getenv) {
    ConfigResult result;
    Config config;
    for (const Option& o : kOptions) {
        const char* value = getenv(o.env);
        // A variable set to the empty string counts as unset, here and below. With
        // TRAZZLE_S3_REGION empty, AWS_REGION is therefore read, and with both empty the default
        // stays.
        if ((value == nullptr || *value == '\0') && o.otherEnv != nullptr)
            value = getenv(o.otherEnv);
        if (value != nullptr && *value != '\0' && !Apply(config, o, value, result.error)) {
            // Apply's message names the flag, which the user may never have typed, so the variable
            // is put before it, as in: TRAZZLE_WORKERS: --workers needs a positive number, not
            // "0".
            result.error = std::string(o.env) + ": " + result.error;
            return result;
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Ends the parse at once, so later arguments are not looked at and no database need be
        // set. A bad variable or an earlier bad argument is still reported instead.
        if (arg == "--help" || arg == "-h") {
            result.help = true;
            return result;
        }
        const Option* found = nullptr;
        std::string value;
        // The loop runs on after a match. That is harmless while the flags are distinct: arg still
        // refers to the argument it began with, so i moves forward at most once.
        for (const Option& o : kOptions) {
            std::string flag = o.flag;
            if (arg == flag) {
                if (i + 1 >= args.size()) {
                    result.error = flag + " needs a value";
                    return result;
                }
                found = &o;
                // The next argument is taken as the value whatever it looks like: in "--workers
                // --help" the value is "--help", which Apply then refuses. The increment keeps the
                // outer loop from reading it again as an option.
                value = args[++i];
            } else if (arg.compare(0, flag.size() + 1, flag + "=") == 0) {
                found = &o;
                // Only the "=" right after the flag separates, so a value may hold more of them:
                // "--database-url=host=db dbname=x" gives "host=db dbname=x".
                value = arg.substr(flag.size() + 1);
            }
        }
        if (found == nullptr) {
            result.error = "unknown option \"" + arg + "\" (see --help)";
            return result;
        }
        if (!Apply(config, *found, value, result.error))
            return result;
    }
    // These checks wait until both sources have been applied, since the blob store may come from
    // an argument and its endpoint or keys from the environment, in any order.
    if (config.databaseUrl.empty()) {
        result.error = "no database: set TRAZZLE_DATABASE_URL or --database-url";
        return result;
    }
    // Without a blob store the archives stay in the folder, and endpoint or keys that happen to be
    // set are no error.
    if (!config.blobStore.empty() && config.s3Endpoint.empty()) {
        result.error = "an object store needs its endpoint: set TRAZZLE_S3_ENDPOINT or --s3-endpoint";
        return result;
    }
    if (!config.blobStore.empty() && (config.s3AccessKey.empty() || config.s3SecretKey.empty())) {
        result.error = "an object store needs its keys: set TRAZZLE_S3_ACCESS_KEY and "
                       "TRAZZLE_S3_SECRET_KEY (or AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY)";
        return result;
    }
    result.config = config;
    return result;
}

// The fixed text covers the command forms, and the loop adds two lines for each option, such as "
// --workers (TRAZZLE_WORKERS)" with its help indented beneath. --help has no row in the table, as
// it takes no value, so it is added by hand at the end.
std::string ConfigHelp() {
    std::string text =
        "Usage: trazzle-exchange [options]\n"
        "       trazzle-exchange [options] admin grant <account> moderator|administrator\n"
        "       trazzle-exchange [options] admin revoke <account> [moderator|administrator]\n"
        "       trazzle-exchange [options] admin list\n"
        "The exchange service: accounts, archives and their records over HTTP.\n"
        "admin gives and takes back the roles of accounts (moderators, administrators) in the\n"
        "database of the same settings, and lists them; roles are given nowhere else.\n"
        "Each option may also be set by the environment variable named after it.\n\n";
    for (const Option& o : kOptions) {
        std::string left = std::string("  ") + o.flag + " (" + o.env + ")";
        text += left + "\n      " + o.help + "\n";
    }
    text += "  --help\n      this text\n";
    return text;
}

} // namespace exchange
