// A search through the exchange's files one page at a time (FO_Search): the query a caller puts
// in a record, and for the exchange folder the page that a query picks out of the files ordered
// by name. An exchange service answers the same query itself. Free of windows.h.
#pragma once

#include "MetaDataRecord.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// The query record's keys. Each is optional:
//   "FileDataType"  only files of this data type (ignoring case; absent or empty: every kind)
//   "SearchText"    only files whose name, author, description or uploader holds this text,
//                   ignoring the case of ASCII letters (plain text, no pattern; absent or empty:
//                   every file)
//   "SearchAfter"   the page after this cursor (absent or empty: the first page)
//   "SearchLimit"   files per page, 1 to kMaxSearchLimit in decimal (absent: kDefaultSearchLimit)
//   "SearchSort"    the order, one of kSearchSorts (absent or empty: "name"); only an exchange
//                   service serves another than "name"
//   "SearchOrder"   "asc" or "desc" (absent or empty: "asc")
// FO_Search sets "SearchNext" in the query: the cursor of the following page, empty after the
// last one. For the first page of an exchange service it also sets "SearchTotal", the number of
// files of that kind holding that text in decimal, and "SearchTotalIsEstimate", "1" when that
// number is the service's estimate and "0" when it is exact; otherwise it removes both.
constexpr char kSearchTextKey[] = "SearchText";
constexpr char kSearchAfterKey[] = "SearchAfter";
constexpr char kSearchLimitKey[] = "SearchLimit";
constexpr char kSearchSortKey[] = "SearchSort";
constexpr char kSearchOrderKey[] = "SearchOrder";
constexpr char kSearchNextKey[] = "SearchNext";
constexpr char kSearchTotalKey[] = "SearchTotal";
constexpr char kSearchTotalIsEstimateKey[] = "SearchTotalIsEstimate";
// The orders a search may ask for, as the exchange service names them.
inline constexpr const char* kSearchSorts[] = {"name", "downloads", "rating", "created",
                                               "updated"};
constexpr size_t kDefaultSearchLimit = 50;
constexpr size_t kMaxSearchLimit = 200;
// Longest search text and cursor taken.
constexpr size_t kMaxSearchTextLength = 200;
constexpr size_t kMaxSearchCursorLength = 1024;

struct SearchQuery {
    std::string dataType;
    std::string text;
    std::string after;
    size_t limit = kDefaultSearchLimit;
    std::string sort = "name";
    bool descending = false;
    // Whether this is the exchange's own order, the one an exchange folder serves.
    bool ByName() const { return sort == "name" && !descending; }
};

// Reads the query out of record. False (query unchanged) when a value is too long, the limit is
// not a number from 1 to kMaxSearchLimit, the sort not one of kSearchSorts or the order neither
// "asc" nor "desc".
bool ReadSearchQuery(const MetaDataRecord& record, SearchQuery& query);

// Whether text holds part, ignoring the case of ASCII letters; an empty part is in every text.
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

// One file of a list ordered by key (bytes, ascending, each key once).
struct SearchItem {
    std::string key;
    std::string_view name;
    std::string_view author;
    std::string_view description;
    std::string_view uploader; // the account that sent the file
};

// The indexes into ordered of the page that query picks: up to query.limit items whose key comes
// after query.after (every item for an empty one) and whose name, author, description or uploader
// holds query.text (the data type is the caller's to filter). next receives the key of the page's last
// item when another matching item follows it, else an empty text.
std::vector<size_t> SearchPageOf(const std::vector<SearchItem>& ordered, const SearchQuery& query,
                                 std::string& next);

} // namespace exchange
