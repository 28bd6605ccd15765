/*
 * Tests how a record's values become the text of the file list and of the question asked before a
 * link's download. A column gives a title and the record key its value comes from; FormatCell
 * picks the wording by column, and the question uses the same wording as the list. The formatters
 * write into a buffer of the caller's with a given capacity, and a missing or unusable value gives
 * an empty text, not an error.
 */
#include "ListColumns.h"

#include <gtest/gtest.h>

#include <string>

TEST(ListColumns, TheSevenColumnsAndTheirKeys) {
    const char* titles[] = {"Name", "Kind",     "Author",   "Description",
                            "Size", "Uploader", "Installed"};
    const char* keys[] = {"FileName", "FileDataType", "AUTHNAME", "OBJDESC",
                          "FileSize", "Orig",         nullptr};
    // The loop runs to kListColumnCount, so both arrays above need an entry for each column.
    // Installed has a null key: there is no record value to look up for it.
    for (size_t i = 0; i < orvdl::kListColumnCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(orvdl::kListColumns[i].title, titles[i]);
        if (keys[i] == nullptr)
            EXPECT_EQ(orvdl::kListColumns[i].key, nullptr);
        else
            EXPECT_STREQ(orvdl::kListColumns[i].key, keys[i]);
    }
    EXPECT_STREQ(orvdl::kListColumns[orvdl::kNameColumn].key, "FileName");
}

TEST(ListColumns, FileSizes) {
    // Sizes below 1024 stay in bytes; from there they are rounded up to whole KB, so 1025 gives 2
    // KB and 999999 / 1024 = 976.6 gives 977 KB. The ten digits of 9999999999 do not fit 32 bits
    // and still come out right, while eleven digits are refused. A sign, a blank or a letter
    // empties the cell.
    const struct {
        const char* decimal;
        const char* shown;
    } cases[] = {
        {"0", "0 bytes"},
        {"1023", "1023 bytes"},
        {"1024", "1 KB"},
        {"1025", "2 KB"},
        {"1048576", "1,024 KB"},
        {"999999", "977 KB"},
        {"4294967295", "4,194,304 KB"},
        {"9999999999", "9,765,625 KB"},
        {"00012", "12 bytes"},
        {"", ""},
        {"12a", ""},
        {"-1", ""},
        {" 12", ""},
        {"12345678901", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decimal != nullptr ? c.decimal : "(null)");
        char out[orvdl::kCellCapacity] = "junk";
        orvdl::FormatFileSize(c.decimal, out, sizeof out);
        EXPECT_STREQ(out, c.shown);
    }
}

TEST(ListColumns, CellsOfEachKind) {
    // These indexes follow the order of the titles in the first test; moving a column means
    // changing them here.
    const orvdl::ListColumn& kind = orvdl::kListColumns[1];
    const orvdl::ListColumn& size = orvdl::kListColumns[4];
    const orvdl::ListColumn& author = orvdl::kListColumns[2];
    const struct {
        const orvdl::ListColumn* column;
        const char* value;
        const char* shown;
    } cases[] = {
        {&kind, "Gorvath_skinfile", "Skin"},
        {&kind, "GORVATH_FACEFILE", "Face"},
        {&kind, "Gorvath_logofile", "Logo"},
        {&kind, "gorvath_vehfile", "Vehicle"},
        {&kind, "Gorvath_uploadlauncher", "Gorvath_uploadlauncher"},
        {&kind, nullptr, ""},
        {&size, "2048", "2 KB"},
        {&author, "Ann", "Ann"},
        {&author, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(null)");
        char out[orvdl::kCellCapacity] = "junk";
        orvdl::FormatCell(*c.column, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.shown);
    }
}

// A value longer than a cell is cut to fit, never written past it.
TEST(ListColumns, LongValuesAreCut) {
    std::string description(1000, 'd');
    // The 8 extra bytes lie past the capacity given to FormatCell, so writing even the terminating
    // zero too far would change a '#'.
    char out[orvdl::kCellCapacity + 8];
    std::string guard(8, '#');
    std::copy(guard.begin(), guard.end(), out + orvdl::kCellCapacity);
    orvdl::FormatCell(orvdl::kListColumns[3], description.c_str(), out, orvdl::kCellCapacity);
    EXPECT_EQ(std::string(out), description.substr(0, orvdl::kCellCapacity - 1));
    EXPECT_EQ(std::string(out + orvdl::kCellCapacity, 8), guard);
}

// The question before a link's download: every column but the description, as the list shows it.
TEST(ListColumns, ConsentQuestion) {
    // Values stand in column order. The seventh, for Installed, is left null, and the question has
    // no line for it.
    const char* values[orvdl::kListColumnCount] = {"red.ozf", "GORVATH_SKINFILE", "Ann",
                                                    "not shown",  "2048",   "tamsin"};
    char question[1024];
    orvdl::FormatConsentQuestion(values, question, sizeof question);
    EXPECT_STREQ(question, "A web page asks to download this file and install it into the game:"
                           "\n\nName: red.ozf\nKind: Skin\nAuthor: Ann\nSize: 2 KB\nUploader: "
                           "tamsin\n\nDownload and install it?");
    const char* none[orvdl::kListColumnCount] = {};
    orvdl::FormatConsentQuestion(none, question, sizeof question);
    // A record without a name still gets its Name line, with nothing after the label.
    EXPECT_NE(std::string(question).find("\nName: \n"), std::string::npos) << question;
}
