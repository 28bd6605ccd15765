// Which member of an archive previews it, read under its bound, the size a picture is scaled to,
// and the totals of lists kept a second.
#include "ArchivePicture.h"
#include "ListTotals.h"
#include "Archives.h"
#include "Images.h"

#include <gtest/gtest.h>

using namespace exchange;
using namespace exchange_test;

namespace {

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(ArchivePicture, TheFirstBmpElseTheFirstJpgIsChosen) {
    const std::string bmp = BmpImage(4, 3, 1), otherBmp = BmpImage(5, 5, 2), jpg = JpegImage(8, 8);
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> members;
        std::optional<std::string> chosen; // its name
        PictureFormat format;
    } cases[] = {
        {"bmp after jpg", {{"a.jpg", jpg}, {"b.txt", "x"}, {"c.bmp", bmp}}, "c.bmp",
         PictureFormat::Bmp},
        {"first of two bmp", {{"skin\\one.BMP", bmp}, {"two.bmp", otherBmp}}, "skin\\one.BMP",
         PictureFormat::Bmp},
        {"jpg alone", {{"readme.txt", "hello"}, {"Logo.JPG", jpg}}, "Logo.JPG",
         PictureFormat::Jpeg},
        {"no picture", {{"a.txt", "text"}, {"b.jpeg.txt", jpg}}, std::nullopt, PictureFormat::Bmp},
        {"bmp that is not one", {{"a.bmp", "not a bitmap"}, {"b.jpg", jpg}}, std::nullopt,
         PictureFormat::Bmp},
        {"jpg that is not one", {{"a.jpg", "BM but not jpeg"}}, std::nullopt, PictureFormat::Jpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> archive = ArchiveOf(c.members);
        auto found = FindArchivePicture(archive.data(), archive.size(), 1u << 20);
        ASSERT_EQ(found.has_value(), c.chosen.has_value());
        if (!found)
            continue;
        EXPECT_EQ(found->name, *c.chosen);
        EXPECT_EQ(found->format, c.format);
        for (const auto& [name, bytes] : c.members) {
            if (name == *c.chosen) {
                EXPECT_EQ(AsText(found->bytes), bytes);
            }
        }
    }
}

TEST(ArchivePicture, AMemberPastTheBoundIsNotDecoded) {
    std::string bmp = BmpImage(64, 64);
    std::vector<uint8_t> archive = ArchiveOf({{"big.bmp", bmp}});
    EXPECT_FALSE(FindArchivePicture(archive.data(), archive.size(),
                                    static_cast<uint32_t>(bmp.size() - 1)));
    EXPECT_TRUE(FindArchivePicture(archive.data(), archive.size(),
                                   static_cast<uint32_t>(bmp.size())));
}

TEST(ArchivePicture, EveryTruncatedArchiveGivesTheWholePictureOrNone) {
    const std::string bmp = BmpImage(16, 16);
    std::vector<uint8_t> archive = ArchiveOf({{"a.txt", "abc"}, {"p.bmp", bmp}});
    size_t whole = 0;
    for (size_t n = 0; n <= archive.size(); ++n) {
        auto found = FindArchivePicture(archive.data(), n, 1u << 20);
        if (!found)
            continue;
        EXPECT_EQ(AsText(found->bytes), bmp) << "a prefix of " << n << " bytes";
        whole = whole == 0 ? n : whole;
    }
    // Only prefixes that hold the member whole (the trailer may be cut) give it.
    EXPECT_GT(whole, archive.size() - 30);
}

TEST(ArchivePicture, PicturesAreScaledToFitTheirBox) {
    struct Case {
        PictureSize size;
        uint32_t box;
        PictureSize fitted;
    } cases[] = {
        {{600, 300}, 256, {256, 128}}, {{300, 600}, 64, {32, 64}}, {{100, 50}, 256, {100, 50}},
        {{256, 256}, 256, {256, 256}}, {{10000, 1}, 64, {64, 1}},  {{3, 1000}, 64, {1, 64}},
        {{257, 100}, 256, {256, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        PictureSize fitted = FitWithin(c.size, c.box);
        EXPECT_EQ(fitted.width, c.fitted.width);
        EXPECT_EQ(fitted.height, c.fitted.height);
    }
}

TEST(ListTotals, ATotalIsKeptForItsFiltersASecondAndTheKeptAreBounded) {
    using namespace std::chrono_literals;
    ListTotals totals(1000ms, 3);
    const auto start = ListTotals::Clock::time_point() + 1h;
    totals.Remember("", "", {123456, true}, start);
    totals.Remember("skin", "", {42, false}, start);
    ASSERT_TRUE(totals.Find("", "", start + 1000ms));
    EXPECT_EQ(totals.Find("", "", start)->count, 123456);
    EXPECT_TRUE(totals.Find("", "", start)->estimate);
    EXPECT_EQ(totals.Find("skin", "", start)->count, 42);
    EXPECT_FALSE(totals.Find("skin", "", start)->estimate);
    EXPECT_FALSE(totals.Find("", "skin", start)); // the filters are told apart
    EXPECT_FALSE(totals.Find("", "", start + 1001ms));
    EXPECT_FALSE(totals.Find("", "", start)); // dropped once past its time
    totals.Remember("a", "", {1, false}, start);
    totals.Remember("b", "", {2, false}, start);
    totals.Remember("c", "", {3, false}, start); // past the capacity: the others go
    EXPECT_LE(totals.Size(), 3u);
    EXPECT_EQ(totals.Find("c", "", start)->count, 3);
}
