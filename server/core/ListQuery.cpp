/*
 * Reads the query of a file list into a ListQuery, and makes and checks the cursors that lead from
 * one page to the next. ParseListQuery goes through all the pairs before it reads the cursor,
 * because a cursor is accepted only for the sort and direction the query ends up with. PageCursor
 * writes the two forms ReadCursor takes: the bare folded name for the ascending name order, and
 * four zero-separated fields for the others. Both travel as URL-safe base64.
 */
#include "ListQuery.h"

#include "Routes.h"
#include "Encodings.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace exchange {

// max itself is allowed. Empty text, a sign, blanks, trailing characters and overflow are all
// refused, the last through ec.
std::optional<size_t> ParseLimit(std::string_view value, size_t max) {
    size_t limit = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), limit);
    if (ec != std::errc() || end != value.data() + value.size() || limit < 1 || limit > max)
        return std::nullopt;
    return limit;
}

namespace {

// Bounds the encoded text, so at most 512 / 4 * 3 = 384 bytes are decoded.
constexpr size_t kMaxCursorBytes = 512;
constexpr size_t kMaxKeyBytes = 32;

// Read in both directions: by name for the sort parameter, by order in SortName. Cursors carry
// these names too, so renaming one invalidates the cursors already handed out for that order.
const struct {
    ListSort sort;
    std::string_view name;
} kSorts[] = {{ListSort::Name, "name"},
              {ListSort::Downloads, "downloads"},
              {ListSort::Rating, "rating"},
              {ListSort::Created, "created"},
              {ListSort::Updated, "updated"}};

std::string_view OrderName(bool descending) {
    return descending ? "desc" : "asc";
}

// Whether text is a key of the order: an integer, or for the rating a finite number.
bool IsKey(ListSort sort, std::string_view text) {
    if (text.empty() || text.size() > kMaxKeyBytes)
        return false;
    const char* end = text.data() + text.size();
    if (sort == ListSort::Rating) {
        double value = 0;
        auto [stop, ec] = std::from_chars(text.data(), end, value);
        // from_chars also reads inf and nan as numbers, so isfinite is needed to refuse them.
        return ec == std::errc() && stop == end && std::isfinite(value);
    }
    int64_t value = 0;
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && stop == end;
}

// U+0000 is valid UTF-8, so the zero needs its own test: it separates the fields of a cursor.
bool IsFoldedName(std::string_view name) {
    return !name.empty() && IsValidUtf8(name) && name.find('\0') == std::string_view::npos;
}

// The fields of a cursor of any order but the name's ascending one: zero-separated, which no
// folded name holds, so that the two kinds never mix.
std::vector<std::string_view> Fields(std::string_view bytes) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Splits off at most four pieces and leaves the rest whole. Three zeros thus give the four
    // fields wanted, while four or more give five, which the caller refuses.
    for (size_t zero; fields.size() < 4 && (zero = bytes.find('\0', start)) != bytes.npos;
         start = zero + 1)
        fields.push_back(bytes.substr(start, zero - start));
    fields.push_back(bytes.substr(start));
    return fields;
}

// Reads the after= cursor into the query, whose order is known; false when it is not a cursor
// of that order.
bool ReadCursor(std::string_view cursor, ListQuery& list) {
    if (cursor.empty() || cursor.size() > kMaxCursorBytes)
        return false;
    std::optional<std::string> bytes = Base64UrlDecode(cursor);
    if (!bytes)
        return false;
    // Without a zero the bytes are a bare folded name, which fits the ascending name order alone.
    if (bytes->find('\0') == std::string::npos) {
        if (list.sort != ListSort::Name || list.descending || !IsFoldedName(*bytes))
            return false;
        list.after = std::move(*bytes);
        return true;
    }
    std::vector<std::string_view> fields = Fields(*bytes);
    // The cursor's own order must be the query's: one made for downloads descending is refused
    // with sort=rating, where its key would mean nothing.
    if (fields.size() != 4 || fields[0] != SortName(list.sort) ||
        fields[1] != OrderName(list.descending) || !IsFoldedName(fields[3]))
        return false;
    // In the descending name order the folded name is itself the key, so the third field must be
    // empty; the other orders need a number there.
    if (list.sort == ListSort::Name ? !fields[2].empty() : !IsKey(list.sort, fields[2]))
        return false;
    // The fields are views into bytes, which ends with this call, so the query gets copies.
    list.afterKey = fields[2];
    list.after = std::string(fields[3]);
    return true;
}

} // namespace

std::string_view SortName(ListSort sort) {
    for (const auto& entry : kSorts) {
        if (entry.sort == sort)
            return entry.name;
    }
    return "name";
}

std::optional<ListQuery> ParseListQuery(std::string_view query, std::string& error) {
    auto pairs = ParseQuery(query);
    if (!pairs) {
        error = "The query holds a malformed escape.";
        return std::nullopt;
    }
    ListQuery list;
    std::optional<std::string> cursor;
    // Unknown keys are passed over. A repeated key keeps its last value, but a bad limit, sort or
    // order fails at once even if a good one follows.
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
        } else if (key == "sort") {
            bool known = false;
            for (const auto& entry : kSorts) {
                if (value == entry.name) {
                    list.sort = entry.sort;
                    known = true;
                }
            }
            if (!known) {
                error = "The sort must be one of name, downloads, rating, created and updated.";
                return std::nullopt;
            }
        } else if (key == "order") {
            if (value != "asc" && value != "desc") {
                error = "The order must be asc or desc.";
                return std::nullopt;
            }
            list.descending = value == "desc";
        } else if (key == "after") {
            cursor = value;
        }
    }
    if (cursor && !ReadCursor(*cursor, list)) {
        error = "The cursor is not one this exchange gave for this order.";
        return std::nullopt;
    }
    // Sizes are in bytes after unescaping, so a text outside ASCII may hold fewer than 256
    // characters. ListTotals relies on the refusal of zeros, as it joins kind and text with one.
    if (!IsValidUtf8(list.kind) || !IsValidUtf8(list.text) || list.text.size() > kMaxSearchBytes ||
        list.kind.size() > kMaxSearchBytes || list.text.find('\0') != std::string::npos ||
        list.kind.find('\0') != std::string::npos) {
        error = "The kind and the search text must be UTF-8 texts of at most 256 bytes.";
        return std::nullopt;
    }
    return list;
}

// For downloads descending, key 42 and name foo, the bytes before base64 are downloads, desc, 42
// and foo with a zero between neighbours. For the name order descending the key's field is left
// empty but keeps its separators, so that there are still four fields.
std::string PageCursor(const ListQuery& query, std::string_view key, std::string_view foldedName) {
    if (query.sort == ListSort::Name && !query.descending)
        return EncodeCursor(foldedName);
    std::string bytes(SortName(query.sort));
    bytes += '\0';
    bytes += OrderName(query.descending);
    bytes += '\0';
    if (query.sort != ListSort::Name)
        bytes += key;
    bytes += '\0';
    bytes += foldedName;
    return Base64UrlEncode(bytes);
}

std::string EncodeCursor(std::string_view foldedName) {
    return Base64UrlEncode(foldedName);
}

// Takes the bare-name form only: the zeros in a cursor with fields make IsFoldedName refuse it.
// Its bound of 256 characters, 192 bytes decoded, is tighter than ReadCursor's.
std::optional<std::string> DecodeCursor(std::string_view cursor) {
    if (cursor.empty() || cursor.size() > 256)
        return std::nullopt;
    auto bytes = Base64UrlDecode(cursor);
    if (!bytes || !IsFoldedName(*bytes))
        return std::nullopt;
    return bytes;
}

} // namespace exchange
