#include "ListQuery.h"

#include "Routes.h"
#include "Encodings.h"

#include <charconv>

namespace exchange {

std::optional<size_t> ParseLimit(std::string_view value, size_t max) {
    size_t limit = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), limit);
    if (ec != std::errc() || end != value.data() + value.size() || limit < 1 || limit > max)
        return std::nullopt;
    return limit;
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
            std::optional<size_t> limit = ParseLimit(value, kMaxListLimit);
            if (!limit) {
                error = "The limit must be a number from 1 to 200.";
                return std::nullopt;
            }
            list.limit = *limit;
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
