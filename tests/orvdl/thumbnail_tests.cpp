// The thumbnails of OrvDL's list over an exchange service, read back from the list view (each
// row's image), the download folder's cache and the request log of nginx in front of the service:
// a row shows its file's thumbnail, one without a picture the placeholder; a second start reads
// them from the disk cache; scrolling a page fetches no more than that page and its thumbnails;
// a cached file that is not what its name says is fetched again.
#include "ServiceFixture.h"

#include "ListViewDriver.h"
#include "ResourceIds.h"
#include "Thumbnails.h"
#include "Win32Owners.h"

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

// The bytes of a bitmap file of width x height pixels, 24 bits a pixel, of what draw draws on a
// white ground; empty when GDI cannot make it.
template <class Draw> std::string DrawnBitmap(int width, int height, Draw draw) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom up, as a bitmap file keeps its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    MemoryDC dc(CreateCompatibleDC(nullptr));
    if (!bitmap.IsValid() || !dc.IsValid() || bits == nullptr)
        return std::string();
    {
        SelectedObject selected(dc.Get(), bitmap.Get());
        RECT whole = {0, 0, width, height};
        FillRect(dc.Get(), &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        draw(dc.Get(), width, height);
        GdiFlush();
    }
    const uint32_t row = static_cast<uint32_t>((width * 3 + 3) / 4 * 4);
    const uint32_t pixels = row * static_cast<uint32_t>(height);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + pixels;
    info.bmiHeader.biSizeImage = pixels;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    bytes.append(static_cast<const char*>(bits), pixels);
    return bytes;
}

// Fills the polygon points in colour, outlined in outline.
void Shape(HDC dc, std::initializer_list<POINT> points, COLORREF colour, COLORREF outline) {
    BrushHandle brush(CreateSolidBrush(colour));
    PenHandle pen(CreatePen(PS_SOLID, 1, outline));
    SelectedObject brushSelected(dc, brush.Get());
    SelectedObject penSelected(dc, pen.Get());
    Polygon(dc, points.begin(), static_cast<int>(points.size()));
}

void Oval(HDC dc, int left, int top, int right, int bottom, COLORREF colour, COLORREF outline) {
    BrushHandle brush(CreateSolidBrush(colour));
    PenHandle pen(CreatePen(PS_SOLID, 1, outline));
    SelectedObject brushSelected(dc, brush.Get());
    SelectedObject penSelected(dc, pen.Get());
    Ellipse(dc, left, top, right, bottom);
}

void Label(HDC dc, const char* text, RECT box, int height, COLORREF colour) {
    LOGFONTA font = {};
    font.lfHeight = -height;
    font.lfWeight = FW_BOLD;
    lstrcpyA(font.lfFaceName, "Arial");
    UniqueHandle<GdiObjectTraits<HFONT>> made(CreateFontIndirectA(&font));
    SelectedObject selected(dc, made.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// A car's side on a track under an evening sky, in a livery of body and stripe.
std::string LiveryPicture(COLORREF body, COLORREF stripe, const char* number) {
    return DrawnBitmap(128, 96, [&](HDC dc, int w, int h) {
        for (int y = 0; y < h; ++y) {
            RECT line = {0, y, w, y + 1};
            BrushHandle sky(
                CreateSolidBrush(y < 62 ? RGB(120 + y, 150 + y, 200 + y / 2) : RGB(70, 72, 78)));
            FillRect(dc, &line, sky.Get());
        }
        Shape(dc,
              {{8, 66}, {14, 50}, {40, 44}, {54, 30}, {86, 30}, {100, 44}, {120, 48}, {122, 66}},
              body, RGB(20, 20, 20));
        Shape(dc, {{58, 34}, {84, 34}, {94, 44}, {52, 44}}, RGB(60, 90, 120), RGB(20, 20, 20));
        RECT band = {12, 52, 121, 57};
        BrushHandle paint(CreateSolidBrush(stripe));
        FillRect(dc, &band, paint.Get());
        Oval(dc, 58, 46, 76, 62, RGB(245, 245, 245), RGB(20, 20, 20));
        Label(dc, number, {58, 46, 76, 62}, 11, RGB(20, 20, 20));
        for (int x : {24, 92}) {
            Oval(dc, x, 58, x + 18, 76, RGB(25, 25, 25), RGB(10, 10, 10));
            Oval(dc, x + 5, 63, x + 13, 71, RGB(170, 170, 175), RGB(90, 90, 90));
        }
    });
}

// A face: skin, hair and, with beard, a grey beard.
std::string FacePicture(COLORREF skin, COLORREF hair, bool beard, COLORREF ground) {
    return DrawnBitmap(96, 96, [&](HDC dc, int w, int h) {
        RECT whole = {0, 0, w, h};
        BrushHandle back(CreateSolidBrush(ground));
        FillRect(dc, &whole, back.Get());
        Shape(dc, {{18, 96}, {26, 74}, {70, 74}, {78, 96}}, RGB(40, 60, 90), RGB(20, 30, 50));
        Oval(dc, 24, 14, 72, 74, skin, RGB(120, 80, 60));
        Shape(dc, {{24, 40}, {28, 16}, {48, 8}, {68, 16}, {72, 40}, {62, 24}, {34, 24}}, hair,
              hair);
        for (int x : {36, 54}) {
            Oval(dc, x, 38, x + 8, 44, RGB(255, 255, 255), RGB(60, 40, 30));
            Oval(dc, x + 2, 39, x + 6, 43, RGB(50, 70, 90), RGB(50, 70, 90));
        }
        if (beard)
            Shape(dc, {{26, 50}, {34, 68}, {48, 80}, {62, 68}, {70, 50}, {60, 60}, {36, 60}},
                  RGB(190, 190, 185), RGB(150, 150, 145));
        Shape(dc, {{42, 62}, {54, 62}, {48, 65}}, RGB(170, 70, 70), RGB(140, 50, 50));
    });
}

// A team's shield in colour with its letters.
std::string LogoPicture(COLORREF colour, COLORREF trim, const char* letters) {
    return DrawnBitmap(96, 96, [&](HDC dc, int, int) {
        Shape(dc, {{14, 10}, {82, 10}, {82, 50}, {48, 88}, {14, 50}}, trim, RGB(30, 30, 30));
        Shape(dc, {{20, 16}, {76, 16}, {76, 48}, {48, 80}, {20, 48}}, colour, colour);
        Label(dc, letters, {18, 20, 78, 60}, 26, trim);
    });
}

// A setup's sheet: the springs, dampers, wing and gears as bars.
std::string SetupPicture(COLORREF ground, std::initializer_list<int> values) {
    return DrawnBitmap(128, 96, [&](HDC dc, int w, int h) {
        RECT whole = {0, 0, w, h};
        BrushHandle back(CreateSolidBrush(ground));
        FillRect(dc, &whole, back.Get());
        Label(dc, "SETUP", {0, 2, w, 22}, 14, RGB(240, 240, 240));
        int y = 28;
        const COLORREF bars[] = {RGB(230, 160, 40), RGB(90, 190, 230), RGB(120, 210, 110),
                                 RGB(230, 90, 90)};
        size_t i = 0;
        for (int value : values) {
            RECT track = {14, y, 114, y + 10};
            RECT bar = {14, y, 14 + value, y + 10};
            BrushHandle dim(CreateSolidBrush(RGB(60, 60, 60)));
            BrushHandle lit(CreateSolidBrush(bars[i++ % 4]));
            FillRect(dc, &track, dim.Get());
            FillRect(dc, &bar, lit.Get());
            y += 16;
        }
    });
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
    ASSERT_EQ(
        PublishOnService(m_stem + "b.ozf", GzipArchive({{"car.veh", "wheels"}}), "Gorvath_vehfile"),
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
        {"the first half",
         std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2)},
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

// The picture of the browser in the README: files as players send them (skins, faces, logos and
// setups, each with a picture) found by a search, their thumbnails in the list, in a window made
// larger, the first chosen with its preview; two of them installed here.
TEST_F(ThumbnailTest, BrowserScreenshot) {
    struct File {
        const char* name;
        const char* dataType;
        const char* author;
        const char* description;
        std::string picture;
        bool installed;
    };
    const File files[] = {
        {"blue-comet.ozf", kSkin.c_str(), "Sanne Holt", "Pale blue comet livery, season 3 sponsors",
         LiveryPicture(RGB(120, 180, 230), RGB(250, 250, 250), "12"), false},
        {"crimson-falcon.ozf", kSkin.c_str(), "Mara Voss",
         "Gloss red livery with gold stripes, season 3",
         LiveryPicture(RGB(200, 30, 30), RGB(230, 190, 40), "7"), true},
        {"desert-rally.ozf", "Gorvath_vehfile", "Teo Brandt",
         "Loose gravel setup for the season 3 desert stages",
         SetupPicture(RGB(90, 70, 50), {70, 45, 88, 60}), false},
        {"harbour-crew.ozf", "Gorvath_logofile", "Jonas Pell", "Harbour Crew team logo, season 3",
         LogoPicture(RGB(20, 60, 120), RGB(240, 200, 60), "HC"), false},
        {"iron-wolves.ozf", "Gorvath_logofile", "Piet Aarden", "Iron Wolves emblem for season 3",
         LogoPicture(RGB(70, 70, 75), RGB(220, 220, 225), "IW"), false},
        {"night-runner.ozf", kSkin.c_str(), "Ilse Kormann",
         "Matte black livery for the season 3 night races",
         LiveryPicture(RGB(30, 30, 34), RGB(0, 200, 160), "21"), true},
        {"old-captain.ozf", "Gorvath_facefile", "Rhea Lind", "The old captain, bearded, season 3",
         FacePicture(RGB(225, 180, 150), RGB(200, 200, 195), true, RGB(150, 170, 150)), false},
        {"young-pilot.ozf", "Gorvath_facefile", "Lena Marsh",
         "Young pilot with short red hair, season 3 drivers",
         FacePicture(RGB(240, 200, 170), RGB(190, 80, 30), false, RGB(170, 190, 220)), false},
    };
    // Sent by a club's account, as a season's pack is.
    NamePublisher("GorvathGarage");
    orvdl::InstalledFiles installed;
    for (const File& file : files) {
        ASSERT_FALSE(file.picture.empty()) << file.name;
        const char* member =
            std::string_view(file.dataType) == "Gorvath_vehfile" ? "desert.veh" : "readme.txt";
        const std::vector<unsigned char> archive =
            GzipArchive({{"picture.bmp", file.picture}, {member, file.description}});
        ASSERT_EQ(PublishOnService(file.name, archive, file.dataType, nullptr, file.author,
                                   file.description),
                  FO_OK)
            << file.name;
        if (file.installed) {
            ASSERT_TRUE(installed.Remember(file.name, DigestOf(archive), "2026-12-01 10:00"));
        }
    }
    const std::string text = installed.Text();
    ASSERT_TRUE(WriteBytes(m_downloads / orvdl::kInstalledFileName,
                           std::vector<unsigned char>(text.begin(), text.end())));
    m_stem = "season 3";
    OpenBrowser("8 files");
    RECT bounds = {};
    ASSERT_TRUE(GetWindowRect(m_window, &bounds));
    // At the screen's corner, so that the whole window is on the screen the picture is taken of.
    ASSERT_TRUE(SetWindowPos(m_window, nullptr, 0, 0, bounds.right - bounds.left + 160,
                             bounds.bottom - bounds.top + 40, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(SendMessageA(m_files, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(150, 0)));
    ASSERT_TRUE(SendMessageA(m_files, LVM_SETCOLUMNWIDTH, 3, MAKELPARAM(250, 0)));
    ASSERT_TRUE(SendMessageA(m_files, LVM_SETCOLUMNWIDTH, 5, MAKELPARAM(100, 0)));
    for (int row = 0; row < 8; ++row)
        EXPECT_GE(SettledImage(row), orvdl::kFirstThumbnailImage) << row;
    ASSERT_TRUE(SelectListViewItem(m_files, 1));
    HWND picture = GetDlgItem(m_window, IDC_BROWSER_PICTURE);
    EXPECT_TRUE(
        WaitUntil([&] { return SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0; }));
    EXPECT_EQ(ListViewRows(m_files, 7).at(1).at(0), "crimson-falcon");
    EXPECT_EQ(ListViewRows(m_files, 7).at(1).at(6), "installed");
    EXPECT_TRUE(IsControlEnabled(m_window, IDC_BROWSER_REMOVE));
    EXPECT_TRUE(SaveWindowPng(m_window, ScreenshotPath("downloader-browser.png").c_str()));
    Close();
}

} // namespace
