// The browser's pure parts: the order of a clicked column, the status line's count, the marks of
// what was installed and their text form, the picture's member and the cache of pictures.
#include "Browse.h"
#include "InstalledFiles.h"
#include "Picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace orvdl;

BrowseRow Row(const std::string& name, const std::string& kind, const std::string& author,
              uint64_t size, InstallMark mark = InstallMark::None) {
    BrowseRow row;
    row.name = name;
    row.size = size;
    row.mark = mark;
    row.cells[kNameColumn] = name;
    row.cells[kKindColumn] = kind;
    row.cells[2] = author;
    row.cells[kSizeColumn] = std::to_string(size) + " bytes";
    row.cells[kMarkColumn] = MarkText(mark);
    return row;
}

std::vector<std::string> Names(const std::vector<BrowseRow>& rows) {
    std::vector<std::string> names;
    for (const BrowseRow& row : rows)
        names.push_back(row.name);
    return names;
}

TEST(Browse, ColumnsSortTheirOwnWay) {
    const std::vector<BrowseRow> rows = {
        Row("b.ozf", "Skin", "zed", 900, InstallMark::Installed),
        Row("A.ozf", "Face", "Amy", 10000),
        Row("c.ozf", "Skin", "amy", 20, InstallMark::UpdateAvailable),
        Row("_x.ozf", "Logo", "", 900),
    };
    struct Case {
        size_t column;
        bool ascending;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // '_' (0x5F) comes after the folded letters' capitals, before their lower case.
        {kNameColumn, true, {"_x.ozf", "A.ozf", "b.ozf", "c.ozf"}},
        {kNameColumn, false, {"c.ozf", "b.ozf", "A.ozf", "_x.ozf"}},
        {kKindColumn, true, {"A.ozf", "_x.ozf", "b.ozf", "c.ozf"}},
        {2, true, {"_x.ozf", "A.ozf", "c.ozf", "b.ozf"}},
        // Equal sizes keep the names' order, also when descending.
        {kSizeColumn, true, {"c.ozf", "_x.ozf", "b.ozf", "A.ozf"}},
        {kSizeColumn, false, {"A.ozf", "b.ozf", "_x.ozf", "c.ozf"}},
        {kMarkColumn, false, {"c.ozf", "b.ozf", "A.ozf", "_x.ozf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + (c.ascending ? " up" : " down"));
        std::vector<BrowseRow> sorted = rows;
        SortRows(sorted, c.column, c.ascending);
        EXPECT_EQ(Names(sorted), c.names);
    }
    EXPECT_FALSE(NeedsEveryFile(kNameColumn, true)) << "the exchange's own order";
    EXPECT_TRUE(NeedsEveryFile(kNameColumn, false));
    EXPECT_TRUE(NeedsEveryFile(kSizeColumn, true));
}

TEST(Browse, TheStatusLineCountsTheMatches) {
    const struct {
        size_t count;
        bool complete;
        const char* text;
    } cases[] = {
        {0, true, "No file matches"},
        {1, true, "1 file matches"},
        {2, true, "2 files match"},
        {999, true, "999 files match"},
        {1000, true, "1,000 files match"},
        {10000, true, "10,000 files match"},
        {1234567, true, "1,234,567 files match"},
        {1, false, "At least 1 file matches"},
        {200, false, "At least 200 files match"},
        {5000, false, "At least 5,000 files match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(MatchCountText(c.count, c.complete), c.text);
    }
}

TEST(Browse, TheExchangesTotalText) {
    const struct {
        uint64_t count;
        bool estimate;
        const char* text;
    } cases[] = {
        {0, false, "No file matches"},
        {1, false, "1 file"},
        {130, false, "130 files"},
        {10000, false, "10,000 files"},
        {1, true, "about 1 file"},
        {123456, true, "about 123,456 files"},
        {5000000000ull, true, "about 5,000,000,000 files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(TotalText(c.count, c.estimate), c.text);
    }
}

TEST(InstalledFiles, MarksFollowTheDigestOnTheExchange) {
    InstalledFiles installed;
    ASSERT_TRUE(installed.Remember("Red.ozf", "sha256:aa", "2026-01-02 03:04"));
    ASSERT_TRUE(installed.Remember("old.ozf", "", "2026-01-02 03:05"));
    const struct {
        const char* name;
        const char* listed;
        InstallMark mark;
    } cases[] = {
        {"Red.ozf", "sha256:aa", InstallMark::Installed},
        {"RED.OZF", "SHA256:AA", InstallMark::Installed},
        {"red.ozf", "sha256:bb", InstallMark::UpdateAvailable},
        {"red.ozf", "", InstallMark::Installed},
        {"old.ozf", "sha256:cc", InstallMark::UpdateAvailable},
        {"blue.ozf", "sha256:aa", InstallMark::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.listed);
        EXPECT_EQ(installed.MarkOf(c.name, c.listed), c.mark);
        BrowseRow row = Row(c.name, "Skin", "", 1);
        row.digest = c.listed;
        MarkRow(row, installed, InstalledFiles());
        EXPECT_EQ(row.mark, c.mark);
        EXPECT_EQ(row.cells[kMarkColumn], MarkText(c.mark));
    }
    EXPECT_STREQ(MarkText(InstallMark::UpdateAvailable), "update available");

    // Installing the new version makes it installed again, under the first spelling's place.
    ASSERT_TRUE(installed.Remember("RED.ozf", "sha256:bb", "2026-02-01 10:00"));
    EXPECT_EQ(installed.MarkOf("red.ozf", "sha256:bb"), InstallMark::Installed);
    EXPECT_EQ(installed.Count(), 2u);
    EXPECT_EQ(installed.Find("red.ozf")->when, "2026-02-01 10:00");
}

TEST(InstalledFiles, TheTextFormReadsBackAndBadLinesAreDropped) {
    InstalledFiles written;
    ASSERT_TRUE(written.Remember("b.ozf", "sha256:02", "2026-01-01 00:02"));
    ASSERT_TRUE(written.Remember("A.ozf", "sha256:01", "2026-01-01 00:01"));
    EXPECT_FALSE(written.Remember("tab\t.ozf", "sha256:03", "x"));
    EXPECT_FALSE(written.Remember("c.ozf", "sha256:03\r\n", "x"));
    EXPECT_FALSE(written.Remember("", "sha256:03", "x"));
    const std::string text = written.Text();
    EXPECT_EQ(text, "sha256:01\t2026-01-01 00:01\tA.ozf\r\nsha256:02\t2026-01-01 00:02\tb.ozf\r\n");

    InstalledFiles read;
    read.Read(text + "no tabs here\r\n\t\t\r\nsha256:09\twhen\t\r\n" + "sha256:04\t" +
              std::string(kMaxInstalledLineLength, 'w') + "\tlong.ozf\r\n" +
              "sha256:05\tlater\tb.ozf\n" + "sha256:06\tthen\tlast.ozf");
    EXPECT_EQ(read.Count(), 3u);
    ASSERT_NE(read.Find("a.ozf"), nullptr);
    EXPECT_EQ(read.Find("a.ozf")->digest, "sha256:01");
    EXPECT_EQ(read.Find("b.ozf")->when, "later") << "a later line replaces an earlier one";
    EXPECT_EQ(read.Find("last.ozf")->digest, "sha256:06") << "a last line without its CR LF";
    EXPECT_EQ(read.Find("long.ozf"), nullptr);
}

TEST(InstalledFiles, TheNumberOfFilesIsBounded) {
    InstalledFiles installed;
    for (size_t i = 0; i < kMaxInstalledFiles; ++i) {
        // Built by appending: a concatenation starting at a literal trips a false -Wrestrict.
        std::string name = std::to_string(i);
        name.append(".ozf");
        ASSERT_TRUE(installed.Remember(name, "d", "w"));
    }
    EXPECT_FALSE(installed.Remember("one more.ozf", "d", "w"));
    EXPECT_TRUE(installed.Remember("7.ozf", "d2", "w2")) << "a known name is still updated";
    EXPECT_EQ(installed.Count(), kMaxInstalledFiles);
}

TEST(Picture, TheFirstBitmapElseTheFirstJpeg) {
    const struct {
        std::vector<std::string> names;
        bool found;
        size_t index;
        PictureFormat format;
    } cases[] = {
        {{"readme.txt", "skin.bmp", "other.BMP"}, true, 1, PictureFormat::Bitmap},
        {{"face.jpg", "skin.Bmp"}, true, 1, PictureFormat::Bitmap},
        {{"a.txt", "face.JPEG", "b.jpg"}, true, 1, PictureFormat::Jpeg},
        {{"a.txt", "b.jpg"}, true, 1, PictureFormat::Jpeg},
        {{"car.veh", "notes.txt"}, false, 0, PictureFormat::Bitmap},
        {{".bmp", "bmp", "x.bmp.txt"}, false, 0, PictureFormat::Bitmap},
        {{}, false, 0, PictureFormat::Bitmap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.empty() ? "(none)" : c.names[0]);
        PictureMember chosen;
        ASSERT_EQ(ChoosePictureMember(c.names, chosen), c.found);
        if (c.found) {
            EXPECT_EQ(chosen.index, c.index);
            EXPECT_EQ(chosen.format, c.format);
        }
    }
}

TEST(Picture, PicturesFitTheBoxKeepingTheirProportions) {
    const struct {
        int width, height, boxWidth, boxHeight;
        PictureSize fitted;
    } cases[] = {
        {64, 64, 160, 160, {160, 160}},
        {640, 320, 160, 160, {160, 80}},
        {100, 400, 160, 160, {40, 160}},
        {160, 160, 160, 100, {100, 100}},
        {10000, 1, 160, 160, {160, 1}},
        {1, 10000, 160, 160, {1, 160}},
        {100000, 1, 160, 160, {160, 1}},
        {0, 10, 160, 160, {0, 0}},
        {10, 10, 0, 160, {0, 0}},
        {-5, 10, 160, 160, {0, 0}},
        {65535, 65535, 160, 120, {120, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        PictureSize fitted = FitInside(c.width, c.height, c.boxWidth, c.boxHeight);
        EXPECT_EQ(fitted.width, c.fitted.width);
        EXPECT_EQ(fitted.height, c.fitted.height);
    }
}

TEST(Picture, TheCacheKeepsTheMostRecent) {
    RecentCache<int> cache(3);
    cache.Put("a", 1);
    cache.Put("b", 2);
    cache.Put("c", 3);
    ASSERT_NE(cache.Find("a"), nullptr); // a is now the most recent: b goes first
    cache.Put("d", 4);
    EXPECT_EQ(cache.Find("b"), nullptr);
    EXPECT_EQ(*cache.Find("a"), 1);
    EXPECT_EQ(*cache.Find("c"), 3);
    EXPECT_EQ(*cache.Find("d"), 4);
    cache.Put("c", 30);
    EXPECT_EQ(*cache.Find("c"), 30);
    EXPECT_EQ(cache.Size(), 3u);
}

// The Name column shows a name without its ".ozf" ending, whatever its letter case.
TEST(ShownName, DropsTheOzfEnding) {
    const std::pair<const char*, const char*> cases[] = {
        {"red.ozf", "red"}, {"Red Skin.OZF", "Red Skin"}, {"a.b.Ozf", "a.b"},     {".ozf", ".ozf"},
        {"red", "red"},     {"red.ozfx", "red.ozfx"},     {"red.zip", "red.zip"}, {"", ""},
        {"ozf", "ozf"},
    };
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ShownName(name), shown);
    }
}

// Without the exchange the rows are what was installed: names in their order, shown without
// ".ozf", each marked installed with the digest remembered.
TEST(InstalledRows, ListWhatWasInstalled) {
    InstalledFiles installed;
    ASSERT_TRUE(installed.Remember("red.ozf", "sha256:aa", "2026-12-01 10:00"));
    ASSERT_TRUE(installed.Remember("Blue.ozf", "sha256:bb", "2026-12-02 11:00"));
    std::vector<BrowseRow> rows = InstalledRows(installed);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Blue.ozf", "red.ozf"}));
    EXPECT_EQ(rows[0].cells[kNameColumn], "Blue");
    EXPECT_EQ(rows[1].digest, "sha256:aa");
    for (const BrowseRow& row : rows) {
        EXPECT_EQ(row.mark, InstallMark::Installed);
        EXPECT_EQ(row.cells[kMarkColumn], "installed");
    }
    EXPECT_TRUE(InstalledRows(InstalledFiles()).empty());
}

// The installed filter keeps the rows its entry names, in their order.
TEST(ShownFiles, TheFilterKeepsWhatItsEntryNames) {
    const std::vector<BrowseRow> rows = {
        Row("a.ozf", "Skin", "Ann", 1), Row("b.ozf", "Skin", "Bo", 2, InstallMark::Installed),
        Row("c.ozf", "Face", "Cy", 3, InstallMark::UpdateAvailable), Row("d.ozf", "Face", "Di", 4),
        Row("e.ozf", "Logo", "Ed", 5, InstallMark::Installed)};
    struct Case {
        ShownFiles shown;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {ShownFiles::All, {"a.ozf", "b.ozf", "c.ozf", "d.ozf", "e.ozf"}},
        {ShownFiles::Installed, {"b.ozf", "c.ozf", "e.ozf"}},
        {ShownFiles::Updates, {"c.ozf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kShownFilesLabels[static_cast<int>(c.shown)]);
        std::vector<BrowseRow> kept = rows;
        KeepShown(kept, c.shown);
        EXPECT_EQ(Names(kept), c.names);
    }
}

// Without the exchange the search keeps the names that hold its text, ignoring case.
TEST(ShownFiles, TheSearchWithoutTheExchangeGoesByTheName) {
    const std::vector<BrowseRow> rows = {Row("Red.ozf", "", "", 0), Row("blue.ozf", "", "", 0),
                                         Row("redder.ozf", "", "", 0)};
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", {"Red.ozf", "blue.ozf", "redder.ozf"}},
        {"RED", {"Red.ozf", "redder.ozf"}},
        {"blue.ozf", {"blue.ozf"}},
        {"green", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<BrowseRow> kept = rows;
        KeepNamesHolding(kept, c.text);
        EXPECT_EQ(Names(kept), c.names);
    }
}

TEST(InstalledFiles, AForgottenFileIsNoLongerMarked) {
    InstalledFiles installed;
    ASSERT_TRUE(installed.Remember("Red.ozf", "sha256:aa", "2026-12-01 10:00"));
    ASSERT_TRUE(installed.Remember("blue.ozf", "sha256:bb", "2026-12-01 10:00"));
    EXPECT_TRUE(installed.Forget("RED.OZF"));
    EXPECT_FALSE(installed.Forget("red.ozf"));
    EXPECT_EQ(installed.MarkOf("red.ozf", "sha256:aa"), InstallMark::None);
    EXPECT_EQ(installed.Text(), "sha256:bb\t2026-12-01 10:00\tblue.ozf\r\n");
}

} // namespace
