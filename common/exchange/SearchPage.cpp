/*
 * Turns the text values of a record into a checked search query, and picks one page of matching
 * items out of a list already ordered by key. ReadSearchQuery gathers the values into a local
 * query and hands it over only when each of them has passed. SearchPageOf walks the list with such
 * a query and reports a cursor, which a caller gives back as query.after to get the following
 * page. Nothing is kept between calls.
 */
#include "SearchPage.h"

#include "MetaDataKeys.h"

#include <cstring>

namespace exchange {

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text of key in record, without its terminator; false when it is longer than cap.
bool ReadText(const MetaDataRecord& record, const char* key, size_t cap, std::string& text) {
    const MetaDataEntry* entry = record.Find(key);
    if (entry == nullptr) {
        text.clear();
        return true;
    }
    const char* value = entry->Text();
    // Bounded by the entry's size, so a value without a terminator is not read past its end.
    size_t length = strnlen(value, entry->Size());
    if (length > cap)
        return false;
    text.assign(value, length);
    return true;
}

} // namespace

bool ReadSearchQuery(const MetaDataRecord& record, SearchQuery& query) {
    SearchQuery read;
    std::string limit, sort, order;
    // Three characters hold the largest limit, 200, and keep the sum below from overflowing: it
    // reaches 999 at most.
    if (!ReadText(record, kDataTypeKey, kMaxSearchTextLength, read.dataType) ||
        !ReadText(record, kSearchTextKey, kMaxSearchTextLength, read.text) ||
        !ReadText(record, kSearchAfterKey, kMaxSearchCursorLength, read.after) ||
        !ReadText(record, kSearchLimitKey, 3, limit) ||
        !ReadText(record, kSearchSortKey, 16, sort) || !ReadText(record, kSearchOrderKey, 4, order))
        return false;
    if (!sort.empty()) {
        bool known = false;
        for (const char* name : kSearchSorts)
            known = known || sort == name;
        if (!known)
            return false;
        read.sort = sort;
    }
    if (!order.empty() && order != "asc" && order != "desc")
        return false;
    read.descending = order == "desc";
    // A limit that is present but empty leaves number at 0 and is refused; only an absent one
    // keeps the default.
    if (record.Find(kSearchLimitKey) != nullptr) {
        size_t number = 0;
        for (char c : limit) {
            if (c < '0' || c > '9')
                return false;
            number = number * 10 + static_cast<size_t>(c - '0');
        }
        if (number < 1 || number > kMaxSearchLimit)
            return false;
        read.limit = number;
    }
    query = std::move(read);
    return true;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size())
        return false;
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < part.size() && LowerAscii(text[at + i]) == LowerAscii(part[i]))
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

std::vector<size_t> SearchPageOf(const std::vector<SearchItem>& ordered, const SearchQuery& query,
                                 std::string& next) {
    std::vector<size_t> page;
    next.clear();
    for (size_t i = 0; i < ordered.size(); ++i) {
        const SearchItem& item = ordered[i];
        // Compared by order, not looked up, so a cursor still works when its own item has left the
        // list.
        if (!query.after.empty() && item.key <= query.after)
            continue;
        if (!ContainsIgnoringCase(item.name, query.text) &&
            !ContainsIgnoringCase(item.author, query.text) &&
            !ContainsIgnoringCase(item.description, query.text) &&
            !ContainsIgnoringCase(item.uploader, query.text))
            continue;
        // Tested only once a further match is found, so a page that is exactly full but last
        // leaves next empty. With limit 2 and matches at 0, 3 and 5, reaching 5 sets next to the
        // key of item 3. The limit must be at least 1, or page.back() has nothing to return.
        if (page.size() == query.limit) {
            next = ordered[page.back()].key;
            break;
        }
        page.push_back(i);
    }
    return page;
}

} // namespace exchange
