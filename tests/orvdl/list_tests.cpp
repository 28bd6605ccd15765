// OrvDL without arguments: the browser dialog of the exchange's files, and downloads from it.
#include "OrvDLFixture.h"

#include "BrowserLayout.h"
#include "ListViewDriver.h"
#include "OrvfftpApi.h"
#include "ResourceIds.h"
#include "Win32Owners.h"

#include <commctrl.h>

#include <cstring>
#include <iterator>
#include <utility>

namespace {

const std::string kSkin = "Gorvath_skinfile";
constexpr int kColumns = 6;

} // namespace

TEST_F(OrvDLTest, BrowserDialogShowsTheExchangesFilesAndDownloads) {
    const std::vector<unsigned char> red = PlainArchive({{"red.bmp", std::string(3000, 'r')}});
    const std::vector<unsigned char> face = PlainArchive({{"face.bmp", "face"}});
    Publish("red.ozf", red, kSkin, "Ann Author", "A red skin");
    Publish("face-one.ozf", face, "Gorvath_facefile", "Bo Builder", "A face");
    RegisterStandIn(kSkin);
    RegisterStandIn("Gorvath_facefile");
    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    HWND files = GetDlgItem(window, IDC_BROWSER_FILES);
    ASSERT_NE(files, nullptr);

    // Ordered by name, shown without ".ozf"; sizes as Explorer shows them.
    const std::vector<std::vector<std::string>> expected = {
        {"face-one", "Face", "Bo Builder", "A face", std::to_string(face.size()) + " bytes",
         "tester"},
        {"red", "Skin", "Ann Author", "A red skin",
         std::to_string((red.size() + 1023) / 1024) + " KB", "tester"},
    };
    EXPECT_EQ(ListViewRows(files, kColumns), expected);
    SaveWindowPng(window, ScreenshotPath("downloader-list.png").c_str());

    // Download with the second file chosen: handed over, and the window stays.
    ASSERT_TRUE(SelectListViewItem(files, 1));
    ASSERT_TRUE(IsControlEnabled(window, IDOK));
    ASSERT_TRUE(PressButton(window, IDOK));
    const std::string saved = m_downloads / "red.ozf";
    EXPECT_EQ(WaitForStandIn(), Quoted(StandInPath()) + " -f" + saved + " -i" + saved + ".inf");
    EXPECT_EQ(ReadBytes(saved), red);
    EXPECT_TRUE(IsWindow(window));

    // A double-click downloads the file clicked; its '-' is not in the local name. The list
    // takes clicks again once the download has ended (the receiver's end is waited for).
    ASSERT_TRUE(DeleteFileA(StandInRecord().c_str()));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(window) && IsWindowEnabled(files); }));
    ASSERT_TRUE(DoubleClickListViewItem(files, 0));
    const std::string face_saved = m_downloads / "face_one.ozf";
    EXPECT_EQ(WaitForStandIn(),
              Quoted(StandInPath()) + " -f" + face_saved + " -i" + face_saved + ".inf");
    EXPECT_EQ(ReadBytes(face_saved), face);

    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);
}

// A file the receiving program did not install is not marked nor remembered, and the status line
// says what came of it.
TEST_F(OrvDLTest, FileNotInstalledByTheReceiverIsNotMarked) {
    struct Case {
        DWORD exitCode;
        const char* status;
    };
    const Case cases[] = {
        {100, "\"red.ozf\" was not installed: the file already installed was kept."},
        {101, "\"red.ozf\" was not installed: the program that received it ended with code 101."},
    };
    Publish("red.ozf", PlainArchive({{"red.bmp", "r"}}), kSkin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        m_registration.clear();
        RegisterStandIn(kSkin, 1, c.exitCode);
        DeleteFileA(StandInRecord().c_str());
        Start("");
        HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
        ASSERT_NE(window, nullptr);
        HWND files = GetDlgItem(window, IDC_BROWSER_FILES);
        ASSERT_TRUE(SelectListViewItem(files, 0));
        ASSERT_TRUE(PressButton(window, IDOK));
        EXPECT_FALSE(WaitForStandIn().empty());
        EXPECT_TRUE(WaitUntil([&] { return ControlText(window, IDC_BROWSER_STATUS) == c.status; }))
            << ControlText(window, IDC_BROWSER_STATUS);
        EXPECT_EQ(ListViewRows(files, kColumns + 1).at(0).at(6), "");
        EXPECT_FALSE(InstalledRecord("red.ozf").has_value());
        EXPECT_TRUE(IsWindow(window));
        ASSERT_TRUE(PressButton(window, IDCANCEL));
        ExpectExit(0);
    }
}

// Every column's title fits beside its sort mark, measured with the header's font.
TEST_F(OrvDLTest, ColumnTitlesFitBesideTheSortMark) {
    const char* titles[] = {"Name", "Kind",     "Author",   "Description",
                            "Size", "Uploader", "Installed"};
    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    HWND files = GetDlgItem(window, IDC_BROWSER_FILES);
    HWND header = reinterpret_cast<HWND>(SendMessageA(files, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    // The header's font is the dialog's, its template's "MS Sans Serif" of 8 points (another
    // process's font cannot be read here).
    WindowDC screen = ClientDC(nullptr);
    UniqueHandle<GdiObjectTraits<HFONT>> same = TemplateFont(screen.Get());
    SelectedObject selected(screen.Get(), same.Get());
    const int margin = 3 * GetSystemMetrics(SM_CXEDGE);
    for (int c = 0; c < static_cast<int>(std::size(titles)); ++c) {
        SCOPED_TRACE(titles[c]);
        ASSERT_TRUE(ClickListViewColumn(files, c));
        SIZE text = {};
        ASSERT_TRUE(GetTextExtentPoint32A(screen.Get(), titles[c],
                                          static_cast<int>(std::strlen(titles[c])), &text));
        const int width = static_cast<int>(SendMessageA(files, LVM_GETCOLUMNWIDTH, c, 0));
        RECT bounds = {};
        ASSERT_TRUE(GetWindowRect(header, &bounds));
        const int height = bounds.bottom - bounds.top; // the sort mark's width
        EXPECT_GE(width, text.cx + 2 * margin + height);
    }
    RequestClose(window);
    ExpectExit(0);
}

// An empty exchange shows an empty list, with nothing to download.
TEST_F(OrvDLTest, EmptyExchange) {
    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(ListViewRows(GetDlgItem(window, IDC_BROWSER_FILES), kColumns).empty());
    EXPECT_FALSE(IsControlEnabled(window, IDOK));
    RequestClose(window);
    ExpectExit(0);
}

// A failed download from the list shows its box over the list, which stays.
TEST_F(OrvDLTest, FailedDownloadFromTheList) {
    Publish("red.ozf", PlainArchive({{"red.bmp", "r"}}), "Gorvath_strangefile");
    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PressButton(window, IDOK));
    HWND box = m_run.WaitForWindow(kDialogClass, "Trazzle Download");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box),
              "No program is registered to open \"red.ozf\" (its kind is \"Gorvath_strangefile\"). "
              "Nothing was downloaded.");
    EXPECT_EQ(GetWindow(box, GW_OWNER), window);
    ASSERT_TRUE(PressButton(box, IDOK));
    ASSERT_TRUE(m_run.WaitUntilGone(box));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(DownloadedFiles().empty());
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);
}

// An exchange that cannot be reached or read: the window still opens, lists what this machine
// installed with nothing to download, and its status line says what failed.
TEST_F(OrvDLTest, ExchangeThatCannotBeListedShowsWhatIsInstalled) {
    orvdl::InstalledFiles installed;
    ASSERT_TRUE(installed.Remember("red.ozf", "sha256:aa", "2026-12-01 10:00"));
    ASSERT_TRUE(installed.Remember("Blue.ozf", "sha256:bb", "2026-12-02 11:00"));
    const std::string text = installed.Text();
    ASSERT_TRUE(WriteBytes(m_downloads / orvdl::kInstalledFileName,
                           std::vector<unsigned char>(text.begin(), text.end())));
    const char* settings[] = {"not a full path", "http://127.0.0.1:1/"};
    for (const char* setting : settings) {
        SCOPED_TRACE(setting);
        ScopedRegistryValue unusable =
            ScopedRegistryValue::Text(kExchangeSettingKey, kExchangeValue, setting);
        Start("");
        HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
        ASSERT_NE(window, nullptr);
        const std::string status = ControlText(window, IDC_BROWSER_STATUS);
        const std::string start = "The exchange's files cannot be listed: ";
        const std::string end = " The files installed here are listed; Refresh tries again.";
        ASSERT_GT(status.size(), start.size() + end.size()) << status;
        EXPECT_EQ(status.substr(0, start.size()), start);
        EXPECT_EQ(status.substr(status.size() - end.size()), end);
        const std::vector<std::vector<std::string>> expected = {
            {"Blue", "", "", "", "", "", "installed"},
            {"red", "", "", "", "", "", "installed"},
        };
        EXPECT_EQ(ListViewRows(GetDlgItem(window, IDC_BROWSER_FILES), kColumns + 1), expected);
        EXPECT_FALSE(IsControlEnabled(window, IDOK));
        // The first row is chosen, but it is not a file listed from the exchange.
        EXPECT_FALSE(IsControlEnabled(window, IDC_BROWSER_REPORT));
        EXPECT_TRUE(IsControlEnabled(window, IDC_BROWSER_REFRESH));
        EXPECT_EQ(m_run.Windows(kDialogClass).size(), 1u) << "no box";
        // Retry still cannot reach it, and says so again.
        ASSERT_TRUE(PressButton(window, IDC_BROWSER_REFRESH));
        EXPECT_EQ(ControlText(window, IDC_BROWSER_STATUS).substr(0, start.size()), start);
        // A search keeps the names that hold its text, and still says why the exchange is not
        // listed.
        ASSERT_TRUE(SetControlText(window, IDC_BROWSER_SEARCH, "BLU"));
        EXPECT_TRUE(WaitUntil([&] {
            return ListViewRows(GetDlgItem(window, IDC_BROWSER_FILES), 1) ==
                   std::vector<std::vector<std::string>>{{"Blue"}};
        }));
        EXPECT_EQ(ControlText(window, IDC_BROWSER_STATUS).substr(0, start.size()), start);
        EXPECT_FALSE(IsControlEnabled(window, IDOK));
        ASSERT_TRUE(PressButton(window, IDCANCEL));
        ExpectExit(0);
    }
}

namespace {

// Where control id of window is, in window's client coordinates.
RECT PlaceOf(HWND window, int id) {
    RECT place = {};
    GetWindowRect(GetDlgItem(window, id), &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

SIZE SizeOf(HWND window) {
    RECT bounds = {};
    GetWindowRect(window, &bounds);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

} // namespace

// The window can be resized and maximized; the list grows with it, the picture keeps its width at
// the right and the buttons stay at the bottom right; its size and column widths come back at the
// next start.
TEST_F(OrvDLTest, BrowserWindowFollowsItsSizeAndRemembersIt) {
    constexpr int kDescriptionColumn = 3;
    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    const SIZE first = SizeOf(window);
    const RECT list = PlaceOf(window, IDC_BROWSER_FILES);
    const RECT picture = PlaceOf(window, IDC_BROWSER_PICTURE);
    const RECT download = PlaceOf(window, IDOK);
    const RECT close = PlaceOf(window, IDCANCEL);
    const RECT remove = PlaceOf(window, IDC_BROWSER_REMOVE);
    const RECT upload = PlaceOf(window, IDC_BROWSER_UPLOAD);
    const RECT settings = PlaceOf(window, IDC_BROWSER_SETTINGS);
    const RECT shown = PlaceOf(window, IDC_BROWSER_SHOW);
    // At the template's size the top row's controls and the bottom row's buttons do not meet.
    EXPECT_LE(shown.right, settings.left);
    EXPECT_LE(upload.right, remove.left);

    const SIZE larger = {first.cx + 120, first.cy + 80};
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, larger.cx, larger.cy,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_TRUE(
        WaitUntil([&] { return PlaceOf(window, IDC_BROWSER_FILES).right == list.right + 120; }));
    const RECT grown = PlaceOf(window, IDC_BROWSER_FILES);
    EXPECT_EQ(grown.left, list.left);
    EXPECT_EQ(grown.bottom, list.bottom + 80);
    const RECT moved = PlaceOf(window, IDC_BROWSER_PICTURE);
    EXPECT_EQ(moved.left, picture.left + 120);
    EXPECT_EQ(moved.right - moved.left, picture.right - picture.left);
    EXPECT_EQ(moved.top, picture.top);
    for (const auto& [id, before] : {std::pair{IDOK, download}, std::pair{IDCANCEL, close},
                                     std::pair{IDC_BROWSER_REMOVE, remove}}) {
        SCOPED_TRACE(id);
        const RECT after = PlaceOf(window, id);
        EXPECT_EQ(after.left, before.left + 120);
        EXPECT_EQ(after.top, before.top + 80);
    }
    // Upload stays at the left of the bottom, Exchange settings at the right of the top, the
    // filters where they were.
    EXPECT_EQ(PlaceOf(window, IDC_BROWSER_UPLOAD).left, upload.left);
    EXPECT_EQ(PlaceOf(window, IDC_BROWSER_UPLOAD).top, upload.top + 80);
    EXPECT_EQ(PlaceOf(window, IDC_BROWSER_SETTINGS).left, settings.left + 120);
    EXPECT_EQ(PlaceOf(window, IDC_BROWSER_SETTINGS).top, settings.top);
    EXPECT_EQ(PlaceOf(window, IDC_BROWSER_SHOW).left, shown.left);
    HWND files = GetDlgItem(window, IDC_BROWSER_FILES);
    ASSERT_TRUE(SendMessageA(files, LVM_SETCOLUMNWIDTH, kDescriptionColumn, MAKELPARAM(222, 0)));
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);

    Start("");
    window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    const SIZE again = SizeOf(window);
    EXPECT_EQ(again.cx, larger.cx);
    EXPECT_EQ(again.cy, larger.cy);
    EXPECT_EQ(SendMessageA(GetDlgItem(window, IDC_BROWSER_FILES), LVM_GETCOLUMNWIDTH,
                           kDescriptionColumn, 0),
              222);
    EXPECT_EQ(PlaceOf(window, IDC_BROWSER_FILES).right, list.right + 120);
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);
}

// A remembered size beyond the screen's work area or below the template's is not taken.
TEST_F(OrvDLTest, BrowserWindowIgnoresAnUnfitRememberedSize) {
    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    const SIZE first = SizeOf(window);
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);
    RECT work = {};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    const SIZE cases[] = {
        {work.right - work.left + 1, first.cy},
        {first.cx, work.bottom - work.top + 1},
        {first.cx - 1, first.cy + 10},
        {first.cx + 10, first.cy - 1},
    };
    for (const SIZE& stored : cases) {
        SCOPED_TRACE(std::to_string(stored.cx) + " x " + std::to_string(stored.cy));
        ScopedRegistryValue width = ScopedRegistryValue::Number(
            kBrowserSettingsKey, orvdl::kBrowserWidthValue, static_cast<DWORD>(stored.cx));
        ScopedRegistryValue height = ScopedRegistryValue::Number(
            kBrowserSettingsKey, orvdl::kBrowserHeightValue, static_cast<DWORD>(stored.cy));
        Start("");
        window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
        ASSERT_NE(window, nullptr);
        const SIZE shown = SizeOf(window);
        EXPECT_EQ(shown.cx, first.cx);
        EXPECT_EQ(shown.cy, first.cy);
        RequestClose(window);
        ExpectExit(0);
    }
}

// F5 and Refresh list the exchange again: a file added since shows, the file chosen stays chosen
// and the list starts at its top.
TEST_F(OrvDLTest, RefreshListsTheExchangeAgainKeepingTheChoice) {
    Publish("red.ozf", PlainArchive({{"red.bmp", "r"}}), kSkin);
    Publish("green.ozf", PlainArchive({{"green.bmp", "g"}}), kSkin);
    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    HWND files = GetDlgItem(window, IDC_BROWSER_FILES);
    auto names = [&] {
        std::vector<std::string> shown;
        for (const std::vector<std::string>& row : ListViewRows(files, kColumns))
            shown.push_back(row.at(0));
        return shown;
    };
    auto selected = [&] {
        return static_cast<int>(SendMessageA(files, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                             MAKELPARAM(LVNI_SELECTED, 0)));
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"green", "red"}));
    ASSERT_TRUE(SelectListViewItem(files, 1));

    struct Case {
        const char* how;
        const char* added;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"F5", "blue.ozf", {"blue", "green", "red"}},
        {"Refresh", "amber.ozf", {"amber", "blue", "green", "red"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Publish(c.added, PlainArchive({{"a.bmp", "a"}}), kSkin);
        if (std::strcmp(c.how, "F5") == 0)
            ASSERT_TRUE(PostMessageA(files, WM_KEYDOWN, VK_F5, 1));
        else
            ASSERT_TRUE(PressButton(window, IDC_BROWSER_REFRESH));
        EXPECT_TRUE(WaitUntil([&] { return names() == c.expected; }));
        EXPECT_EQ(names(), c.expected);
        EXPECT_EQ(selected(), static_cast<int>(c.expected.size()) - 1) << "red stays chosen";
        EXPECT_EQ(SendMessageA(files, LVM_GETTOPINDEX, 0, 0), 0);
    }
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);
}

namespace {

// Chooses entry index of the combo box id, as a click would; the search is done on return.
void ChooseEntry(HWND window, int id, int index) {
    HWND combo = GetDlgItem(window, id);
    ASSERT_NE(SendMessageA(combo, CB_SETCURSEL, index, 0), CB_ERR);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

std::vector<std::string> ShownNames(HWND window) {
    std::vector<std::string> names;
    for (const std::vector<std::string>& row :
         ListViewRows(GetDlgItem(window, IDC_BROWSER_FILES), 1))
        names.push_back(row.at(0));
    return names;
}

} // namespace

// The installed filter shows every file or what this machine installed, together with the kind
// and the search (an exchange folder names no digests: nothing there is an update).
TEST_F(OrvDLTest, InstalledFilterWithTheKindAndTheSearch) {
    const std::vector<unsigned char> red = PlainArchive({{"red.bmp", "red"}});
    const std::vector<unsigned char> blue = PlainArchive({{"blue.bmp", "blue"}});
    const std::vector<unsigned char> face = PlainArchive({{"face.bmp", "face"}});
    Publish("red.ozf", red, kSkin, "Ann Author", "A red skin");
    Publish("blue.ozf", blue, kSkin, "Bo Builder", "A blue skin");
    Publish("face.ozf", face, "Gorvath_facefile", "Cy Carver", "A face");
    Publish("gold.ozf", PlainArchive({{"gold.bmp", "gold"}}), kSkin, "Di Dyer", "A gold skin");
    orvdl::InstalledFiles installed;
    ASSERT_TRUE(installed.Remember("red.ozf", DigestOf(red), "2026-12-01 10:00"));
    ASSERT_TRUE(installed.Remember("face.ozf", DigestOf(face), "2026-12-01 10:00"));
    ASSERT_TRUE(installed.Remember("blue.ozf", DigestOf(blue), "2026-12-01 10:00"));
    const std::string text = installed.Text();
    ASSERT_TRUE(WriteBytes(m_downloads / orvdl::kInstalledFileName,
                           std::vector<unsigned char>(text.begin(), text.end())));
    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    HWND shown = GetDlgItem(window, IDC_BROWSER_SHOW);
    ASSERT_EQ(SendMessageA(shown, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ControlText(window, IDC_BROWSER_SHOW), "All files");
    // A folder lists by name alone.
    EXPECT_EQ(SendDlgItemMessageA(window, IDC_BROWSER_SORT, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(ControlText(window, IDC_BROWSER_SORT), "Name");

    struct Case {
        int kind, show;
        const char* search;
        std::vector<std::string> names;
        const char* status;
    };
    const Case cases[] = {
        {0, 1, "", {"blue", "face", "red"}, "3 files match"},
        {1, 1, "", {"blue", "red"}, "2 files match"},
        {1, 0, "", {"blue", "gold", "red"}, "3 files match"},
        {0, 1, "skin", {"blue", "red"}, "2 files match"},
        {0, 1, "Cy", {"face"}, "1 file matches"},
        {0, 1, "gold", {}, "No file matches"},
        {0, 0, "", {"blue", "face", "gold", "red"}, "4 files match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.show) + " " + c.search);
        ASSERT_NE(SendDlgItemMessageA(window, IDC_BROWSER_KIND, CB_SETCURSEL, c.kind, 0), CB_ERR);
        ASSERT_TRUE(SetControlText(window, IDC_BROWSER_SEARCH, c.search));
        ChooseEntry(window, IDC_BROWSER_SHOW, c.show);
        EXPECT_EQ(ShownNames(window), c.names);
        EXPECT_EQ(ControlText(window, IDC_BROWSER_STATUS), c.status);
    }
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);
}

// Upload... starts the wizard registered as the upload launcher with an empty command line; a
// box says so when none is registered.
TEST_F(OrvDLTest, UploadStartsTheWizard) {
    Start("");
    HWND window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PressButton(window, IDC_BROWSER_UPLOAD));
    ExpectBox("The upload wizard (Zendrel.exe) cannot be found: it is not registered with the "
              "downloader. Installing Trazzle for Gorvath again registers it.");
    EXPECT_FALSE(FileExists(StandInRecord()));

    RegisterStandIn("Gorvath_uploadlauncher", 0);
    ASSERT_TRUE(PressButton(window, IDC_BROWSER_UPLOAD));
    EXPECT_EQ(WaitForStandIn(), Quoted(StandInPath()));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(m_run.Windows(kDialogClass).size(), 1u) << "no box";
    ASSERT_TRUE(PressButton(window, IDCANCEL));
    ExpectExit(0);
}
