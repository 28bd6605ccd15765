// OrvDL's browser dialog as a browser of an exchange service, read back from its controls: pages
// fetched as they come into view, the search box, the kind filter, the order of a clicked column
// and the status line's count, the chosen file's picture and its cache, and the marks of what was
// installed with the update that Download fetches. Every test searches for a stem of its own, so
// that the files of other tests do not count.
#include "ServiceFixture.h"

#include "ListViewDriver.h"
#include "ResourceIds.h"

#include <commctrl.h>

#include <algorithm>

namespace {

const std::string kSkin = "Gorvath_skinfile";
const std::string kFace = "Gorvath_facefile";
constexpr int kColumns = 7;
constexpr int kNameColumn = 0, kAuthorColumn = 2, kSizeColumn = 4, kMarkColumn = 6;

// The bytes of the smallest baseline JPEG file: one block of 8 x 8 grey pixels (every
// coefficient 0), one Huffman code of one bit for the DC difference 0 and one for the end of the
// block.
std::string JpegFile() {
    const unsigned char head[] = {0xFF, 0xD8, // start of image
                                  0xFF, 0xE0, 0x00, 0x10, 'J',  'F',
                                  'I',  'F',  0x00, 0x01, 0x01, 0x00, // JFIF, 1.1
                                  0x00, 0x01, 0x00, 0x01, 0x00, 0x00, // 1:1, no thumbnail
                                  0xFF, 0xDB, 0x00, 0x43, 0x00};      // quantisation table 0
    std::string bytes(reinterpret_cast<const char*>(head), sizeof head);
    bytes.append(64, '\x01');
    const unsigned char rest[] = {
        0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00, // 8 x 8, grey
        0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0x00, // DC
        0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0x00,       // AC
        0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, // scan of component 1
        0x3F,                                                       // "0" "0", then padding
        0xFF, 0xD9};                                                // end of image
    bytes.append(reinterpret_cast<const char*>(rest), sizeof rest);
    return bytes;
}

class BrowserTest : public OrvDLServiceTest {
protected:
    // Starts OrvDL without arguments; m_window is then its browser dialog and m_files its list.
    void OpenBrowser() {
        Start("");
        m_window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
        ASSERT_NE(m_window, nullptr);
        m_files = GetDlgItem(m_window, IDC_BROWSER_FILES);
        ASSERT_NE(m_files, nullptr);
    }
    // Types text into the search box (the status line then says the search is on its way) and
    // waits for the status line to say status.
    void Search(const std::string& text, const std::string& status) {
        ASSERT_TRUE(SetControlText(m_window, IDC_BROWSER_SEARCH, text));
        EXPECT_EQ(ControlText(m_window, IDC_BROWSER_STATUS), "Searching...");
        ExpectStatus(status);
    }
    void ExpectStatus(const std::string& status) {
        EXPECT_TRUE(WaitUntil([&] { return ControlText(m_window, IDC_BROWSER_STATUS) == status; }))
            << ControlText(m_window, IDC_BROWSER_STATUS);
    }
    // Chooses entry index of the kind filter (0: every kind), as a click would; the search is
    // done when the call returns.
    void ChooseKind(int index) {
        HWND kinds = GetDlgItem(m_window, IDC_BROWSER_KIND);
        ASSERT_NE(SendMessageA(kinds, CB_SETCURSEL, index, 0), CB_ERR);
        SendMessageA(m_window, WM_COMMAND, MAKEWPARAM(IDC_BROWSER_KIND, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(kinds));
    }
    // Chooses entry index of the sort box, as a click would; the search is done on return.
    void ChooseOrder(int index) {
        HWND orders = GetDlgItem(m_window, IDC_BROWSER_SORT);
        ASSERT_NE(SendMessageA(orders, CB_SETCURSEL, index, 0), CB_ERR);
        SendMessageA(m_window, WM_COMMAND, MAKEWPARAM(IDC_BROWSER_SORT, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(orders));
    }
    // Chooses entry index of the installed filter, as a click would.
    void ChooseShown(int index) {
        HWND shown = GetDlgItem(m_window, IDC_BROWSER_SHOW);
        ASSERT_NE(SendMessageA(shown, CB_SETCURSEL, index, 0), CB_ERR);
        SendMessageA(m_window, WM_COMMAND, MAKEWPARAM(IDC_BROWSER_SHOW, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(shown));
    }
    // The texts of column of every row shown.
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (const std::vector<std::string>& row : ListViewRows(m_files, kColumns))
            texts.push_back(row.at(static_cast<size_t>(column)));
        return texts;
    }
    // Waits until column shows texts.
    void ExpectColumn(int column, const std::vector<std::string>& texts) {
        EXPECT_TRUE(WaitUntil([&] { return Column(column) == texts; }));
        EXPECT_EQ(Column(column), texts);
    }
    // Chooses row index and waits for the picture's caption to say caption.
    void ExpectPicture(int index, const std::string& caption) {
        ASSERT_TRUE(SelectListViewItem(m_files, index));
        EXPECT_TRUE(WaitUntil([&] {
            return ControlText(m_window, IDC_BROWSER_PICTURE_TEXT) == caption;
        })) << ControlText(m_window, IDC_BROWSER_PICTURE_TEXT);
    }
    int TopIndex() const { return static_cast<int>(SendMessageA(m_files, LVM_GETTOPINDEX, 0, 0)); }
    int SelectedItem() const {
        return static_cast<int>(SendMessageA(m_files, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                             MAKELPARAM(LVNI_SELECTED, 0)));
    }
    void Close() {
        ASSERT_TRUE(PressButton(m_window, IDCANCEL));
        ExpectExit(0);
    }

    std::string m_stem = UniqueName("Br");
    HWND m_window = nullptr;
    HWND m_files = nullptr;
};

// A search of 130 files shows its first page and a row for the rest; bringing the end into view
// fetches the next page; the status line has the exchange's total from the first page on.
TEST_F(BrowserTest, PagesAreFetchedAsTheyComeIntoView) {
    std::vector<std::string> names;
    for (int i = 0; i < 130; ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%03d", i);
        names.push_back(m_stem + suffix);
        ASSERT_EQ(PublishOnService(names.back() + ".ozf", GzipArchive({{"f.txt", "file"}}), kSkin),
                  FO_OK);
    }
    OpenBrowser();
    Search(m_stem, "130 files");
    EXPECT_EQ(ListViewItemCount(m_files), 101) << "the first page, and a row for the rest";
    std::vector<std::string> shown = Column(kNameColumn);
    ASSERT_EQ(shown.size(), 101u);
    EXPECT_EQ(shown.back(), "Loading more files...");
    shown.pop_back();
    EXPECT_EQ(shown, std::vector<std::string>(names.begin(), names.begin() + 100));

    ASSERT_TRUE(ScrollListViewTo(m_files, 100));
    ExpectStatus("130 files");
    EXPECT_EQ(Column(kNameColumn), names);

    // A new order, kind or search shows its files from the top, whatever was scrolled.
    EXPECT_GT(TopIndex(), 0);
    ASSERT_TRUE(ClickListViewColumn(m_files, kNameColumn));
    ExpectColumn(kNameColumn, std::vector<std::string>(names.rbegin(), names.rend()));
    EXPECT_EQ(TopIndex(), 0);
    ASSERT_TRUE(ScrollListViewTo(m_files, 129));
    EXPECT_GT(TopIndex(), 0);
    ChooseKind(1); // Skin: all of them
    ExpectStatus("130 files");
    EXPECT_EQ(TopIndex(), 0);
    ASSERT_TRUE(ScrollListViewTo(m_files, 129));
    EXPECT_GT(TopIndex(), 0);
    Search(m_stem + "1", "30 files");
    EXPECT_EQ(TopIndex(), 0);

    // The exchange's own order is served a page at a time too: the newest first.
    Search(m_stem, "130 files");
    ChooseOrder(3); // Newest
    EXPECT_EQ(ControlText(m_window, IDC_BROWSER_SORT), "Newest");
    EXPECT_EQ(ListViewItemCount(m_files), 101) << "one page, not every file";
    shown = Column(kNameColumn);
    ASSERT_EQ(shown.size(), 101u);
    shown.pop_back();
    EXPECT_EQ(shown, std::vector<std::string>(names.rbegin(), names.rbegin() + 100));
    ExpectStatus("130 files");
    ASSERT_TRUE(ScrollListViewTo(m_files, 100));
    ExpectColumn(kNameColumn, std::vector<std::string>(names.rbegin(), names.rend()));
    Close();
}

// The sort box offers the exchange service's orders and lists in the one chosen; a click on a
// column header goes back to the rows' own order, the box at "Name".
TEST_F(BrowserTest, TheSortBoxListsInTheExchangesOrder) {
    for (const char* suffix : {"a", "b", "c"})
        ASSERT_EQ(PublishOnService(m_stem + suffix + ".ozf", GzipArchive({{"f.txt", suffix}}),
                                   kSkin),
                  FO_OK);
    ASSERT_EQ(ReplaceOnService(m_stem + "a.ozf", GzipArchive({{"f.txt", "a again"}})), FO_OK);
    OpenBrowser();
    HWND orders = GetDlgItem(m_window, IDC_BROWSER_SORT);
    std::vector<std::string> labels;
    // Each entry read as the box shows it when chosen (without telling the dialog).
    for (LRESULT i = 0; i < SendMessageA(orders, CB_GETCOUNT, 0, 0); ++i) {
        ASSERT_NE(SendMessageA(orders, CB_SETCURSEL, i, 0), CB_ERR);
        labels.push_back(ControlText(m_window, IDC_BROWSER_SORT));
    }
    ASSERT_NE(SendMessageA(orders, CB_SETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(labels, (std::vector<std::string>{"Name", "Most downloaded", "Best rated", "Newest",
                                                "Recently updated"}));
    EXPECT_EQ(ControlText(m_window, IDC_BROWSER_SORT), "Name");
    Search(m_stem, "3 files");

    const std::string a = m_stem + "a", b = m_stem + "b", c = m_stem + "c";
    struct Case {
        int order;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {3, {c, b, a}}, // Newest
        {4, {a, c, b}}, // Recently updated: a was sent again last
        {1, {a, b, c}}, // Most downloaded: none yet, by name
        {0, {a, b, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.order);
        ChooseOrder(k.order);
        EXPECT_EQ(Column(kNameColumn), k.names);
        EXPECT_EQ(ControlText(m_window, IDC_BROWSER_STATUS), "3 files");
    }

    ChooseOrder(3);
    ASSERT_TRUE(ClickListViewColumn(m_files, kNameColumn));
    ExpectColumn(kNameColumn, {a, b, c});
    EXPECT_EQ(ControlText(m_window, IDC_BROWSER_SORT), "Name");
    Close();
}

TEST_F(BrowserTest, SearchKindFilterOrderAndTheCount) {
    const std::vector<unsigned char> face = GzipArchive({{"b.bmp", std::string(1000, 'b')}});
    ASSERT_EQ(PublishOnService(m_stem + "a.ozf", GzipArchive({{"a.bmp", std::string(3000, 'a')}}),
                               kSkin, nullptr, "Zed", "a blue skin " + m_stem),
              FO_OK);
    ASSERT_EQ(PublishOnService(m_stem + "b.ozf", face, kFace, nullptr, "Amy", "a face"), FO_OK);
    ASSERT_EQ(PublishOnService(m_stem + "c.ozf", PlainArchive({{"c.bmp", MixedText(30000, 4)}}),
                               kSkin, nullptr, "bo", "a red skin"),
              FO_OK);
    OpenBrowser();
    Search(m_stem, "3 files");
    EXPECT_EQ(Column(kNameColumn),
              (std::vector<std::string>{m_stem + "a", m_stem + "b", m_stem + "c"}));
    EXPECT_EQ(
        ListViewRows(m_files, kColumns).at(1),
        (std::vector<std::string>{m_stem + "b", "Face", "Amy", "a face",
                                  std::to_string(face.size()) + " bytes", PublisherName(), ""}));

    ChooseKind(1); // Skin
    ExpectStatus("2 files");
    ExpectColumn(kNameColumn, {m_stem + "a", m_stem + "c"});

    // A click on Author sorts by it ignoring case, a second click the other way round; the file
    // chosen stays chosen.
    ASSERT_TRUE(SelectListViewItem(m_files, 1));
    ASSERT_TRUE(ClickListViewColumn(m_files, kAuthorColumn));
    ExpectColumn(kAuthorColumn, {"bo", "Zed"});
    EXPECT_EQ(SelectedItem(), 0);
    ASSERT_TRUE(ClickListViewColumn(m_files, kAuthorColumn));
    ExpectColumn(kAuthorColumn, {"Zed", "bo"});
    // Sizes as numbers: 30 KB after 3 KB's archive.
    ASSERT_TRUE(ClickListViewColumn(m_files, kSizeColumn));
    ExpectColumn(kNameColumn, {m_stem + "a", m_stem + "c"});
    ASSERT_TRUE(ClickListViewColumn(m_files, kSizeColumn));
    ExpectColumn(kNameColumn, {m_stem + "c", m_stem + "a"});

    // The search takes the description too, ignoring case.
    ChooseKind(0);
    Search("BLUE SKIN " + m_stem, "1 file");
    ExpectColumn(kNameColumn, {m_stem + "a"});
    Search(m_stem + "nothing", "No file matches");
    EXPECT_EQ(ListViewItemCount(m_files), 0);
    EXPECT_FALSE(IsControlEnabled(m_window, IDOK));
    Close();
}

// The picture of the chosen file: the service's preview of it (made of its first bitmap member,
// else its first JPEG one), without a caption, fetched when the file is chosen and kept; a file
// without one says so; with the service gone a kept picture still shows, another cannot be
// fetched.
TEST_F(BrowserTest, ThePictureOfTheChosenFileIsFetchedAndKept) {
    ASSERT_EQ(PublishOnService(m_stem + "a.ozf",
                               GzipArchive({{"notes.txt", "about it"},
                                            {"skin.bmp", BitmapFile(8, 6, 200)},
                                            {"other.bmp", BitmapFile(2, 2, 10)}}),
                               kSkin),
              FO_OK);
    ASSERT_EQ(
        PublishOnService(m_stem + "b.ozf", GzipArchive({{"car.veh", "wheels"}}), "Gorvath_vehfile"),
        FO_OK);
    ASSERT_EQ(PublishOnService(m_stem + "c.ozf", GzipArchive({{"face.bmp", BitmapFile(4, 4, 90)}}),
                               kFace),
              FO_OK);
    ASSERT_EQ(PublishOnService(m_stem + "d.ozf",
                               GzipArchive({{"logo.txt", "a logo"}, {"logo.jpg", JpegFile()}}),
                               "Gorvath_logofile"),
              FO_OK);
    OpenBrowser();
    Search(m_stem, "4 files");
    HWND picture = GetDlgItem(m_window, IDC_BROWSER_PICTURE);
    ExpectPicture(0, "");
    EXPECT_NE(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_TRUE(IsWindowVisible(picture));
    // Without a picture the last one does not stay on show.
    ExpectPicture(1, "No picture in this file");
    EXPECT_EQ(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_FALSE(IsWindowVisible(picture));
    ExpectPicture(3, "");
    EXPECT_NE(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_TRUE(IsWindowVisible(picture));

    UseExchange("http://127.0.0.1:1/");
    ExpectPicture(0, "");
    EXPECT_NE(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    ExpectPicture(2, "The picture could not be fetched");
    Close();
}

// A file installed through the browser is marked; once its owner sends a new version it is
// marked as an update, and Download fetches the new version and marks it installed again.
TEST_F(BrowserTest, InstalledFilesAreMarkedAndUpdatesFetched) {
    const std::string name = m_stem + "red.ozf";
    const std::vector<unsigned char> first =
        GzipArchive({{"red.bmp", BitmapFile(32, 24, 220)}, {"red.txt", "first"}});
    const std::vector<unsigned char> second =
        GzipArchive({{"red.bmp", BitmapFile(48, 32, 160)}, {"red.txt", "second"}});
    ASSERT_EQ(PublishOnService(name, first, kSkin, nullptr, "Ann", "A red skin"), FO_OK);
    ASSERT_EQ(PublishOnService(m_stem + "blue.ozf", GzipArchive({{"blue.bmp", "blue"}}), kSkin),
              FO_OK);
    RegisterStandIn(kSkin);
    const std::string saved = m_downloads / name;

    OpenBrowser();
    Search(m_stem, "2 files");
    ExpectColumn(kMarkColumn, {"", ""});
    ASSERT_TRUE(SelectListViewItem(m_files, 1));
    ASSERT_TRUE(PressButton(m_window, IDOK));
    EXPECT_EQ(WaitForStandIn(), Quoted(StandInPath()) + " -f" + saved + " -i" + saved + ".inf");
    ExpectColumn(kMarkColumn, {"", "installed"});
    Close();

    ASSERT_EQ(ReplaceOnService(name, second), FO_OK);
    ASSERT_TRUE(DeleteFileA(StandInRecord().c_str()));
    OpenBrowser();
    Search(m_stem, "2 files");
    // The exchange's proxy keeps a list page for a second: Refresh lists the new version once
    // that page is gone, as it would for the player.
    EXPECT_TRUE(WaitUntil([&] {
        return Column(kMarkColumn) == std::vector<std::string>{"", "update available"} ||
               !PressButton(m_window, IDC_BROWSER_REFRESH);
    }));
    ExpectColumn(kMarkColumn, {"", "update available"});
    // The installed filter: what is installed, then only what has an update, then every file.
    struct Shown {
        int entry;
        std::vector<std::string> names;
    };
    const Shown shown[] = {
        {1, {m_stem + "red"}}, {2, {m_stem + "red"}}, {0, {m_stem + "blue", m_stem + "red"}}};
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.entry);
        ChooseShown(s.entry);
        ExpectColumn(kNameColumn, s.names);
    }
    ASSERT_TRUE(SelectListViewItem(m_files, 0));
    EXPECT_FALSE(IsControlEnabled(m_window, IDC_BROWSER_REMOVE)) << "blue is not installed";
    ASSERT_TRUE(SelectListViewItem(m_files, 1));
    EXPECT_TRUE(IsControlEnabled(m_window, IDC_BROWSER_REMOVE));
    ExpectPicture(1, "");
    EXPECT_NE(SendDlgItemMessageA(m_window, IDC_BROWSER_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    ASSERT_TRUE(PressButton(m_window, IDOK));
    EXPECT_EQ(WaitForStandIn(), Quoted(StandInPath()) + " -f" + saved + " -i" + saved + ".inf");
    ExpectColumn(kMarkColumn, {"", "installed"});
    EXPECT_EQ(ReadBytes(saved), second);
    std::optional<orvdl::InstalledFile> installed = InstalledRecord(name);
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->digest, DigestOf(second));
    Close();
}

// An exchange that cannot be reached: the status line says what failed and Refresh tries again;
// Exchange settings take only a service's address, save it where the library reads it and list
// the new exchange at once.
TEST_F(BrowserTest, ExchangeSettingsPointAtAnotherExchange) {
    ASSERT_EQ(PublishOnService(m_stem + "a.ozf", GzipArchive({{"a.bmp", "a"}}), kSkin), FO_OK);
    const std::optional<std::string> service = ReadRegistryText(kExchangeSettingKey, "Exchange");
    ASSERT_TRUE(service.has_value());
    UseExchange("http://127.0.0.1:1/");
    OpenBrowser();
    const std::string failed = "The exchange's files cannot be listed: ";
    EXPECT_EQ(ControlText(m_window, IDC_BROWSER_STATUS).substr(0, failed.size()), failed);
    EXPECT_TRUE(IsControlEnabled(m_window, IDC_BROWSER_REFRESH));
    ASSERT_TRUE(PressButton(m_window, IDC_BROWSER_REFRESH));
    EXPECT_EQ(ControlText(m_window, IDC_BROWSER_STATUS).substr(0, failed.size()), failed);

    ASSERT_TRUE(PressButton(m_window, IDC_BROWSER_SETTINGS));
    HWND settings = m_run.WaitForWindow(kDialogClass, ORVDL_SETTINGS_CAPTION);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(ControlText(settings, IDC_SETTINGS_ADDRESS), "http://127.0.0.1:1/");
    struct Refused {
        const char* address;
        const char* problem;
    };
    const Refused refused[] = {
        {"C:\\Exchange", "The address must begin with https:// (or http:// for this machine)."},
        {"http://exchange.example.org/",
         "http:// is taken only for this machine's own addresses: use https://."},
        {"https://no host/", "\"https://no host/\" is not a valid address: it is "
                             "https://host[:port]/[path]."},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.address);
        ASSERT_TRUE(SetControlText(settings, IDC_SETTINGS_ADDRESS, r.address));
        ASSERT_TRUE(PressButton(settings, IDOK));
        EXPECT_TRUE(WaitUntil([&] { return ControlText(settings, IDC_SETTINGS_PROBLEM) == r.problem; }))
            << ControlText(settings, IDC_SETTINGS_PROBLEM);
        EXPECT_TRUE(IsWindowVisible(settings));
        EXPECT_EQ(ReadRegistryText(kExchangeSettingKey, "Exchange"), "http://127.0.0.1:1/");
    }
    ASSERT_TRUE(SetControlText(settings, IDC_SETTINGS_ADDRESS, " " + *service + " "));
    ASSERT_TRUE(PressButton(settings, IDOK));
    EXPECT_TRUE(m_run.WaitUntilGone(settings));
    EXPECT_EQ(ReadRegistryText(kExchangeSettingKey, "Exchange"), *service);
    EXPECT_TRUE(WaitUntil([&] {
        return ControlText(m_window, IDC_BROWSER_STATUS).substr(0, failed.size()) != failed;
    })) << ControlText(m_window, IDC_BROWSER_STATUS);
    Search(m_stem, "1 file");
    ExpectColumn(kNameColumn, {m_stem + "a"});

    // Cancel keeps the address.
    ASSERT_TRUE(PressButton(m_window, IDC_BROWSER_SETTINGS));
    settings = m_run.WaitForWindow(kDialogClass, ORVDL_SETTINGS_CAPTION);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(SetControlText(settings, IDC_SETTINGS_ADDRESS, "https://elsewhere.example/"));
    ASSERT_TRUE(PressButton(settings, IDCANCEL));
    EXPECT_TRUE(m_run.WaitUntilGone(settings));
    EXPECT_EQ(ReadRegistryText(kExchangeSettingKey, "Exchange"), *service);
    Close();
}

} // namespace
