/*
 * Orders, filters and marks the rows of the list and words its counts. Sorting goes through one
 * comparison that picks its key by column and turns to the name when the keys are equal. A row's
 * mark and the text that shows it are written together, by MarkRow or InstalledRows, while the
 * filter and the sort by mark read the mark alone, so rows must be marked before either runs.
 * Nothing is kept between calls.
 */
#include "Browse.h"

#include "SearchPage.h"

#include <algorithm>
#include <cstdio>

namespace orvdl {

namespace {

// Bytes outside A to Z come back as they are, whatever the locale.
char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// <0, 0, >0 as a is before, with, after b, comparing bytes with ASCII letters folded.
int CompareFolded(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared unsigned, because a plain char may be signed and would then put bytes from 0x80
        // up before the letters.
        unsigned char x = static_cast<unsigned char>(Folded(a[i]));
        unsigned char y = static_cast<unsigned char>(Folded(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one is the start of the other the shorter comes first: "map" before "map2".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareBy(const BrowseRow& a, const BrowseRow& b, size_t column) {
    if (column == kSizeColumn)
        return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
    // Rests on the order in which InstallMark declares its values.
    if (column == kMarkColumn)
        return static_cast<int>(a.mark) - static_cast<int>(b.mark);
    // A column past the last is taken as the name, so cells is never read out of bounds.
    if (column == kNameColumn || column >= kListColumnCount)
        return CompareFolded(a.name, b.name);
    return CompareFolded(a.cells[column], b.cells[column]);
}

} // namespace

std::string Grouped(uint64_t number) {
    std::string digits = std::to_string(number);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits is left: "1234567" gets one with 6 left
        // and one with 3 left, "1,234,567". Without i > 0, "123" would begin with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

bool NeedsEveryFile(size_t column, bool ascending) {
    return column != kNameColumn || !ascending;
}

void SortRows(std::vector<BrowseRow>& rows, size_t column, bool ascending) {
    std::stable_sort(rows.begin(), rows.end(), [&](const BrowseRow& a, const BrowseRow& b) {
        int order = CompareBy(a, b, column);
        if (order == 0)
            order = CompareFolded(a.name, b.name);
        // Strict both ways: equal rows must give false, or std::stable_sort has no valid order to
        // work with.
        return ascending ? order < 0 : order > 0;
    });
}

std::string MatchCountText(size_t count, bool complete) {
    // Tested before the zero count, since a page still to come may hold a match.
    if (!complete)
        return "At least " + Grouped(count) + (count == 1 ? " file matches" : " files match");
    if (count == 0)
        return "No file matches";
    if (count == 1)
        return "1 file matches";
    return Grouped(count) + " files match";
}

std::string TotalText(uint64_t count, bool estimate) {
    if (estimate)
        return "about " + Grouped(count) + (count == 1 ? " file" : " files");
    if (count == 0)
        return "No file matches";
    return Grouped(count) + (count == 1 ? " file" : " files");
}

std::string ShownName(std::string_view name) {
    constexpr std::string_view kEnding = ".ozf";
    // Strictly longer, so a file named just ".ozf" keeps its name. "Map.OZF" becomes "Map".
    if (name.size() > kEnding.size()) {
        std::string_view end = name.substr(name.size() - kEnding.size());
        bool same = true;
        for (size_t i = 0; i < kEnding.size(); ++i)
            same = same && Folded(end[i]) == kEnding[i];
        if (same)
            return std::string(name.substr(0, name.size() - kEnding.size()));
    }
    return std::string(name);
}

std::vector<BrowseRow> InstalledRows(const InstalledFiles& installed) {
    std::vector<BrowseRow> rows;
    for (const InstalledFile& file : installed.List()) {
        BrowseRow row;
        row.name = file.name;
        row.digest = file.digest;
        row.cells[kNameColumn] = ShownName(file.name);
        // Without the exchange's list there is no other version to compare with; size and the
        // remaining cells keep their defaults.
        row.mark = InstallMark::Installed;
        row.cells[kMarkColumn] = MarkText(row.mark);
        rows.push_back(std::move(row));
    }
    return rows;
}

void MarkRow(BrowseRow& row, const InstalledFiles& installed, const InstalledFiles& ignored) {
    // Needs row.name and row.digest filled in. A name with no ignored update passes an empty
    // digest.
    const InstalledFile* skipped = ignored.Find(row.name);
    row.mark = installed.MarkOf(row.name, row.digest,
                                skipped != nullptr ? skipped->digest : std::string_view());
    row.cells[kMarkColumn] = MarkText(row.mark);
}

bool IsShown(InstallMark mark, ShownFiles shown) {
    switch (shown) {
    case ShownFiles::All:
        return true;
    case ShownFiles::Installed:
        // Lets UpdateAvailable through as well.
        return mark != InstallMark::None;
    case ShownFiles::Updates:
        return mark == InstallMark::UpdateAvailable;
    }
    // Reached only by a value outside the enumeration, which then hides nothing.
    return true;
}

void KeepNamesHolding(std::vector<BrowseRow>& rows, std::string_view text) {
    // Searches the full name, so text may also match the ".ozf" ending that ShownName cuts off.
    std::erase_if(rows, [text](const BrowseRow& row) {
        return !exchange::ContainsIgnoringCase(row.name, text);
    });
}

void KeepShown(std::vector<BrowseRow>& rows, ShownFiles shown) {
    std::erase_if(rows, [shown](const BrowseRow& row) { return !IsShown(row.mark, shown); });
}

} // namespace orvdl
