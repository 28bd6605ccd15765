/*
 * Defines the columns of the file list and turns record values into the texts of its cells.
 * FormatCell chooses the conversion by the column's ColumnText, and FormatConsentQuestion uses it
 * too, so the question shows a value as the list does.
 */
#include "ListColumns.h"

#include "BoundedText.h"
#include "FileKindTable.h"
#include "MetaDataKeys.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace orvdl {

// The order of the rows is fixed by kNameColumn, kKindColumn, kSizeColumn and kMarkColumn, and by
// the values array given to FormatConsentQuestion; moving a row means changing those as well.
const ListColumn kListColumns[kListColumnCount] = {
    {"Name", kFileNameKey, 150, ColumnText::Plain},
    {"Kind", kDataTypeKey, 40, ColumnText::Kind},
    {"Author", kAuthorNameKey, 75, ColumnText::Plain},
    {"Description", kDescriptionKey, 120, ColumnText::Plain},
    {"Size", kFileSizeKey, 65, ColumnText::Size},
    {"Uploader", kOrigKey, 75, ColumnText::Plain},
    {"Installed", nullptr, 95, ColumnText::Plain},
};

namespace {

// Writes number with a comma between each group of three digits.
void GroupThousands(uint64_t number, char* out, size_t cap) {
    // The largest 64-bit number has 20 digits and takes 6 commas, so both buffers have room with
    // the terminator.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(number));
    char grouped[32];
    size_t length = std::strlen(digits);
    size_t at = 0;
    for (size_t i = 0; i < length; ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: in 12345 that is at i = 2, giving "12,345".
        if (i > 0 && (length - i) % 3 == 0)
            grouped[at++] = ',';
        grouped[at++] = digits[i];
    }
    grouped[at] = '\0';
    CopyTextCut(out, cap, grouped);
}

} // namespace

// Nothing is copied: the result is the table's label or dataType itself, so it may live no longer
// than the argument.
const char* KindLabel(const char* dataType) {
    for (const FileKindRow& kind : kFileKinds) {
        if (EqualsNoCase(dataType, kind.dataType))
            return kind.listLabel;
    }
    return dataType != nullptr ? dataType : "";
}

void FormatFileSize(const char* decimal, char* out, size_t cap) {
    // Clearing first means each early return below leaves an empty text.
    ClearText(out, cap);
    size_t length = decimal != nullptr ? BoundedLength(decimal, 11) : 0;
    if (length == 0 || length > 10)
        return;
    // Ten digits reach 9,999,999,999, which is too much for 32 bits but cannot overflow 64.
    uint64_t bytes = 0;
    for (size_t i = 0; i < length; ++i) {
        if (decimal[i] < '0' || decimal[i] > '9')
            return;
        bytes = bytes * 10 + static_cast<uint64_t>(decimal[i] - '0');
    }
    char number[32];
    if (bytes < 1024) {
        std::snprintf(number, sizeof number, "%u bytes", static_cast<unsigned>(bytes));
        CopyTextCut(out, cap, number);
        return;
    }
    // Adding 1023 before the division rounds up: 1024 bytes give 1 KB, 1025 give 2 KB.
    GroupThousands((bytes + 1023) / 1024, number, sizeof number);
    CopyTextCut(out, cap, number);
    AppendTextCut(out, cap, " KB");
}

void FormatCell(const ListColumn& column, const char* value, char* out, size_t cap) {
    switch (column.text) {
    case ColumnText::Kind:
        CopyTextCut(out, cap, KindLabel(value));
        return;
    case ColumnText::Size:
        FormatFileSize(value, out, cap);
        return;
    case ColumnText::Plain:
        break;
    }
    CopyTextCut(out, cap, value);
}

void FormatConsentQuestion(const char* const (&values)[kListColumnCount], char* out, size_t cap) {
    // A question for the user: cut to fit, as each cell is.
    CopyTextCut(out, cap, "A web page asks to download this file and install it into the game:\n");
    for (size_t i = 0; i < kListColumnCount; ++i) {
        const ListColumn& column = kListColumns[i];
        // The null test must come first, since strcmp needs a string; it leaves out the install
        // mark, which has no record key.
        if (column.key == nullptr || std::strcmp(column.key, kDescriptionKey) == 0)
            continue;
        // Each value is cut to the cell's capacity by itself, which bounds the room one long value
        // takes from the lines after it.
        char cell[kCellCapacity];
        FormatCell(column, values[i], cell, sizeof cell);
        AppendTextCut(out, cap, "\n");
        AppendTextCut(out, cap, column.title);
        AppendTextCut(out, cap, ": ");
        AppendTextCut(out, cap, cell);
    }
    AppendTextCut(out, cap, "\n\nDownload and install it?");
}

} // namespace orvdl
