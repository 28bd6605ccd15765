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

// The orders of a list; ties are broken by the folded name, ascending.
enum class ListSort { Name, Downloads, Rating, Created, Updated };

struct ListQuery {
    std::string kind; // empty: any
    std::string text; // empty: any
    size_t limit = kDefaultListLimit;
    ListSort sort = ListSort::Name;
    bool descending = false;
    std::optional<std::string> after; // the folded name the page starts after
    // With after, in any order but by name: the order's key of the file the page starts after,
    // as the text of a number (an integer for all but the rating's score).
    std::string afterKey;
};

// A page's limit as a query gives it: a number from 1 to max, else nullopt.
std::optional<size_t> ParseLimit(std::string_view value, size_t max);
// "name", "downloads", "rating", "created", "updated".
std::string_view SortName(ListSort sort);

// The list query, or nullopt with error set to a sentence for a person.
std::optional<ListQuery> ParseListQuery(std::string_view query, std::string& error);

// The cursor of the page after the file of folded name whose key in the query's order is key
// (ignored for the name order). A cursor names its order, so that it is refused in another.
std::string PageCursor(const ListQuery& query, std::string_view key, std::string_view foldedName);

// A cursor of the name order, ascending: the folded name of the last file of a page.
std::string EncodeCursor(std::string_view foldedName);
std::optional<std::string> DecodeCursor(std::string_view cursor);

} // namespace exchange
