// Update all in OrvDL's browser over an exchange service, read back from its controls, the
// stand-in's record and the downloader's files: the count of installed files with an update, the
// confirmation with what each new version changes, only the files ticked handed over, an ignored
// update marked as installed until the exchange has another version, and the picture of the
// confirmation for the README. Every test searches for a stem of its own.
#include "ServiceFixture.h"

#include "ListViewDriver.h"
#include "ResourceIds.h"
#include "Updates.h"

#include <commctrl.h>

#include <algorithm>

namespace {

const std::string kSkin = "Gorvath_skinfile";
constexpr int kBrowserColumns = 7;
constexpr int kMarkColumn = 6;
constexpr int kUpdateColumns = 4;
constexpr int kUpdateNameColumn = 0, kInstalledOnColumn = 1, kNewVersionColumn = 2,
              kChangesColumn = 3;

// A button's text as it shows it: without the '&' that marks its key.
std::string Shown(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// Whether text is a time as the confirmation shows one, "YYYY-MM-DD HH:MM".
bool IsShownTime(const std::string& text) {
    const char* form = "dddd-dd-dd dd:dd";
    if (text.size() != std::char_traits<char>::length(form))
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (form[i] == 'd' ? !digit : text[i] != form[i])
            return false;
    }
    return true;
}

using Archive = std::vector<unsigned char>;

class UpdateAllTest : public OrvDLServiceTest {
protected:
    // Writes what the downloader remembers having installed: each file with its archive's
    // digest, at when.
    void RememberInstalled(const std::vector<std::pair<std::string, Archive>>& files,
                           const std::string& when) {
        orvdl::InstalledFiles installed;
        for (const auto& [name, archive] : files)
            ASSERT_TRUE(installed.Remember(name, DigestOf(archive), when));
        const std::string text = installed.Text();
        ASSERT_TRUE(WriteBytes(m_downloads / orvdl::kInstalledFileName,
                               std::vector<unsigned char>(text.begin(), text.end())));
    }
    // What the downloader remembers of ignored updates.
    orvdl::InstalledFiles Ignored() const {
        const std::vector<unsigned char> bytes = ReadBytes(m_downloads / orvdl::kIgnoredFileName);
        orvdl::InstalledFiles ignored;
        ignored.Read(std::string(bytes.begin(), bytes.end()));
        return ignored;
    }
    // Starts OrvDL without arguments and searches for text until the status line says status.
    void OpenBrowser(const std::string& text, const std::string& status) {
        Start("");
        m_window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
        ASSERT_NE(m_window, nullptr);
        m_files = GetDlgItem(m_window, IDC_BROWSER_FILES);
        ASSERT_TRUE(SetControlText(m_window, IDC_BROWSER_SEARCH, text));
        EXPECT_TRUE(WaitUntil([&] { return ControlText(m_window, IDC_BROWSER_STATUS) == status; }))
            << ControlText(m_window, IDC_BROWSER_STATUS);
    }
    std::string UpdateAllText() const {
        return Shown(ControlText(m_window, IDC_BROWSER_UPDATE_ALL));
    }
    // Waits until Update all reads label (enabled with a count, else disabled). The exchange's
    // proxy keeps an answer for a second: Refresh looks again meanwhile, as the player would.
    void ExpectUpdateAll(const std::string& label) {
        EXPECT_TRUE(WaitUntil([&] {
            if (WaitUntil([&] { return UpdateAllText() == label; }, 1500))
                return true;
            PressButton(m_window, IDC_BROWSER_REFRESH);
            return false;
        })) << UpdateAllText();
        EXPECT_EQ(IsControlEnabled(m_window, IDC_BROWSER_UPDATE_ALL), label != "Update all");
    }
    std::vector<std::string> Marks() const {
        std::vector<std::string> marks;
        for (const std::vector<std::string>& row : ListViewRows(m_files, kBrowserColumns))
            marks.push_back(row.at(kMarkColumn));
        return marks;
    }
    void ExpectMarks(const std::vector<std::string>& marks) {
        EXPECT_TRUE(WaitUntil([&] { return Marks() == marks; }));
        EXPECT_EQ(Marks(), marks);
    }
    // Presses Update all; its confirmation, m_list its list.
    HWND OpenConfirmation() {
        EXPECT_TRUE(PressButton(m_window, IDC_BROWSER_UPDATE_ALL));
        HWND confirmation = m_run.WaitForWindow(kDialogClass, ORVDL_UPDATE_ALL_CAPTION);
        EXPECT_NE(confirmation, nullptr);
        m_list = confirmation != nullptr ? GetDlgItem(confirmation, IDC_UPDATE_ALL_FILES) : nullptr;
        return confirmation;
    }
    void ExpectUpdateButton(HWND confirmation, const std::string& label) {
        EXPECT_TRUE(WaitUntil([&] { return Shown(ControlText(confirmation, IDOK)) == label; }))
            << ControlText(confirmation, IDOK);
        EXPECT_EQ(IsControlEnabled(confirmation, IDOK), label != "Update");
    }
    void Close() {
        ASSERT_TRUE(PressButton(m_window, IDCANCEL));
        ExpectExit(0);
    }

    std::string m_stem = UniqueName("Up");
    HWND m_window = nullptr;
    HWND m_files = nullptr;
    HWND m_list = nullptr;
};

// Three installed files, two of them replaced on the exchange: Update all counts two, its
// confirmation lists both with what changed; only the one left ticked is handed over and
// remembered with its new digest. The other's update ignored, it reads "installed" until its
// owner sends another version; installing that one forgets the ignore.
TEST_F(UpdateAllTest, UpdatesTheTickedFilesAndIgnoresAnUpdate) {
    const std::string a = m_stem + "a.ozf", b = m_stem + "b.ozf", c = m_stem + "c.ozf";
    const Archive a1 = GzipArchive({{"a.bmp", BitmapFile(16, 12, 200)}});
    const Archive b1 = GzipArchive({{"b.bmp", BitmapFile(16, 12, 120)}});
    const Archive c1 = GzipArchive({{"c.bmp", BitmapFile(16, 12, 40)}});
    const Archive a2 = GzipArchive({{"a.bmp", BitmapFile(24, 16, 210)}});
    const Archive b2 = GzipArchive({{"b.bmp", BitmapFile(24, 16, 130)}});
    const Archive b3 = GzipArchive({{"b.bmp", BitmapFile(32, 24, 140)}});
    for (const auto& [name, archive] : {std::pair{a, a1}, std::pair{b, b1}, std::pair{c, c1}})
        ASSERT_EQ(PublishOnService(name, archive, kSkin), FO_OK);
    RememberInstalled({{a, a1}, {b, b1}, {c, c1}}, "2026-12-01 10:00");
    ASSERT_EQ(ReplaceOnService(a, a2, "Brighter stripes on the bonnet"), FO_OK);
    ASSERT_EQ(ReplaceOnService(b, b2, "Number plates readable again"), FO_OK);
    RegisterStandIn(kSkin);

    OpenBrowser(m_stem, "3 files");
    ExpectUpdateAll("Update all (2)");
    ExpectMarks({"update available", "update available", "installed"});

    HWND confirmation = OpenConfirmation();
    ASSERT_NE(m_list, nullptr);
    std::vector<std::vector<std::string>> rows = ListViewRows(m_list, kUpdateColumns);
    ASSERT_EQ(rows.size(), 2u);
    const std::string expected[][2] = {{m_stem + "a", "Brighter stripes on the bonnet"},
                                       {m_stem + "b", "Number plates readable again"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i][kUpdateNameColumn], expected[i][0]);
        EXPECT_EQ(rows[i][kInstalledOnColumn], "2026-12-01 10:00");
        EXPECT_EQ(rows[i][kChangesColumn], expected[i][1]);
        // The new version's time: when the exchange stored it, in this machine's time.
        EXPECT_TRUE(IsShownTime(rows[i][kNewVersionColumn])) << rows[i][kNewVersionColumn];
        EXPECT_TRUE(IsListViewItemChecked(m_list, static_cast<int>(i)));
    }
    ExpectUpdateButton(confirmation, "Update 2 files");
    // Nothing ticked, nothing to update; then a alone.
    ASSERT_TRUE(CheckListViewItem(m_list, 1, false));
    ExpectUpdateButton(confirmation, "Update 1 file");
    ASSERT_TRUE(CheckListViewItem(m_list, 0, false));
    ExpectUpdateButton(confirmation, "Update");
    ASSERT_TRUE(CheckListViewItem(m_list, 0, true));
    ExpectUpdateButton(confirmation, "Update 1 file");
    ASSERT_TRUE(PressButton(confirmation, IDOK));
    EXPECT_TRUE(m_run.WaitUntilGone(confirmation));
    const std::string savedA = m_downloads / a;
    EXPECT_EQ(WaitForStandIn(), Quoted(StandInPath()) + " -f" + savedA + " -i" + savedA + ".inf");
    ExpectBox("1 file was updated.");
    const std::vector<std::string> downloaded = DownloadedFiles();
    EXPECT_EQ(std::count(downloaded.begin(), downloaded.end(), b), 0) << "b was not ticked";
    EXPECT_EQ(ReadBytes(savedA), a2);
    ASSERT_TRUE(InstalledRecord(a).has_value());
    EXPECT_EQ(InstalledRecord(a)->digest, DigestOf(a2));
    ASSERT_TRUE(InstalledRecord(b).has_value());
    EXPECT_EQ(InstalledRecord(b)->digest, DigestOf(b1));
    ExpectMarks({"installed", "update available", "installed"});
    ExpectUpdateAll("Update all (1)");

    // b's update ignored: it leaves the list, and b reads "installed".
    confirmation = OpenConfirmation();
    ASSERT_NE(m_list, nullptr);
    rows = ListViewRows(m_list, kUpdateColumns);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][kUpdateNameColumn], m_stem + "b");
    ASSERT_TRUE(SelectListViewItem(m_list, 0));
    EXPECT_TRUE(WaitUntil([&] { return IsControlEnabled(confirmation, IDC_UPDATE_ALL_IGNORE); }));
    ASSERT_TRUE(PressButton(confirmation, IDC_UPDATE_ALL_IGNORE));
    EXPECT_TRUE(WaitUntil([&] { return ListViewItemCount(m_list) == 0; }));
    ExpectUpdateButton(confirmation, "Update");
    EXPECT_FALSE(IsControlEnabled(confirmation, IDC_UPDATE_ALL_IGNORE));
    ASSERT_TRUE(PressButton(confirmation, IDCANCEL));
    EXPECT_TRUE(m_run.WaitUntilGone(confirmation));
    ExpectMarks({"installed", "installed", "installed"});
    ExpectUpdateAll("Update all");
    const orvdl::InstalledFiles ignored = Ignored();
    ASSERT_NE(ignored.Find(b), nullptr);
    EXPECT_EQ(ignored.Find(b)->digest, DigestOf(b2));
    EXPECT_EQ(ignored.Count(), 1u);

    // Another version of b: an update again, and installing it forgets the ignore.
    ASSERT_EQ(ReplaceOnService(b, b3, "Rear wing in the team's colours"), FO_OK);
    ExpectUpdateAll("Update all (1)");
    ExpectMarks({"installed", "update available", "installed"});
    confirmation = OpenConfirmation();
    ASSERT_NE(m_list, nullptr);
    rows = ListViewRows(m_list, kUpdateColumns);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][kChangesColumn], "Rear wing in the team's colours");
    ASSERT_TRUE(DeleteFileA(StandInRecord().c_str()));
    ASSERT_TRUE(PressButton(confirmation, IDOK));
    const std::string savedB = m_downloads / b;
    EXPECT_EQ(WaitForStandIn(), Quoted(StandInPath()) + " -f" + savedB + " -i" + savedB + ".inf");
    ExpectBox("1 file was updated.");
    ASSERT_TRUE(InstalledRecord(b).has_value());
    EXPECT_EQ(InstalledRecord(b)->digest, DigestOf(b3));
    EXPECT_EQ(Ignored().Find(b), nullptr);
    ExpectMarks({"installed", "installed", "installed"});
    ExpectUpdateAll("Update all");
    Close();
}

// Cancel in the progress window stops the updates: the box says which file was cancelled and
// which were not started, and nothing of them is handed over or remembered.
TEST_F(UpdateAllTest, CancelStopsTheUpdates) {
    const std::string a = m_stem + "a.ozf", b = m_stem + "b.ozf";
    // Big enough that the progress window is up for a good while (the service takes archives
    // up to 64 MiB), its bytes mixed so that nothing on the way makes them smaller.
    const Archive big = PlainArchive({{"a.bmp", MixedText(60u << 20, 7)}});
    const Archive small = GzipArchive({{"b.bmp", BitmapFile(16, 12, 90)}});
    ASSERT_EQ(PublishOnService(a, big, kSkin), FO_OK);
    ASSERT_EQ(PublishOnService(b, small, kSkin), FO_OK);
    const Archive older = GzipArchive({{"x.bmp", "older"}});
    RememberInstalled({{a, older}, {b, older}}, "2026-12-01 10:00");
    RegisterStandIn(kSkin);
    OpenBrowser(m_stem, "2 files");
    ExpectUpdateAll("Update all (2)");
    HWND confirmation = OpenConfirmation();
    ASSERT_NE(confirmation, nullptr);
    ExpectUpdateButton(confirmation, "Update 2 files");
    ASSERT_TRUE(PressButton(confirmation, IDOK));
    HWND progress = m_run.WaitForWindow(kDialogClass, ORVDL_PROGRESS_CAPTION);
    ASSERT_NE(progress, nullptr);
    EXPECT_NE(ControlText(progress, IDC_PROGRESS_TEXT).find(a), std::string::npos);
    ASSERT_TRUE(PressButton(progress, IDCANCEL));
    ExpectBox("No file was updated.\n\nThe download of \"" + a +
              "\" was cancelled. Nothing was saved.\n\nNot started, as the updates were "
              "cancelled: " +
              b + ".");
    EXPECT_FALSE(FileExists(StandInRecord()));
    EXPECT_EQ(InstalledRecord(a)->digest, DigestOf(older));
    EXPECT_EQ(InstalledRecord(b)->digest, DigestOf(older));
    ExpectUpdateAll("Update all (2)");
    Close();
}

// An exchange that cannot be reached has no update to offer.
TEST_F(UpdateAllTest, NoUpdateIsOfferedWithoutTheExchange) {
    const std::string name = m_stem + "a.ozf";
    const Archive first = GzipArchive({{"a.bmp", BitmapFile(16, 12, 200)}});
    ASSERT_EQ(PublishOnService(name, first, kSkin), FO_OK);
    RememberInstalled({{name, GzipArchive({{"a.bmp", "older"}})}}, "2026-12-01 10:00");
    OpenBrowser(m_stem, "1 file");
    ExpectUpdateAll("Update all (1)");
    UseExchange("http://127.0.0.1:1/");
    ASSERT_TRUE(PressButton(m_window, IDC_BROWSER_REFRESH));
    const std::string failed = "The exchange's files cannot be listed: ";
    EXPECT_TRUE(WaitUntil([&] {
        return ControlText(m_window, IDC_BROWSER_STATUS).substr(0, failed.size()) == failed;
    })) << ControlText(m_window, IDC_BROWSER_STATUS);
    EXPECT_EQ(UpdateAllText(), "Update all");
    EXPECT_FALSE(IsControlEnabled(m_window, IDC_BROWSER_UPDATE_ALL));
    ExpectMarks({"installed"});
    Close();
}

// The picture of the confirmation in the README: a player's skins, setup and logo with new
// versions, each with what its author says it changes; the last one left for later.
TEST_F(UpdateAllTest, ConfirmationScreenshot) {
    struct File {
        const char* name;
        const char* dataType;
        const char* changes;
        unsigned char red;
    };
    const File files[] = {
        {"scarlet-comet.ozf", "Gorvath_skinfile",
         "Sharper number decals, matte roof and new sponsor logos", 210},
        {"dune-hopper.ozf", "Gorvath_vehfile", "Softer springs and taller gearing for the dunes",
         180},
        {"midnight-courier.ozf", "Gorvath_skinfile",
         "Reflective side stripes; mirrors in body colour", 30},
        {"harbour-pilots.ozf", "Gorvath_logofile", "Cleaner anchor outline at small sizes", 90},
    };
    std::vector<std::pair<std::string, Archive>> installed;
    for (const File& file : files) {
        const Archive first = PlainArchive({{"preview.bmp", BitmapFile(96, 72, file.red)}});
        ASSERT_EQ(PublishOnService(file.name, first, file.dataType), FO_OK);
        installed.push_back({file.name, first});
    }
    RememberInstalled(installed, "2026-11-28 19:42");
    for (const File& file : files) {
        const Archive second = PlainArchive(
            {{"preview.bmp", BitmapFile(96, 72, file.red + 10)}, {"readme.txt", file.changes}});
        ASSERT_EQ(ReplaceOnService(file.name, second, file.changes), FO_OK);
    }
    Start("");
    m_window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
    ASSERT_NE(m_window, nullptr);
    ExpectUpdateAll("Update all (4)");
    HWND confirmation = OpenConfirmation();
    ASSERT_NE(m_list, nullptr);
    // In the order of names.
    ASSERT_EQ(ListViewRows(m_list, kUpdateColumns).at(0).at(kChangesColumn), files[1].changes);
    ASSERT_TRUE(CheckListViewItem(m_list, 1, false));
    ExpectUpdateButton(confirmation, "Update 3 files");
    ASSERT_TRUE(SelectListViewItem(m_list, 2));
    // At the screen's corner, so that the whole window is on the screen the picture is taken of.
    ASSERT_TRUE(SetWindowPos(confirmation, nullptr, 0, 0, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_TRUE(SaveWindowPng(confirmation, ScreenshotPath("downloader-update-all.png").c_str()));
    ASSERT_TRUE(PressButton(confirmation, IDCANCEL));
    EXPECT_TRUE(m_run.WaitUntilGone(confirmation));
    Close();
}

} // namespace
