// The list of the mod browser, free of windows.h: the rows shown for the exchange's files, their
// order when a column header is clicked, the marks of what this machine installed, and the
// status line's count.
#pragma once

#include "InstalledFiles.h"
#include "ListColumns.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvdl {

// One file of the exchange as the browser shows it.
struct BrowseRow {
    std::string name;   // the archive's name on the exchange, as it gives it
    std::string digest; // of its archive, "sha256:<hex>"; empty when the exchange gives none
    std::string preview; // the path of its preview picture on the exchange; empty when none
    std::string thumbnail; // the path of its thumbnail on the exchange; empty when none
    uint64_t size = 0;  // of its archive, in bytes
    InstallMark mark = InstallMark::None;
    std::string cells[kListColumnCount]; // the texts of the columns
};

// The rows in the exchange's own order (by name) can be shown a page at a time; any other order
// needs every matching file first.
bool NeedsEveryFile(size_t column, bool ascending);

// Sorts rows by column (an index into kListColumns), ascending or not. Names compare by their
// bytes with ASCII letters folded to lower case (the exchange's order), sizes as numbers, marks
// in the order none, installed, update available, other columns as texts ignoring the case of
// ASCII letters; rows that compare equal keep their names' order.
void SortRows(std::vector<BrowseRow>& rows, size_t column, bool ascending);

// The orders of the sort box, as the exchange service names them; the first is the exchange's
// own (by name), the only one an exchange folder serves.
struct ListOrder {
    const char* label;
    const char* sort;
    bool descending;
};
inline constexpr ListOrder kListOrders[] = {
    {"Name", "name", false},          {"Most downloaded", "downloads", true},
    {"Best rated", "rating", true},   {"Newest", "created", true},
    {"Recently updated", "updated", true},
};

// number with a comma between each group of three digits: "1,234".
std::string Grouped(uint64_t number);

// The status line's count from the exchange's own total of the files that match: "No file
// matches", "1 file", "1,234 files"; an estimate "about 120,000 files".
std::string TotalText(uint64_t count, bool estimate);

// The status line's count: "No file matches", "1 file matches", "1,234 files match"; while more
// pages may follow (complete false) "At least 1,234 files match".
std::string MatchCountText(size_t count, bool complete);

// A file's name as the Name column shows it: without its ".ozf" ending (any letter case), when
// something is left before it.
std::string ShownName(std::string_view name);

// The rows shown for what installed remembers when the exchange cannot be listed: each file's
// name (shown as ShownName gives it), its digest and the mark "installed", in the order of names.
std::vector<BrowseRow> InstalledRows(const InstalledFiles& installed);

// Sets the mark and the "Installed" column's text of row from what installed remembers, an
// update that ignored remembers (under the file's name, with its digest) not counting.
void MarkRow(BrowseRow& row, const InstalledFiles& installed, const InstalledFiles& ignored);

// The files the installed filter lets through, in the order of its entries.
enum class ShownFiles {
    All,       // every file
    Installed, // what this machine installed, with or without an update
    Updates,   // what this machine installed and the exchange holds another version of
};
// The filter's entries, in the order of ShownFiles.
inline constexpr const char* kShownFilesLabels[] = {"All files", "Installed", "Updates"};

// Whether a file marked mark is shown under shown.
bool IsShown(InstallMark mark, ShownFiles shown);

// Drops the rows that shown does not let through, keeping the order of the others.
void KeepShown(std::vector<BrowseRow>& rows, ShownFiles shown);

// Drops the rows whose name does not hold text (ignoring the case of ASCII letters), as the
// exchange's search would for what the browser knows of a file without the exchange: its name.
void KeepNamesHolding(std::vector<BrowseRow>& rows, std::string_view text);

} // namespace orvdl
