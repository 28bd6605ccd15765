/*
 * Checks how the raw metadata record is located inside an info file. The layout is a header of any
 * length, a CR LF CR LF separator, four bytes that are skipped, then the raw record.
 * FindRawRecordOffset only does the arithmetic on that layout, while InfoFileRawRecord also
 * demands a complete record and a bounded file size. The inputs are assembled in memory with Join.
 */
#include "InfoFile.h"

#include "MetaDataRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes RawRecord(const char* dataType) {
    exchange::MetaDataRecord record;
    // The length handed to Set includes the terminator, as does the 8 for "someone".
    EXPECT_TRUE(record.Set("FileDataType", dataType, std::string(dataType).size() + 1));
    EXPECT_TRUE(record.Set("AUTHNAME", "someone", 8));
    Bytes raw;
    EXPECT_TRUE(exchange::MakeRawMetaData(record, raw));
    return raw;
}

const Bytes kSeparator = {0x0D, 0x0A, 0x0D, 0x0A};
const Bytes kFourBytes = {0x01, 0x02, 0x03, 0x04};

struct OffsetCase {
    const char* name;
    Bytes bytes;
    bool found;
    size_t offset;
};

// The offset is the header's length plus 4 for the separator and 4 for the skipped bytes: "HEADER"
// gives 6 + 8 = 14. After "\r\n\r" the separator starts at index 3, giving 11, so a search must
// not lose a start that lies inside a failed match.
TEST(InfoFile, RawRecordOffset) {
    const OffsetCase cases[] = {
        {"empty header", Join({kSeparator, kFourBytes, Text("raw")}), true, 8},
        {"header", Join({Text("HEADER"), kSeparator, kFourBytes, Text("raw")}), true, 14},
        {"first separator counts", Join({Text("H"), kSeparator, kSeparator, kSeparator}), true, 9},
        {"separator within a run of CR LF", Join({Text("\r\n\r"), kSeparator, kFourBytes}), true,
         11},
        {"nothing after the four bytes", Join({kSeparator, kFourBytes}), true, 8},
        {"ends within the four bytes", Join({Text("H"), kSeparator, Text("abc")}), false, 0},
        {"ends right after the separator", Join({kSeparator}), false, 0},
        {"no separator", Text("HEADER\r\n\r\r\n"), false, 0},
        {"half a separator at the end", Text("HEADER\r\n"), false, 0},
        {"nothing", Bytes{}, false, 0},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker value: when nothing is found, the caller's offset has to stay as it was.
        size_t offset = 12345;
        EXPECT_EQ(FindRawRecordOffset(c.bytes.data(), c.bytes.size(), &offset), c.found);
        EXPECT_EQ(offset, c.found ? c.offset : 12345u);
    }
}

// The result points into the caller's own buffer, so it is valid only as long as those bytes are.
// The 15 characters of header put the record at 23.
TEST(InfoFile, CompleteRawRecordIsFound) {
    Bytes raw = RawRecord("Gorvath_skinfile");
    for (const Bytes& header : {Bytes{}, Text("Content-Type: x")}) {
        Bytes file = Join({header, kSeparator, kFourBytes, raw});
        const uint8_t* record = InfoFileRawRecord(file.data(), file.size());
        EXPECT_EQ(record, file.data() + header.size() + 8);
    }
    // Bytes after the raw form's own length are not part of it and do no harm.
    Bytes trailing = Join({kSeparator, kFourBytes, raw, Text("trailing")});
    EXPECT_EQ(InfoFileRawRecord(trailing.data(), trailing.size()), trailing.data() + 8);
}

TEST(InfoFile, CutOrMalformedRawRecordIsRefused) {
    Bytes raw = RawRecord("Gorvath_logofile");
    // Every cut of the raw form, down to nothing.
    for (size_t kept = 0; kept < raw.size(); ++kept) {
        SCOPED_TRACE(kept);
        Bytes file = Join({Text("H"), kSeparator, kFourBytes});
        file.insert(file.end(), raw.begin(), raw.begin() + static_cast<ptrdiff_t>(kept));
        EXPECT_EQ(InfoFileRawRecord(file.data(), file.size()), nullptr);
    }
    Bytes badMagic = raw;
    badMagic[0] = 'X';
    Bytes file = Join({kSeparator, kFourBytes, badMagic});
    EXPECT_EQ(InfoFileRawRecord(file.data(), file.size()), nullptr);
    Bytes noSeparator = Join({Text("HEADER"), raw});
    EXPECT_EQ(InfoFileRawRecord(noSeparator.data(), noSeparator.size()), nullptr);
    EXPECT_EQ(InfoFileRawRecord(nullptr, 0), nullptr);
}

TEST(InfoFile, OversizeFileIsRefused) {
    Bytes raw = RawRecord("Gorvath_facefile");
    Bytes file = Join({kSeparator, kFourBytes, raw});
    // Shows that the record itself is good, so that the refusal at the end can only be due to the
    // size.
    ASSERT_NE(InfoFileRawRecord(file.data(), file.size()), nullptr);
    // The same bytes with padding after the record, just within and just beyond the bound.
    file.resize(kInfoFileSizeLimit, 0);
    EXPECT_NE(InfoFileRawRecord(file.data(), file.size()), nullptr);
    // The limit is inclusive: exactly kInfoFileSizeLimit bytes are read, one more is refused.
    file.push_back(0);
    EXPECT_EQ(InfoFileRawRecord(file.data(), file.size()), nullptr);
}

} // namespace
