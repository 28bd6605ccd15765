#include "Routes.h"

#include "Encodings.h"

#include <charconv>

namespace exchange {

namespace {

struct Segments {
    std::vector<std::string_view> parts;
    bool trailingSlash = false;
};

Segments SplitPath(std::string_view path) {
    Segments s;
    size_t start = 1; // path begins with '/'
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            s.parts.push_back(path.substr(start));
            break;
        }
        s.parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return s;
}

Route Found(Endpoint endpoint, Method method, std::initializer_list<Method> accepted,
            const char* allowed) {
    Route r;
    r.endpoint = endpoint;
    for (Method m : accepted) {
        if (m == method)
            r.methodAllowed = true;
    }
    r.allowed = allowed;
    return r;
}

} // namespace

Route MatchRoute(Method method, std::string_view target) {
    size_t question = target.find('?');
    std::string_view path = target.substr(0, question);
    std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    Route none;
    if (path.size() < 4 || path.substr(0, 4) != "/v1/")
        return none;
    std::vector<std::string_view> parts = SplitPath(path).parts;
    parts.erase(parts.begin()); // "v1"
    using M = Method;
    Route r;
    if (parts.size() == 1 && parts[0] == "accounts") {
        r = Found(Endpoint::Accounts, method, {M::Post}, "POST");
    } else if (parts.size() == 1 && parts[0] == "sessions") {
        r = Found(Endpoint::Sessions, method, {M::Post}, "POST");
    } else if (parts.size() == 2 && parts[0] == "sessions" && parts[1] == "current") {
        r = Found(Endpoint::CurrentSession, method, {M::Delete}, "DELETE");
    } else if (parts.size() == 1 && parts[0] == "blobs") {
        r = Found(Endpoint::Blobs, method, {M::Post}, "POST");
    } else if (parts.size() == 2 && parts[0] == "blobs" && !parts[1].empty()) {
        r = Found(Endpoint::Blob, method, {M::Get}, "GET");
        r.name = std::string(parts[1]);
    } else if (parts.size() == 1 && parts[0] == "files") {
        r = Found(Endpoint::Files, method, {M::Get}, "GET");
    } else if ((parts.size() == 2 || parts.size() == 3) && parts[0] == "files" &&
               !parts[1].empty()) {
        if (parts.size() == 2)
            r = Found(Endpoint::File, method, {M::Get, M::Put}, "GET, PUT");
        else if (parts[2] == "versions")
            r = Found(Endpoint::FileVersions, method, {M::Get}, "GET");
        else if (parts[2] == "archive")
            r = Found(Endpoint::FileArchive, method, {M::Get}, "GET");
        else
            return none;
        std::optional<std::string> decoded = PercentDecode(parts[1], false);
        r.nameDecoded = decoded.has_value();
        r.name = decoded.value_or(std::string());
    } else if (parts.size() == 1 && parts[0] == "health") {
        r = Found(Endpoint::Health, method, {M::Get}, "GET");
    } else {
        return none;
    }
    r.query = std::string(query);
    return r;
}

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

std::optional<ListQuery> ParseListQuery(std::string_view query, std::string& error) {
    auto pairs = ParseQuery(query);
    if (!pairs) {
        error = "The query holds a malformed escape.";
        return std::nullopt;
    }
    ListQuery list;
    for (const auto& [key, value] : *pairs) {
        if (key == "kind") {
            list.kind = value;
        } else if (key == "q") {
            list.text = value;
        } else if (key == "limit") {
            size_t limit = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), limit);
            if (ec != std::errc() || end != value.data() + value.size() || limit < 1 ||
                limit > kMaxListLimit) {
                error = "The limit must be a number from 1 to 200.";
                return std::nullopt;
            }
            list.limit = limit;
        } else if (key == "after") {
            list.after = DecodeCursor(value);
            if (!list.after) {
                error = "The cursor is not one this exchange gave.";
                return std::nullopt;
            }
        }
    }
    if (!IsValidUtf8(list.kind) || !IsValidUtf8(list.text) || list.text.size() > kMaxSearchBytes ||
        list.kind.size() > kMaxSearchBytes || list.text.find('\0') != std::string::npos ||
        list.kind.find('\0') != std::string::npos) {
        error = "The kind and the search text must be UTF-8 texts of at most 256 bytes.";
        return std::nullopt;
    }
    return list;
}

std::string EncodeCursor(std::string_view foldedName) {
    return Base64UrlEncode(foldedName);
}

std::optional<std::string> DecodeCursor(std::string_view cursor) {
    if (cursor.empty() || cursor.size() > 256)
        return std::nullopt;
    auto bytes = Base64UrlDecode(cursor);
    if (!bytes || bytes->empty() || !IsValidUtf8(*bytes) || bytes->find('\0') != std::string::npos)
        return std::nullopt;
    return bytes;
}

} // namespace exchange
