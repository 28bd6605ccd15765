// The pure parts of talking to an S3-compatible object store: the store's address in the settings
// (s3://bucket/prefix and the endpoint's URL), where an object lives (path-style or virtual-host
// addressing), AWS Signature Version 4 for a request's Authorization header and for a presigned
// URL, and the few elements of the store's XML answers the exchange reads. Free of sockets.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace exchange {

// s3://bucket/prefix: the bucket and the key prefix (no leading or trailing '/', may be empty).
struct S3Location {
    std::string bucket;
    std::string prefix;
};

// nullopt with error set when url is not s3://bucket[/prefix] with a valid bucket name (3 to 63
// lower-case letters, digits, dots and hyphens, starting and ending with a letter or digit) and a
// prefix of at most 512 printable ASCII characters without "//", "." or ".." segments.
std::optional<S3Location> ParseS3Location(std::string_view url, std::string& error);

// http[s]://host[:port] with no path, query or user.
struct S3Endpoint {
    bool https = false;
    std::string host; // a name, an IPv4 address, or an IPv6 address without brackets
    uint16_t port = 0;
};

std::optional<S3Endpoint> ParseS3Endpoint(std::string_view url, std::string& error);

// Where an object is asked for: the Host header's value and the path, URI-encoded.
struct S3Address {
    std::string host;
    std::string path;
};

// Path-style: host[:port], /bucket/key. Virtual-host: bucket.host[:port], /key. An empty key
// addresses the bucket itself.
S3Address AddressOf(const S3Endpoint& endpoint, const std::string& bucket, bool pathStyle,
                    std::string_view key);

// RFC 3986 unreserved characters as they are, every other byte as %XX (upper case); '/' kept
// unless encodeSlash.
std::string UriEncode(std::string_view text, bool encodeSlash);

struct S3Credentials {
    std::string accessKey;
    std::string secretKey;
    std::string region;
    std::string service = "s3";
};

// A request as it is signed. headers hold every header that is signed (host among them), names
// in any case; query holds the parameters not yet encoded.
struct SigV4Request {
    std::string method;
    std::string path; // already URI-encoded, as sent
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string payloadHash; // hex SHA-256 of the body, or "UNSIGNED-PAYLOAD"
    std::string amzDate;     // YYYYMMDDTHHMMSSZ
};

// "20130524T000000Z" for a time.
std::string AmzDate(std::time_t when);

// The hex SHA-256 of bytes.
std::string Sha256Hex(std::string_view bytes);

// A query as SigV4 signs it and as it is sent: names and values URI-encoded, sorted, "&"-joined.
std::string CanonicalQuery(std::vector<std::pair<std::string, std::string>> query);

// The canonical request of SigV4 (for tests and logs of a refused signature).
std::string CanonicalRequest(const SigV4Request& request);

// The value of the Authorization header.
std::string AuthorizationHeader(const SigV4Request& request, const S3Credentials& credentials);

// The query of a presigned URL that lets anyone send this request for expiresSeconds (1 to
// 604800) from amzDate: request.query with the X-Amz-* parameters added, encoded and in order.
// request.headers must hold host; payloadHash is not used (UNSIGNED-PAYLOAD).
std::string PresignedQuery(const SigV4Request& request, const S3Credentials& credentials,
                           unsigned expiresSeconds);

// The text of the first <name>...</name> element in xml, entities (&amp; &lt; &gt; &quot;
// &apos;) decoded; nullopt when there is none.
std::optional<std::string> XmlElement(std::string_view xml, std::string_view name);

// The texts of every <name>...</name> element within each <parent>...</parent>, in order; an
// element a parent lacks gives "".
std::vector<std::string> XmlElements(std::string_view xml, std::string_view parent,
                                     std::string_view name);

// An ISO 8601 UTC time as the store writes it ("2026-12-19T10:34:11.304Z"); nullopt otherwise.
std::optional<std::time_t> ParseIsoTime(std::string_view text);

} // namespace exchange
