// One page of an answer's list: the items of up to limit + 1 rows read (one more tells that a next
// page follows) made JSON, ended at limit items or at maxBytes of them, whichever comes first, and
// the cursor the rest follows at (null after the last page). The first item is always taken.
// Free of sockets.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace exchange {

struct Page {
    nlohmann::json items = nlohmann::json::array();
    nlohmann::json next; // null, or the cursor of the next page
};

// item(row) is the row's JSON; cursor(row) the cursor of the page that follows the row.
template <class Row, class Item, class Cursor>
Page TakePage(const std::vector<Row>& rows, size_t limit, uint64_t maxBytes, Item item,
              Cursor cursor) {
    Page page;
    uint64_t bytes = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == limit) {
            page.next = cursor(rows[i - 1]);
            break;
        }
        nlohmann::json object = item(rows[i]);
        bytes += object.dump().size() + 1;
        if (i > 0 && bytes > maxBytes) {
            page.next = cursor(rows[i - 1]);
            break;
        }
        page.items.push_back(std::move(object));
    }
    return page;
}

} // namespace exchange
