/*
 * Checks the store's settings, builds object addresses, signs requests and picks values out of XML
 * answers. For signing, CanonicalRequest brings a request into one fixed text, Signature hashes it
 * and signs the hash with a key derived from the secret, and both AuthorizationHeader and
 * PresignedQuery build on that. The store repeats the computation on what it receives, so path,
 * query and signed headers must be sent as they were signed. The functions keep no state between
 * calls, and the parsers report bad input through an empty optional.
 */
#include "S3.h"

#include "Text.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>

namespace exchange {

namespace {

bool IsLowerAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool ValidBucket(std::string_view name) {
    // The length is tested first, so front() and back() are never called on an empty name.
    if (name.size() < 3 || name.size() > 63 || !IsLowerAlnum(name.front()) ||
        !IsLowerAlnum(name.back()) || name.find("..") != std::string_view::npos)
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsLowerAlnum(c) || c == '.' || c == '-'; });
}

bool ValidPrefix(std::string_view prefix) {
    if (prefix.size() > 512)
        return false;
    for (char c : prefix) {
        // Bytes above 0x7F are refused whether char is signed or not: they are then either
        // negative, so below ' ', or greater than '~'.
        if (c <= ' ' || c > '~')
            return false;
    }
    size_t start = 0;
    // With <=, an empty segment after a final '/' is seen too, and "a//b" fails at its second
    // segment. An empty prefix also fails here, so the caller tests for it first.
    while (start <= prefix.size()) {
        size_t slash = prefix.find('/', start);
        // Without a further slash the count is npos - start, which substr cuts to the rest of the
        // text.
        std::string_view segment = prefix.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// A header's value as it is signed: blanks around it dropped, runs of blanks as one.
std::string TrimmedValue(std::string_view value) {
    std::string out;
    bool blank = false;
    for (char c : value) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered and is written when another character follows, so
            // trailing blanks vanish. While out is empty it isn't remembered either, which drops
            // the leading ones: "  a \t b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

using Key = std::vector<uint8_t>;

// Returns the raw 32 bytes, not hex, because each result serves as the key of the next step in
// Signature. The init call takes a key of any length, which the secret needs.
Key Hmac(const Key& key, std::string_view data) {
    Key out(crypto_auth_hmacsha256_BYTES);
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data.data()),
                                  data.size());
    crypto_auth_hmacsha256_final(&state, out.data());
    return out;
}

// The first eight characters of amzDate are the day, so "20130524T000000Z" gives a scope that
// starts with "20130524/". The signed text and the credential sent beside it both take the scope
// from here, as they must agree.
std::string Scope(const SigV4Request& request, const S3Credentials& credentials) {
    return request.amzDate.substr(0, 8) + "/" + credentials.region + "/" + credentials.service +
           "/aws4_request";
}

std::string SignedHeaderNames(const SigV4Request& request) {
    std::vector<std::string> names;
    for (const auto& [name, value] : request.headers)
        names.push_back(FoldAscii(name));
    std::sort(names.begin(), names.end());
    // unique drops only neighbours that are equal, hence the sort before it. The names must come
    // in the same order as the header lines of CanonicalRequest, which folds and sorts them the
    // same way.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ";") + name;
    return out;
}

std::string Signature(const SigV4Request& request, const S3Credentials& credentials) {
    // Four lines: the algorithm, the full time, the scope and the hash of the canonical request.
    std::string toSign = "AWS4-HMAC-SHA256\n" + request.amzDate + "\n" +
                         Scope(request, credentials) + "\n" +
                         Sha256Hex(CanonicalRequest(request));
    std::string secret = "AWS4" + credentials.secretKey;
    // The key is derived in the fixed order of day, region, service and "aws4_request", each step
    // keyed with the one before. It therefore holds for one day, region and service only, and a
    // swapped step would give a signature that the store refuses.
    Key key = Hmac(Key(secret.begin(), secret.end()), request.amzDate.substr(0, 8));
    key = Hmac(key, credentials.region);
    key = Hmac(key, credentials.service);
    key = Hmac(key, "aws4_request");
    Key signature = Hmac(key, toSign);
    return HexEncode(signature.data(), signature.size());
}

// Makes one pass and doesn't look again at what it wrote, so "&amp;lt;" becomes "&lt;" and not
// "<". An '&' that begins none of the five entities is copied as it is, which leaves numeric
// references undecoded.
std::string DecodeEntities(std::string_view text) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : kEntities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// The element's text and where it ends, searched from start.
std::optional<std::pair<std::string_view, size_t>> FindElement(std::string_view xml,
                                                               std::string_view name,
                                                               size_t start) {
    // The search is for the exact tag text, so an opening tag with attributes or a self-closed one
    // isn't found. The element ends at the first closing tag of its name, so it must not contain
    // another of the same name.
    std::string open = "<" + std::string(name) + ">";
    std::string close = "</" + std::string(name) + ">";
    size_t begin = xml.find(open, start);
    if (begin == std::string_view::npos)
        return std::nullopt;
    begin += open.size();
    size_t end = xml.find(close, begin);
    if (end == std::string_view::npos)
        return std::nullopt;
    // The text is a view into xml and lives only as long as it; the position lies just after the
    // closing tag, ready to be the next start.
    return std::make_pair(xml.substr(begin, end - begin), end + close.size());
}

bool ReadNumber(std::string_view text, size_t at, size_t digits, int& out) {
    if (at + digits > text.size())
        return false;
    auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + digits, out);
    // from_chars stops at the first character it can't use, so the end is compared as well: "1x"
    // read as two places is refused rather than taken as 1.
    return ec == std::errc() && end == text.data() + at + digits;
}

} // namespace

std::optional<S3Location> ParseS3Location(std::string_view url, std::string& error) {
    constexpr std::string_view kScheme = "s3://";
    if (url.substr(0, kScheme.size()) != kScheme) {
        error = "an object store is named as s3://bucket/prefix, not \"" + std::string(url) + "\"";
        return std::nullopt;
    }
    std::string_view rest = url.substr(kScheme.size());
    size_t slash = rest.find('/');
    S3Location location;
    // Without a slash the whole rest is the bucket and the prefix stays empty.
    location.bucket = std::string(rest.substr(0, slash));
    if (!ValidBucket(location.bucket)) {
        error = "\"" + location.bucket +
                "\" is no bucket name (3 to 63 lower-case letters, digits, dots and hyphens)";
        return std::nullopt;
    }
    if (slash != std::string_view::npos) {
        std::string_view prefix = rest.substr(slash + 1);
        while (!prefix.empty() && prefix.back() == '/')
            prefix.remove_suffix(1);
        if (!prefix.empty() && !ValidPrefix(prefix)) {
            error = "the key prefix \"" + std::string(prefix) +
                    "\" must be printable ASCII without blanks, empty, \".\" or \"..\" parts";
            return std::nullopt;
        }
        location.prefix = std::string(prefix);
    }
    return location;
}

std::optional<S3Endpoint> ParseS3Endpoint(std::string_view url, std::string& error) {
    S3Endpoint endpoint;
    std::string_view rest;
    if (url.substr(0, 7) == "http://") {
        rest = url.substr(7);
    } else if (url.substr(0, 8) == "https://") {
        endpoint.https = true;
        rest = url.substr(8);
    } else {
        error = "the object store's endpoint is http://host[:port] or https://host[:port], not \"" +
                std::string(url) + "\"";
        return std::nullopt;
    }
    // One final '/' is accepted and dropped; a '/' that remains fails the host or the port check
    // below.
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    std::string_view hostPart = rest;
    std::string_view portPart;
    // An IPv6 address contains colons itself, so it comes in brackets and the port is looked for
    // only after the ']'. The host is stored without the brackets; AddressOf puts them back.
    if (!rest.empty() && rest.front() == '[') {
        size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            error = "the endpoint \"" + std::string(url) + "\" has an unclosed '['";
            return std::nullopt;
        }
        hostPart = rest.substr(1, close - 1);
        std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                error = "the endpoint \"" + std::string(url) + "\" has text after its address";
                return std::nullopt;
            }
            portPart = after.substr(1);
        }
    } else if (size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
        hostPart = rest.substr(0, colon);
        portPart = rest.substr(colon + 1);
    }
    // The colon is allowed because a bracketed IPv6 address arrives here without its brackets.
    // Since '/', '?' and '@' aren't in the set, a path, query or user in the host part is refused.
    bool hostOk = !hostPart.empty() && hostPart.size() <= 253 &&
                  std::all_of(hostPart.begin(), hostPart.end(), [](char c) {
                      return IsLowerAlnum(c) || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
                             c == ':';
                  });
    if (!hostOk) {
        error = "the endpoint \"" + std::string(url) + "\" names no host (and takes no path)";
        return std::nullopt;
    }
    endpoint.host = std::string(hostPart);
    endpoint.port = endpoint.https ? 443 : 80;
    if (!portPart.empty() || rest.back() == ':') {
        // Read into a type wider than the port, so 65536 is seen as too large before the cast
        // could wrap it to 0.
        unsigned port = 0;
        auto [end, ec] = std::from_chars(portPart.data(), portPart.data() + portPart.size(), port);
        if (portPart.empty() || ec != std::errc() || end != portPart.data() + portPart.size() ||
            port == 0 || port > 65535) {
            error = "the endpoint \"" + std::string(url) + "\" has no port from 1 to 65535";
            return std::nullopt;
        }
        endpoint.port = static_cast<uint16_t>(port);
    }
    return endpoint;
}

S3Address AddressOf(const S3Endpoint& endpoint, const std::string& bucket, bool pathStyle,
                    std::string_view key) {
    std::string host = endpoint.host.find(':') != std::string::npos ? "[" + endpoint.host + "]"
                                                                    : endpoint.host;
    // The scheme's default port is left out of the host value: https with 443 gives the bare host,
    // https with 9000 gives "host:9000".
    if (endpoint.port != (endpoint.https ? 443 : 80))
        host += ":" + std::to_string(endpoint.port);
    S3Address address;
    if (pathStyle) {
        address.host = host;
        // An empty key gives "/bucket" without a slash at the end, while the virtual-host form
        // below gives "/", as a path can't be empty. Slashes within the key stay and separate its
        // parts.
        address.path = "/" + bucket + (key.empty() ? "" : "/" + UriEncode(key, false));
    } else {
        address.host = bucket + "." + host;
        address.path = "/" + UriEncode(key, false);
    }
    return address;
}

std::string UriEncode(std::string_view text, bool encodeSlash) {
    if (encodeSlash)
        return PercentEncode(text);
    // The text is encoded piece by piece between the slashes, which are put back as they are.
    // Empty pieces survive, so "a//b" keeps both slashes and still names the same key.
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t slash = text.find('/', start);
        out += PercentEncode(text.substr(start, slash - start));
        if (slash == std::string_view::npos)
            return out;
        out += '/';
        start = slash + 1;
    }
}

std::string AmzDate(std::time_t when) {
    std::tm utc = {};
    // Both the day in the scope and the time are UTC; local time would put the signature on
    // another day around midnight.
    gmtime_r(&when, &utc);
    // The text takes 16 characters and the terminator for a year of four digits.
    char text[20];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Empty input has a digest as well, so a request without a body still gets a full payload hash.
std::string Sha256Hex(std::string_view bytes) {
    uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
    return HexEncode(digest, sizeof digest);
}

// Takes the query by value, as it encodes the pairs in place. They must arrive unencoded, or their
// '%' would be encoded a second time.
std::string CanonicalQuery(std::vector<std::pair<std::string, std::string>> query) {
    for (auto& [name, value] : query) {
        name = UriEncode(name, true);
        value = UriEncode(value, true);
    }
    // Sorted after encoding, because SigV4 orders the encoded names, and equal names by their
    // encoded values. A parameter without a value keeps its '=': ("b", "2") and ("a", "") give
    // "a=&b=2".
    std::sort(query.begin(), query.end());
    std::string out;
    for (const auto& [name, value] : query)
        out += (out.empty() ? "" : "&") + name + "=" + value;
    return out;
}

std::string CanonicalRequest(const SigV4Request& request) {
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& [name, value] : request.headers)
        headers.emplace_back(FoldAscii(name), TrimmedValue(value));
    // The sort must be stable: headers of one name are joined below in the order they were given,
    // and a plain sort could swap them.
    std::stable_sort(headers.begin(), headers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string canonicalHeaders;
    for (size_t i = 0; i < headers.size(); ++i) {
        if (i > 0 && headers[i].first == headers[i - 1].first) {
            // Replaces the line break that ended the previous value, so "x-a:1\n" followed by a
            // second x-a of 2 becomes "x-a:1,2\n". The name is thus written once, as in
            // SignedHeaderNames.
            canonicalHeaders.back() = ','; // a header given twice: its values in order
            canonicalHeaders += headers[i].second + "\n";
            continue;
        }
        canonicalHeaders += headers[i].first + ":" + headers[i].second + "\n";
    }
    // Each header line already ends in a line break, so the one added here makes the blank line
    // that SigV4 wants between the headers and their names.
    return request.method + "\n" + request.path + "\n" + CanonicalQuery(request.query) + "\n" +
           canonicalHeaders + "\n" + SignedHeaderNames(request) + "\n" + request.payloadHash;
}

// The scope and the header names go in clear beside the signature, since the store needs them to
// choose the key and rebuild the signed text. A signed header changed after this call breaks the
// signature.
std::string AuthorizationHeader(const SigV4Request& request, const S3Credentials& credentials) {
    return "AWS4-HMAC-SHA256 Credential=" + credentials.accessKey + "/" +
           Scope(request, credentials) + ", SignedHeaders=" + SignedHeaderNames(request) +
           ", Signature=" + Signature(request, credentials);
}

std::string PresignedQuery(const SigV4Request& request, const S3Credentials& credentials,
                           unsigned expiresSeconds) {
    // Works on a copy, so the caller's request keeps its query and payload hash.
    SigV4Request presigned = request;
    presigned.payloadHash = "UNSIGNED-PAYLOAD";
    presigned.query.emplace_back("X-Amz-Algorithm", "AWS4-HMAC-SHA256");
    presigned.query.emplace_back("X-Amz-Credential",
                                 credentials.accessKey + "/" + Scope(request, credentials));
    presigned.query.emplace_back("X-Amz-Date", request.amzDate);
    // Lifetimes out of range are moved to the nearest bound and not refused: 0 becomes 1, and
    // 1000000 becomes 604800.
    presigned.query.emplace_back("X-Amz-Expires",
                                 std::to_string(std::clamp(expiresSeconds, 1u, 604800u)));
    presigned.query.emplace_back("X-Amz-SignedHeaders", SignedHeaderNames(request));
    // Computed once all the other X-Amz parameters are in, since they are signed too. The
    // signature can't cover itself, so it is appended after the sorted query and not added to it.
    std::string signature = Signature(presigned, credentials);
    return CanonicalQuery(presigned.query) + "&X-Amz-Signature=" + signature;
}

std::optional<std::string> XmlElement(std::string_view xml, std::string_view name) {
    auto found = FindElement(xml, name, 0);
    if (!found)
        return std::nullopt;
    // Decoded only after the element is cut out, so an escaped "&lt;" in the text can't be taken
    // for a tag.
    return DecodeEntities(found->first);
}

std::vector<std::string> XmlElements(std::string_view xml, std::string_view parent,
                                     std::string_view name) {
    std::vector<std::string> out;
    size_t at = 0;
    while (auto element = FindElement(xml, parent, at)) {
        // Searches only the parent's own text, so a missing element isn't taken from the next
        // parent. The empty string in its place keeps the results of calls for different names
        // aligned: entry i belongs to parent i in each.
        auto inner = FindElement(element->first, name, 0);
        out.push_back(inner ? DecodeEntities(inner->first) : std::string());
        at = element->second;
    }
    return out;
}

std::optional<std::time_t> ParseIsoTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.fff]Z
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The shortest form, "2026-12-19T10:34:11Z", has 20 characters. The length is tested first,
    // which makes the fixed positions after it valid.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text.back() != 'Z' || !ReadNumber(text, 0, 4, year) ||
        !ReadNumber(text, 5, 2, month) || !ReadNumber(text, 8, 2, day) ||
        !ReadNumber(text, 11, 2, hour) || !ReadNumber(text, 14, 2, minute) ||
        !ReadNumber(text, 17, 2, second))
        return std::nullopt;
    // What stands between the seconds and the final 'Z': ".304" for 24 characters, nothing for 20.
    std::string_view fraction = text.substr(19, text.size() - 20);
    // A fraction needs a dot and at least one digit. It is checked but not used, so the result is
    // cut to the whole second.
    if (!fraction.empty() &&
        (fraction.front() != '.' || fraction.size() < 2 ||
         !std::all_of(fraction.begin() + 1, fraction.end(),
                      [](char c) { return c >= '0' && c <= '9'; })))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm utc = {};
    // tm counts years from 1900 and months from 0, so December 2026 is 126 and 11.
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would apply the server's time zone.
    return timegm(&utc);
}

} // namespace exchange
