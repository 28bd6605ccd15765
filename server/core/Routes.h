// A route table: path patterns with the method each takes and how its body is read and bounded,
// matched against a request's method and target. The table's entries are data that the service
// gives; from them follow which entry answers, the Allow header of a 405 and the body's limit
// before the body is read. Also the target as it may be logged and the split of a query. Free of
// sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace exchange {

enum class Method { Get, Post, Put, Delete, Other };

// "GET", "POST", "PUT", "DELETE"; "" for Other.
std::string_view MethodName(Method method);

// How a body is read: into memory as a text (JSON), or into a temporary file (an archive).
enum class BodyKind { Text, File };

// Which bound a body has. Small is fixed; the others are settings.
enum class BodyLimit { Small, Put, Archive };

constexpr uint64_t kSmallBodyLimit = 64 * 1024;

struct BodyLimits {
    uint64_t small = kSmallBodyLimit;
    uint64_t put = 0;     // the largest PUT of a file's record (a setting)
    uint64_t archive = 0; // the largest archive (a setting)
};

// One method at one path pattern. A pattern is '/' and segments joined by '/'; a segment is a
// literal or a capture of one non-empty segment: {name} is percent-decoded, {digest} and {id} are
// kept as sent. A pattern holds at most one capture.
struct RouteDefinition {
    std::string_view pattern;
    Method method = Method::Other;
    BodyKind body = BodyKind::Text;
    BodyLimit limit = BodyLimit::Small;
    // Whether the entry answers only a signed-in account: its token is then checked as soon as
    // the header is in, and a body is read only for a request whose token holds.
    bool signedIn = false;
};

struct RouteMatch {
    enum Kind {
        NotFound,    // no pattern matches the path: 404
        WrongMethod, // a pattern matches, but with other methods: 405
        Found,
    } kind = NotFound;
    size_t index = 0;        // the entry, when Found
    std::string allowed;     // the methods of the path's entries, for the Allow header
    std::string name;        // the captured segment; empty when nameDecoded is false
    bool nameDecoded = true; // false when a {name} segment held a malformed escape
    std::string query;       // the raw text after '?', when the path matched
};

// How a request's body is to be read.
struct BodyRule {
    BodyKind kind = BodyKind::Text;
    uint64_t limit = kSmallBodyLimit;
    bool signedIn = false; // read only once the request's token is known to hold
};

class RouteTable {
public:
    // Entries are matched in their order; the first whose pattern and method fit answers.
    RouteTable(const std::vector<RouteDefinition>& definitions, const BodyLimits& limits);

    RouteMatch Match(Method method, std::string_view target) const;

    // The body's rule of the matched entry; a request that no entry takes (a 404 or a 405) still
    // has its body read as a small text.
    BodyRule Body(const RouteMatch& match) const;

    size_t Size() const { return m_entries.size(); }
    // The pattern and method of entry index (< Size()).
    const std::string& Pattern(size_t index) const { return m_entries[index].pattern; }
    Method MethodOf(size_t index) const { return m_entries[index].method; }

private:
    struct Segment {
        enum Kind { Literal, Decoded, Raw } kind = Literal;
        std::string text; // the literal
    };
    struct Entry {
        std::string pattern;
        std::vector<Segment> segments;
        Method method;
        BodyRule body;
    };

    // Whether the path's segments fit the entry; the capture into match when they do.
    static bool Fits(const Entry& entry, const std::vector<std::string_view>& path,
                     RouteMatch& match);

    std::vector<Entry> m_entries;
    uint64_t m_smallLimit;
};

// The target as it may be logged: its path, and of the query only the parameter names.
std::string LoggablePath(std::string_view target);

// Splits a query into decoded name and value pairs. nullopt on a malformed escape.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view query);

} // namespace exchange
