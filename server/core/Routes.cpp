/*
 * Compiles route definitions into entries once, in the constructor, and then matches request paths
 * against them segment by segment. The same splitter cuts patterns and paths, so the two line up
 * by position. Match returns a RouteMatch that holds an entry's index, and Body turns that result
 * into the rule for reading the body, so matching comes first and on the same table. Both are
 * const and leave the table as the constructor built it. The logging and query helpers use no
 * table and work on the text alone.
 */
#include "Routes.h"

#include "Encodings.h"

namespace exchange {

namespace {

// The segments of a path that begins with '/': "/v1/files/" is "v1", "files", "".
std::vector<std::string_view> SplitPath(std::string_view path) {
    // The parts are views into path, so the text behind it must outlive them.
    std::vector<std::string_view> parts;
    // Starts after the leading '/', which the callers have checked for. "/" alone gives one empty
    // segment; an empty path would make substr throw.
    size_t start = 1;
    while (true) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            parts.push_back(path.substr(start));
            return parts;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

} // namespace

std::string_view MethodName(Method method) {
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Post:
        return "POST";
    case Method::Put:
        return "PUT";
    case Method::Delete:
        return "DELETE";
    case Method::Other:
        break;
    }
    return "";
}

RouteTable::RouteTable(const std::vector<RouteDefinition>& definitions, const BodyLimits& limits)
    : m_smallLimit(limits.small) {
    for (const RouteDefinition& definition : definitions) {
        Entry entry;
        entry.pattern = std::string(definition.pattern);
        entry.method = definition.method;
        entry.body.kind = definition.body;
        entry.body.signedIn = definition.signedIn;
        // The limit becomes a number here, so matching and Body need no settings later.
        entry.body.limit = definition.limit == BodyLimit::Put       ? limits.put
                           : definition.limit == BodyLimit::Archive ? limits.archive
                                                                    : limits.small;
        // A pattern that doesn't begin with '/' gets no segments and so fits no path. Its entry is
        // still added, which keeps the indexes equal to the positions in definitions.
        if (!definition.pattern.empty() && definition.pattern[0] == '/') {
            for (std::string_view part : SplitPath(definition.pattern)) {
                Segment segment;
                // Only a whole segment is a capture: "{id}" is one, while "{id}.json" is a
                // literal.
                segment.kind = part == "{name}"     ? Segment::Decoded
                               : part == "{digest}" || part == "{id}" ? Segment::Raw
                                                    : Segment::Literal;
                segment.text = std::string(part);
                entry.segments.push_back(std::move(segment));
            }
        }
        m_entries.push_back(std::move(entry));
    }
}

bool RouteTable::Fits(const Entry& entry, const std::vector<std::string_view>& path,
                      RouteMatch& match) {
    // Equal counts make the shared index below valid for both lists. They also set "/v1/files"
    // (two segments) apart from "/v1/files/" (three, the last one empty).
    if (entry.segments.empty() || entry.segments.size() != path.size())
        return false;
    // Every segment is checked before the second loop writes, so match stays untouched when the
    // entry doesn't fit. Literals are compared with the path as sent, without decoding and with
    // case.
    for (size_t i = 0; i < path.size(); ++i) {
        const Segment& segment = entry.segments[i];
        if (segment.kind == Segment::Literal ? path[i] != segment.text : path[i].empty())
            return false;
    }
    for (size_t i = 0; i < path.size(); ++i) {
        const Segment& segment = entry.segments[i];
        if (segment.kind == Segment::Raw) {
            match.name = std::string(path[i]);
        } else if (segment.kind == Segment::Decoded) {
            // A malformed escape doesn't undo the fit: the path still matches, with nameDecoded
            // false and an empty name, so the caller can tell it from an unknown path.
            std::optional<std::string> decoded = PercentDecode(path[i], false);
            match.nameDecoded = decoded.has_value();
            match.name = decoded.value_or(std::string());
        }
    }
    return true;
}

RouteMatch RouteTable::Match(Method method, std::string_view target) const {
    size_t question = target.find('?');
    // Without a '?', question is npos and substr takes the whole target.
    std::string_view path = target.substr(0, question);
    RouteMatch match;
    if (path.empty() || path[0] != '/')
        return match;
    std::vector<std::string_view> parts = SplitPath(path);
    bool pathFound = false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        RouteMatch fitted;
        if (!Fits(m_entries[i], parts, fitted))
            continue;
        // The first entry whose path fits sets the result for a wrong method; a later one may
        // still turn it into Found.
        if (!pathFound) {
            pathFound = true;
            match.kind = RouteMatch::WrongMethod;
            match.name = fitted.name;
            match.nameDecoded = fitted.nameDecoded;
        } else {
            match.allowed += ", ";
        }
        // The loop doesn't stop at the answering entry, because allowed lists the methods of all
        // entries that fit the path. Entries for GET and DELETE on one path give "GET, DELETE"
        // whichever of them was asked for.
        match.allowed += MethodName(m_entries[i].method);
        // The kind leaves WrongMethod at the first entry whose method fits, so a later duplicate
        // can't replace it.
        if (match.kind == RouteMatch::WrongMethod && m_entries[i].method == method) {
            match.kind = RouteMatch::Found;
            match.index = i;
            // Taken again, since the answering entry may capture otherwise than the first that
            // fitted: one may decode the segment where the other keeps it as sent.
            match.name = std::move(fitted.name);
            match.nameDecoded = fitted.nameDecoded;
        }
    }
    if (pathFound && question != std::string_view::npos)
        match.query = std::string(target.substr(question + 1));
    return match;
}

BodyRule RouteTable::Body(const RouteMatch& match) const {
    // The index check covers a match made by a larger table. signedIn keeps its default, false, in
    // this rule.
    if (match.kind != RouteMatch::Found || match.index >= m_entries.size())
        return BodyRule{BodyKind::Text, m_smallLimit};
    return m_entries[match.index].body;
}

// Copies the path unchanged and drops what follows '=' in each parameter:
// "/v1/files?token=abc&n=5" becomes "/v1/files?token&n".
std::string LoggablePath(std::string_view target) {
    size_t question = target.find('?');
    std::string out(target.substr(0, question));
    if (question == std::string_view::npos)
        return out;
    std::string_view query = target.substr(question + 1);
    out.push_back('?');
    bool first = true;
    while (true) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        std::string_view key = pair.substr(0, pair.find('='));
        // Pairs without a name, as in "a=1&&=2", are left out together with their '&', so this
        // gives "?a".
        if (!key.empty()) {
            if (!first)
                out.push_back('&');
            out.append(key);
            first = false;
        }
        if (amp == std::string_view::npos)
            break;
        query = query.substr(amp + 1);
    }
    return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            // The pair is cut at '&' and at its first '=' before decoding, so an escaped "%26" or
            // "%3D" stays part of the name or value. "a=b=c" gives "a" and "b=c"; "a" alone gives
            // an empty value. Order and repeated names are kept.
            auto key = PercentDecode(pair.substr(0, eq), true);
            auto value = PercentDecode(
                eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
            if (!key || !value)
                return std::nullopt;
            out.emplace_back(std::move(*key), std::move(*value));
        }
        if (amp == std::string_view::npos)
            break;
        query = query.substr(amp + 1);
    }
    return out;
}

} // namespace exchange
