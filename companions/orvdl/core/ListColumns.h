// What the browser dialog shows of each file on the exchange: one column per record key (and one
// for what this machine installed), and the texts made from the values. Free of windows.h.
#pragma once

#include <cstddef>

namespace orvdl {

enum class ColumnText {
    Plain, // the value as it is
    Kind,  // the data type name shown as its kind ("Skin")
    Size,  // a decimal byte count shown as a size ("12 KB")
};

struct ListColumn {
    const char* title;
    const char* key; // the record key the column shows; null for the install mark
    int width;       // in pixels
    ColumnText text;
};

constexpr size_t kListColumnCount = 7;
extern const ListColumn kListColumns[kListColumnCount];

// The columns that hold the archive's name on the exchange, its kind, its size and the mark of
// what this machine installed (InstalledFiles.h).
constexpr size_t kNameColumn = 0;
constexpr size_t kKindColumn = 1;
constexpr size_t kSizeColumn = 4;
constexpr size_t kMarkColumn = 6;

// Room for one shown value, terminator included; longer values are cut.
constexpr size_t kCellCapacity = 260;

// Writes the text that column shows for value (null: an empty text) into out (capacity cap).
void FormatCell(const ListColumn& column, const char* value, char* out, size_t cap);

// The kind a data type name stands for ("Gorvath_skinfile" -> "Skin", ignoring letter case), or
// the name itself for a type the product does not know.
const char* KindLabel(const char* dataType);

// A byte count given as decimal digits, shown as Windows Explorer does: "0 bytes" to
// "1023 bytes", then whole kilobytes rounded up with thousands separators ("1 KB", "1,024 KB").
// Anything but 1 to 10 decimal digits shows as an empty text.
void FormatFileSize(const char* decimal, char* out, size_t cap);

// The question asked before a file named by a link is downloaded and installed: what is about to
// come, one line per column but the description ("Name: red.ozf"), each as the list shows it.
// values holds each column's record value in the order of kListColumns (null: none).
void FormatConsentQuestion(const char* const (&values)[kListColumnCount], char* out, size_t cap);

} // namespace orvdl
