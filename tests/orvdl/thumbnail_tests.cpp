// The thumbnails of OrvDL's list over an exchange service, read back from the list view (each
// row's image), the download folder's cache and the request log of nginx in front of the service:
// a row shows its file's thumbnail, one without a picture the placeholder; a second start reads
// them from the disk cache; scrolling a page fetches no more than that page and its thumbnails;
// a cached file that is not what its name says is fetched again.
#include "ServiceFixture.h"

#include "ListViewDriver.h"
#include "ResourceIds.h"
#include "Thumbnails.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

namespace {

const std::string kSkin = "Gorvath_skinfile";

// Lines of text that hold every one of parts.
size_t LinesHolding(const std::string& text, std::initializer_list<std::string> parts) {
    size_t count = 0, start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (std::all_of(parts.begin(), parts.end(),
                        [&](const std::string& part) { return line.find(part) != line.npos; }))
            ++count;
        start = end + 1;
    }
    return count;
}

class ThumbnailTest : public OrvDLServiceTest {
protected:
    // Starts OrvDL, searches for the test's stem and waits for its count.
    void OpenBrowser(const std::string& status) {
        Start("");
        m_window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
        ASSERT_NE(m_window, nullptr);
        m_files = GetDlgItem(m_window, IDC_BROWSER_FILES);
        ASSERT_NE(m_files, nullptr);
        ASSERT_TRUE(SetControlText(m_window, IDC_BROWSER_SEARCH, m_stem));
        EXPECT_TRUE(WaitUntil([&] { return ControlText(m_window, IDC_BROWSER_STATUS) == status; }))
            << ControlText(m_window, IDC_BROWSER_STATUS);
    }
    void Close() {
        ASSERT_TRUE(PressButton(m_window, IDCANCEL));
        ExpectExit(0);
    }
    // Waits until row shows something other than the blank of a thumbnail on its way; its image.
    int SettledImage(int row) const {
        int image = -1;
        WaitUntil([&] {
            image = ListViewItemImage(m_files, row);
            return image >= 0 && image != orvdl::kLoadingImage;
        });
        return image;
    }
    // Publishes name with a picture member of width x height pixels, red as given: larger than a
    // thumbnail, so that the picture pane's preview of it is another picture.
    void PublishPictured(const std::string& name, unsigned char red, int width = 128,
                         int height = 96) {
        ASSERT_EQ(PublishOnService(name + ".ozf",
                                   GzipArchive({{"skin.bmp", BitmapFile(width, height, red)},
                                                {"readme.txt", name}}),
                                   kSkin),
                  FO_OK);
    }
    // The digest's hex of the thumbnail of each of the test's files, by name without ".ozf"
    // (empty for one without a thumbnail), as the exchange lists them.
    std::map<std::string, std::string> Hexes() const {
        std::map<std::string, std::string> hexes;
        for (const auto& [name, path] : ThumbnailsOnService(m_stem))
            hexes[name.substr(0, name.size() - 4)] = orvdl::ThumbnailHexOf(path);
        return hexes;
    }
    std::string CacheFolder() const { return m_downloads / orvdl::kThumbnailFolderName; }
    std::string CachedFile(const std::string& hex) const { return CacheFolder() + "\\" + hex; }
    // Whether the cache holds the thumbnail hex, whole: its bytes hash to its name.
    bool IsCached(const std::string& hex) const {
        return DigestOf(ReadBytes(CachedFile(hex))) == "sha256:" + hex;
    }
    // The requests nginx logged for the thumbnail hex.
    static size_t PictureRequests(const std::string& hex) {
        return LinesHolding(ExchangeServiceRequestLog(), {"GET /v1/pictures/sha256:" + hex});
    }
    // The list pages nginx logged for the test's search.
    size_t ListRequests() const {
        return LinesHolding(ExchangeServiceRequestLog(), {"GET /v1/files?", "q=" + m_stem});
    }
    // The requests nginx logged for any of hexes.
    static size_t PictureRequests(const std::vector<std::string>& hexes) {
        size_t count = 0;
        for (const std::string& hex : hexes)
            count += PictureRequests(hex);
        return count;
    }

    std::string m_stem = UniqueName("Th");
    HWND m_window = nullptr;
    HWND m_files = nullptr;
};

// Two files with pictures show thumbnails of their own, a file without one the placeholder; each
// thumbnail is kept in the cache under its digest, as the exchange named it.
TEST_F(ThumbnailTest, RowsShowTheirThumbnailsAndAFileWithoutOneThePlaceholder) {
    PublishPictured(m_stem + "a", 220);
    ASSERT_EQ(PublishOnService(m_stem + "b.ozf", GzipArchive({{"car.veh", "wheels"}}),
                               "Gorvath_vehfile"),
              FO_OK);
    PublishPictured(m_stem + "c", 40, 72, 96);
    std::map<std::string, std::string> hexes = Hexes();
    ASSERT_EQ(hexes.size(), 3u);
    ASSERT_TRUE(orvdl::IsThumbnailFileName(hexes[m_stem + "a"]));
    ASSERT_EQ(hexes[m_stem + "b"], "");
    OpenBrowser("3 files");
    const int a = SettledImage(0), b = SettledImage(1), c = SettledImage(2);
    EXPECT_GE(a, orvdl::kFirstThumbnailImage);
    EXPECT_EQ(b, orvdl::kPlaceholderImage);
    EXPECT_GE(c, orvdl::kFirstThumbnailImage);
    EXPECT_NE(a, c) << "two thumbnails, two images";
    for (const std::string& name : {m_stem + "a", m_stem + "c"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsCached(hexes[name]));
        EXPECT_EQ(PictureRequests(hexes[name]), 1u);
    }
    // The picture pane beside them shows the service's preview, or says there is none; neither
    // fetches an archive.
    for (const auto& [row, caption] : {std::pair{1, "No picture in this file"}, {0, ""}}) {
        ASSERT_TRUE(SelectListViewItem(m_files, row));
        EXPECT_TRUE(WaitUntil([&, caption = caption] {
            return ControlText(m_window, IDC_BROWSER_PICTURE_TEXT) == caption;
        })) << ControlText(m_window, IDC_BROWSER_PICTURE_TEXT);
    }
    EXPECT_EQ(LinesHolding(ExchangeServiceRequestLog(), {"/v1/files/" + m_stem, "/archive"}), 0u);
    Close();
}

// A second start shows the thumbnails from the disk cache: the exchange is not asked for them
// again; a file there that is not what its name says is deleted and fetched again.
TEST_F(ThumbnailTest, ASecondStartReadsTheCacheAndACorruptFileIsFetchedAgain) {
    PublishPictured(m_stem + "a", 180);
    const std::string hex = Hexes()[m_stem + "a"];
    ASSERT_TRUE(orvdl::IsThumbnailFileName(hex));
    OpenBrowser("1 file");
    ASSERT_GE(SettledImage(0), orvdl::kFirstThumbnailImage);
    Close();
    ASSERT_TRUE(IsCached(hex));
    const std::string path = CachedFile(hex);
    const std::vector<unsigned char> good = ReadBytes(path);
    ASSERT_EQ(PictureRequests(hex), 1u);

    OpenBrowser("1 file");
    EXPECT_GE(SettledImage(0), orvdl::kFirstThumbnailImage);
    Close();
    EXPECT_EQ(PictureRequests(hex), 1u) << "read from the cache";

    struct Corruption {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> flipped = good;
    flipped[flipped.size() / 2] ^= 0x40;
    const Corruption corruptions[] = {
        {"no picture at all", std::vector<unsigned char>(100, 'x')},
        {"the first half", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2)},
        {"one byte changed", flipped},
        {"empty", {}},
    };
    size_t fetched = 1;
    for (const Corruption& corruption : corruptions) {
        SCOPED_TRACE(corruption.what);
        ASSERT_TRUE(WriteBytes(path, corruption.bytes));
        OpenBrowser("1 file");
        EXPECT_GE(SettledImage(0), orvdl::kFirstThumbnailImage);
        Close();
        EXPECT_EQ(PictureRequests(hex), ++fetched);
        EXPECT_EQ(ReadBytes(path), good) << "replaced by the thumbnail fetched";
    }
}

// Scrolling a page down from the end of the first page of files fetches the next page once and
// the thumbnails of the rows then in view; the rows passed on the way fetch none.
TEST_F(ThumbnailTest, ScrollingAPageFetchesAtMostThatPageAndItsThumbnails) {
    constexpr int kFiles = 130;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%03d", i);
        names.push_back(m_stem + suffix);
        PublishPictured(names.back(), static_cast<unsigned char>(i * 251 % 256), 80, 60);
    }
    std::map<std::string, std::string> hexes = Hexes();
    ASSERT_EQ(hexes.size(), static_cast<size_t>(kFiles));
    // The requests for the thumbnails of rows first to last (not included).
    auto requests = [&](int first, int last) {
        std::set<std::string> asked; // two files may share a thumbnail
        for (int row = first; row < last; ++row)
            asked.insert(hexes[names[static_cast<size_t>(row)]]);
        size_t count = 0;
        for (const std::string& hex : asked)
            count += PictureRequests(hex);
        return count;
    };
    const size_t pagesBefore = ListRequests();
    OpenBrowser(std::to_string(kFiles) + " files");
    EXPECT_EQ(ListRequests(), pagesBefore + 1) << "the search's first page";
    const int perPage = static_cast<int>(SendMessageA(m_files, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(perPage, 2);
    ASSERT_LT(perPage, 40) << "rows as high as their thumbnails";
    // The rows in view, the last one shown in part among them.
    const int inView = perPage + 1;
    for (int row = 0; row < perPage; ++row)
        EXPECT_GE(SettledImage(row), orvdl::kFirstThumbnailImage) << row;
    // Down to rows of the first page short of its end, so that a page down (at least a page but
    // two rows) brings the row for the next page into view: their thumbnails, none of the rows
    // between.
    const int bottom = 102 - perPage;
    ASSERT_TRUE(ScrollListViewTo(m_files, bottom));
    const int top = static_cast<int>(SendMessageA(m_files, LVM_GETTOPINDEX, 0, 0));
    ASSERT_GT(top, inView);
    ASSERT_LT(top + inView, 100);
    for (int row = top; row <= bottom; ++row)
        EXPECT_GE(SettledImage(row), orvdl::kFirstThumbnailImage) << row;
    EXPECT_EQ(requests(inView, top), 0u) << "rows never in view";
    const size_t asked = requests(0, kFiles);
    EXPECT_LE(asked, static_cast<size_t>(2 * inView));
    const size_t pages = ListRequests();
    EXPECT_EQ(pages, pagesBefore + 1);

    // One page down: the next page of files, and the thumbnails of the rows now in view.
    SendMessageA(m_files, WM_VSCROLL, SB_PAGEDOWN, 0);
    const int next = static_cast<int>(SendMessageA(m_files, LVM_GETTOPINDEX, 0, 0));
    ASSERT_GT(next, top);
    ASSERT_GT(next + perPage, 100) << "the row for the next page in view";
    EXPECT_TRUE(WaitUntil([&] { return ListViewItemCount(m_files) == kFiles; }));
    for (int row = next; row < std::min(kFiles, next + perPage); ++row)
        EXPECT_GE(SettledImage(row), orvdl::kFirstThumbnailImage) << row;
    EXPECT_EQ(ListRequests(), pages + 1) << "one page";
    EXPECT_LE(requests(0, kFiles) - asked, static_cast<size_t>(inView));
    EXPECT_EQ(requests(next + inView, kFiles), 0u) << "rows below the page";
    Close();
}

} // namespace
