// The query of a file list (GET /v1/files) and the cursors its pages give. Free of sockets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace exchange {

constexpr size_t kDefaultListLimit = 50;
constexpr size_t kMaxListLimit = 200;
constexpr size_t kMaxSearchBytes = 256;

struct ListQuery {
    std::string kind; // empty: any
    std::string text; // empty: any
    size_t limit = kDefaultListLimit;
    std::optional<std::string> after; // the folded name the page starts after
};

// A page's limit as a query gives it: a number from 1 to max, else nullopt.
std::optional<size_t> ParseLimit(std::string_view value, size_t max);

// The list query, or nullopt with error set to a sentence for a person.
std::optional<ListQuery> ParseListQuery(std::string_view query, std::string& error);

// A cursor names the folded name of the last file of a page.
std::string EncodeCursor(std::string_view foldedName);
std::optional<std::string> DecodeCursor(std::string_view cursor);

} // namespace exchange
