// Details... in OrvDL's browser over a real exchange service: the details dialog's texts read back
// from its controls, the web address and whether it opens, the player's vote (signed in through
// the library's dialog, a cancelled sign-in, a refusal on one's own file), the version history and
// the way back to an older version, an exchange folder's current file alone, and the screenshot.
#include "ServiceFixture.h"

#include "ListViewDriver.h"
#include "MetaDataKeys.h"
#include "OrvfftpApi.h"
#include "ResourceIds.h"
#include "SignInDriver.h"

#include <commctrl.h>

#include <cstdio>
#include <iterator>
#include <utility>

namespace {

const std::string kSkin = "Gorvath_skinfile";
constexpr char kVoterPassword[] = "Voter-42";
constexpr int kVersionColumns = 5;
constexpr int kMarkColumn = 4;
constexpr int kBrowserMarkColumn = 6;

// The publisher of the files of these tests and a rater, each one account made once: the
// library's dialog tries to sign in before it offers to create an account, and the service
// refuses an address after so many failed sign-ins (the tests of every program share it).
// The publisher's name is shown in the screenshot as the uploader.
const char kSharedPublisher[] = "MaraVoss";
const std::string& SharedRater() {
    static const std::string name = UniqueName("DtRat");
    return name;
}

class DetailsTest : public OrvDLServiceTest {
protected:
    DetailsTest() : m_library(BuildPath(ORVFFTP_DLL)), m_api(m_library) {
        NamePublisher(kSharedPublisher);
        m_reader = m_api.FO_CreateFftpObject();
    }
    ~DetailsTest() override {
        if (m_reader != 0)
            m_api.FO_DeleteFftpObject(m_reader);
    }

    // Puts the test's file on the service with the author, web address and description given,
    // then replaces it once for each of changes; the name.
    std::string Put(const std::vector<std::vector<unsigned char>>& versions,
                    const std::vector<std::string>& changes, const std::string& author,
                    const std::string& web, const std::string& description,
                    const std::string& name = std::string()) {
        const std::string file = name.empty() ? m_stem + ".ozf" : name;
        std::vector<std::pair<std::string, std::string>> values = {
            {kDataTypeKey, kSkin}, {kAuthorNameKey, author}, {kDescriptionKey, description}};
        if (!web.empty())
            values.emplace_back(kAuthorUrlKey, web);
        EXPECT_EQ(PublishRecordOnService(file, versions.at(0), values), FO_OK);
        for (size_t i = 1; i < versions.size(); ++i)
            EXPECT_EQ(ReplaceOnService(file, versions[i], changes.at(i - 1)), FO_OK);
        return file;
    }
    // Starts OrvDL and lists the files whose names hold search (the test's own), the first
    // chosen.
    void OpenBrowser(const std::string& status = "1 file", const std::string& search = "") {
        Start("");
        m_window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(SetControlText(m_window, IDC_BROWSER_SEARCH, search.empty() ? m_stem : search));
        EXPECT_TRUE(WaitUntil([&] { return ControlText(m_window, IDC_BROWSER_STATUS) == status; }))
            << ControlText(m_window, IDC_BROWSER_STATUS);
        m_files = GetDlgItem(m_window, IDC_BROWSER_FILES);
        EXPECT_FALSE(IsControlEnabled(m_window, IDC_BROWSER_DETAILS)) << "no file chosen";
        ASSERT_TRUE(SelectListViewItem(m_files, 0));
    }
    // Presses Details...; the details dialog.
    HWND OpenDetails() {
        EXPECT_TRUE(WaitUntil([&] { return IsControlEnabled(m_window, IDC_BROWSER_DETAILS); }));
        PressButton(m_window, IDC_BROWSER_DETAILS);
        HWND dialog = m_run.WaitForWindow(kDialogClass, ORVDL_DETAILS_CAPTION);
        if (dialog != nullptr)
            m_versions = GetDlgItem(dialog, IDC_DETAILS_VERSIONS);
        return dialog;
    }
    void CloseDetails(HWND dialog) {
        ASSERT_TRUE(PressButton(dialog, IDCANCEL));
        EXPECT_TRUE(m_run.WaitUntilGone(dialog));
    }
    void Close() {
        ASSERT_TRUE(PressButton(m_window, IDCANCEL));
        ExpectExit(0);
    }
    // Chooses vote entry index in the dialog, as a click would; the dialog handles it after
    // this returns (it may ask for a sign-in meanwhile).
    static void ChooseVote(HWND dialog, int index) {
        HWND votes = GetDlgItem(dialog, IDC_DETAILS_VOTE);
        ASSERT_NE(SendMessageA(votes, CB_SETCURSEL, index, 0), CB_ERR);
        ASSERT_TRUE(PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_DETAILS_VOTE, CBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(votes)));
    }
    static int ChosenVote(HWND dialog) {
        return static_cast<int>(SendDlgItemMessageA(dialog, IDC_DETAILS_VOTE, CB_GETCURSEL, 0, 0));
    }
    // The record's value of key as the service hands it to anybody; empty when none.
    std::string RecordValue(const std::string& name, const char* key) {
        FFTP_META record = 0;
        std::string value;
        if (m_api.FO_GetMetaData(m_reader, name.c_str(), &record) == FO_OK && record != 0) {
            const char* text = m_api.FFTP_GetMetaDataValue(record, key, 0);
            value = text != nullptr ? text : "";
            m_api.FFTP_ReleaseMetaData(record);
        }
        return value;
    }
    // The record's time of key in this machine's local time, "YYYY-MM-DD HH:MM".
    std::string LocalTime(const std::string& name, const char* key) {
        const std::string utc = RecordValue(name, key);
        SYSTEMTIME given = {}, local = {};
        if (std::sscanf(utc.c_str(), "%4hu-%2hu-%2huT%2hu:%2hu:%2hu", &given.wYear, &given.wMonth,
                        &given.wDay, &given.wHour, &given.wMinute, &given.wSecond) != 6 ||
            !SystemTimeToTzSpecificLocalTime(nullptr, &given, &local))
            return "(" + utc + ")";
        char text[32];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", local.wYear, local.wMonth,
                      local.wDay, local.wHour, local.wMinute);
        return text;
    }
    std::vector<std::vector<std::string>> VersionRows() const {
        return ListViewRows(m_versions, kVersionColumns);
    }

    LoadedLibrary m_library;
    OrvfftpApi m_api;
    FO_OBJECT m_reader = 0;
    std::string m_stem = UniqueName("Dt");
    // Made by the vote's test, which comes first.
    const std::string& m_voter = SharedRater();
    HWND m_window = nullptr;
    HWND m_files = nullptr;
    HWND m_versions = nullptr;
};

// The dialog shows the record of a file with two versions: its texts read back from the
// controls, its times in local time, the history newest first with what changed, nothing marked
// installed, the web address openable, the vote at none without a sign-in.
TEST_F(DetailsTest, ThePaneShowsTheRecordAndTheVersions) {
    const std::vector<unsigned char> first = PlainArchive({{"red.bmp", std::string(300, 'r')}});
    const std::vector<unsigned char> second = PlainArchive({{"red.bmp", std::string(900, 's')}});
    const std::string description = "A red livery for night races.\r\nMade from the factory one.";
    const std::string name = Put({first, second}, {"Brighter visor, darker wheels"}, "Mara Voss",
                                 "https://mara-voss.example.org/skins?page=2", description);
    OpenBrowser();
    HWND dialog = OpenDetails();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_NAME), m_stem);
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_KIND), "Skin");
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_AUTHOR), "Mara Voss");
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_WEB), "https://mara-voss.example.org/skins?page=2");
    EXPECT_TRUE(IsControlEnabled(dialog, IDC_DETAILS_OPEN_WEB));
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_DESCRIPTION), description);
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_SIZE), std::to_string(second.size()) + " bytes");
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_DOWNLOADS), "0");
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_RATING), "Not rated yet");
    const std::string uploaded = LocalTime(name, kFileCreatedKey);
    const std::string updated = LocalTime(name, kFileUpdatedKey);
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_UPLOADED), uploaded);
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_UPDATED), updated);
    EXPECT_EQ(ChosenVote(dialog), 0);
    EXPECT_TRUE(IsControlEnabled(dialog, IDC_DETAILS_VOTE));
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_VOTE_NOTE), "");
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_VERSIONS_NOTE), "");
    const std::vector<std::vector<std::string>> expected = {
        {updated, std::to_string(second.size()) + " bytes", PublisherName(),
         "Brighter visor, darker wheels", ""},
        {uploaded, std::to_string(first.size()) + " bytes", PublisherName(), "", ""},
    };
    EXPECT_EQ(VersionRows(), expected);
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_DETAILS_INSTALL)) << "no version chosen";
    ASSERT_TRUE(SelectListViewItem(m_versions, 0));
    EXPECT_TRUE(WaitUntil([&] { return IsControlEnabled(dialog, IDC_DETAILS_INSTALL); }))
        << "the newest is not installed";
    CloseDetails(dialog);
    Close();
}

// A web address that is not http:// or https://, or not well-formed, is shown as text and cannot
// be opened.
TEST_F(DetailsTest, OnlyAWebAddressOpens) {
    struct Case {
        std::string web;
        std::string shown;
        bool openable;
    };
    const Case cases[] = {
        {"javascript:alert(1)", "javascript:alert(1)", false},
        {"file:///C:/Windows/notepad.exe", "file:///C:/Windows/notepad.exe", false},
        {"http://example.org/a b", "http://example.org/a b", false},
        {"http://example.org/a", "http://example.org/a", true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        Put({PlainArchive({{"red.bmp", "red"}})}, {}, "Ann", cases[i].web, "A skin",
            m_stem + std::to_string(i) + ".ozf");
    OpenBrowser(std::to_string(std::size(cases)) + " files");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].web);
        ASSERT_TRUE(SelectListViewItem(m_files, static_cast<int>(i)));
        HWND dialog = OpenDetails();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(ControlText(dialog, IDC_DETAILS_WEB), cases[i].shown);
        EXPECT_EQ(IsControlEnabled(dialog, IDC_DETAILS_OPEN_WEB), cases[i].openable);
        CloseDetails(dialog);
    }
    Close();
}

// A vote without a session asks for the sign-in; cancelled, the choice goes back to none and
// nothing is sent. Signed in, the vote reaches the service and the rating line shows the new
// mean; the dialog opened again shows the player's own vote, and taking it back leaves the file
// unrated.
TEST_F(DetailsTest, AVoteSignsInAndReachesTheService) {
    const std::string name = Put({PlainArchive({{"red.bmp", "red"}})}, {}, "Ann", "", "A red skin");
    OpenBrowser();
    HWND dialog = OpenDetails();
    ASSERT_NE(dialog, nullptr);
    ChooseVote(dialog, 3);
    HWND signIn = WaitForDialogWith(kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(PressButton(signIn, IDCANCEL));
    EXPECT_TRUE(m_run.WaitUntilGone(signIn));
    EXPECT_TRUE(WaitUntil([&] { return ChosenVote(dialog) == 0; })) << ChosenVote(dialog);
    EXPECT_EQ(RecordValue(name, kFileRatingsKey), "0");

    ChooseVote(dialog, 4);
    SignInThroughOrvDL(m_voter, kVoterPassword, true);
    EXPECT_TRUE(WaitUntil([&] {
        return ControlText(dialog, IDC_DETAILS_RATING) == "4.0 from 1 rating";
    })) << ControlText(dialog, IDC_DETAILS_RATING);
    EXPECT_EQ(ChosenVote(dialog), 4);
    EXPECT_EQ(RecordValue(name, kFileRatingKey), "4.0");
    EXPECT_EQ(RecordValue(name, kFileRatingsKey), "1");
    CloseDetails(dialog);

    dialog = OpenDetails();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ChosenVote(dialog), 4) << "the own vote read back with the session";
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_RATING), "4.0 from 1 rating");
    ChooseVote(dialog, 0);
    EXPECT_TRUE(WaitUntil([&] {
        return ControlText(dialog, IDC_DETAILS_RATING) == "Not rated yet";
    })) << ControlText(dialog, IDC_DETAILS_RATING);
    EXPECT_EQ(RecordValue(name, kFileRatingsKey), "0");
    CloseDetails(dialog);
    Close();
}

// The exchange refuses a vote on one's own file: a box with the library's text, the choice back
// at none, nothing counted.
TEST_F(DetailsTest, AVoteOnOnesOwnFileIsRefused) {
    const std::string name = Put({PlainArchive({{"red.bmp", "red"}})}, {}, "Ann", "", "A red skin");
    OpenBrowser();
    HWND dialog = OpenDetails();
    ASSERT_NE(dialog, nullptr);
    ChooseVote(dialog, 5);
    SignInThroughOrvDL(PublisherName(), PublisherPassword(), false);
    ExpectBox(StatusText(FO_ERROR_OWN_FILE));
    EXPECT_EQ(ChosenVote(dialog), 0);
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_RATING), "Not rated yet");
    EXPECT_EQ(RecordValue(name, kFileRatingsKey), "0");
    CloseDetails(dialog);
    Close();
}

// The older version installed from the history: the receiver gets that version's archive, the
// downloader remembers its digest, the history marks it installed and the browser's list says an
// update is available once the dialog is closed.
TEST_F(DetailsTest, AnOlderVersionIsInstalledAgain) {
    const std::vector<unsigned char> first = GzipArchive({{"red.bmp", BitmapFile(16, 12, 220)}});
    const std::vector<unsigned char> second = GzipArchive({{"red.bmp", BitmapFile(24, 16, 120)}});
    const std::string name = Put({first, second}, {"Darker red"}, "Ann", "", "A red skin");
    RegisterStandIn(kSkin);
    OpenBrowser();
    HWND dialog = OpenDetails();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(VersionRows().size(), 2u);
    ASSERT_TRUE(SelectListViewItem(m_versions, 1));
    EXPECT_TRUE(WaitUntil([&] { return IsControlEnabled(dialog, IDC_DETAILS_INSTALL); }));
    ASSERT_TRUE(PressButton(dialog, IDC_DETAILS_INSTALL));
    const std::string saved = m_downloads / name;
    EXPECT_EQ(WaitForStandIn(), Quoted(StandInPath()) + " -f" + saved + " -i" + saved + ".inf");
    EXPECT_EQ(DigestOf(ReadBytes(saved)), DigestOf(first));
    EXPECT_TRUE(WaitUntil([&] { return VersionRows().at(1).at(kMarkColumn) == "installed"; }));
    EXPECT_EQ(VersionRows().at(0).at(kMarkColumn), "");
    const std::optional<orvdl::InstalledFile> installed = InstalledRecord(name);
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->digest, DigestOf(first));
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_STATUS),
              "The version uploaded " + VersionRows().at(1).at(0) + " is installed.");
    ASSERT_TRUE(SelectListViewItem(m_versions, 0));
    EXPECT_TRUE(WaitUntil([&] { return IsControlEnabled(dialog, IDC_DETAILS_INSTALL); }))
        << "the newest is offered again";
    CloseDetails(dialog);
    EXPECT_TRUE(WaitUntil([&] {
        return ListViewRows(m_files, kBrowserMarkColumn + 1).at(0).at(kBrowserMarkColumn) ==
               "update available";
    }));
    Close();
}

// An exchange folder keeps no versions nor ratings: the current file alone is listed, and the
// vote cannot be given.
TEST_F(DetailsTest, AnExchangeFolderShowsTheCurrentFileAlone) {
    UseExchange(m_exchange.Path());
    const std::vector<unsigned char> archive = PlainArchive({{"red.bmp", "red"}});
    Publish(m_stem + ".ozf", archive, kSkin, "Ann Author", "A red skin");
    OpenBrowser("1 file matches");
    HWND dialog = OpenDetails();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_AUTHOR), "Ann Author");
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_VERSIONS_NOTE),
              "This exchange keeps no older versions: the current file alone is listed.");
    const std::vector<std::vector<std::string>> rows = VersionRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(1), std::to_string(archive.size()) + " bytes");
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_DETAILS_VOTE));
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_VOTE_NOTE), "This exchange keeps no ratings.");
    CloseDetails(dialog);
    Close();
}

// The picture of the details dialog in the README: a skin with its picture as a player sends it,
// with three versions and another player's rating, the oldest installed here.
TEST_F(DetailsTest, DetailsScreenshot) {
    const std::string name = "amber-kestrel.ozf";
    const std::vector<std::vector<unsigned char>> versions = {
        GzipArchive(
            {{"kestrel.bmp", BitmapFile(128, 96, 200)}, {"kestrel.txt", "Amber Kestrel livery"}}),
        GzipArchive({{"kestrel.bmp", BitmapFile(160, 120, 215)},
                     {"kestrel.txt", "Amber Kestrel livery, second cut"}}),
        GzipArchive({{"kestrel.bmp", BitmapFile(192, 144, 230)},
                     {"kestrel.txt", "Amber Kestrel livery, third cut"}}),
    };
    Put(versions,
        {"Sharper number plates and a cleaner roof line",
         "Gold pinstripes on the doors and matching mirrors"},
        "Mara Voss", "https://mara-voss.example.org/liveries",
        "The Amber Kestrel livery from the autumn championship, in deep amber with gold trim. "
        "Fits every car of the touring class.",
        name);
    // Another player rates it.
    const auto rate = m_library.Find<PFN_FO_RateFile>("FO_RateFile");
    ASSERT_NE(rate, nullptr);
    FO_OBJECT rater = m_api.FO_CreateFftpObject();
    EXPECT_EQ(SignInThroughDialog(m_api, rater, SharedRater(), std::string(kVoterPassword)), FO_OK);
    EXPECT_EQ(rate(rater, name.c_str(), 4), FO_OK);
    m_api.FO_DeleteFftpObject(rater);
    orvdl::InstalledFiles installed;
    ASSERT_TRUE(installed.Remember(name, DigestOf(versions[0]), "2026-11-02 19:40"));
    const std::string text = installed.Text();
    ASSERT_TRUE(WriteBytes(m_downloads / orvdl::kInstalledFileName,
                           std::vector<unsigned char>(text.begin(), text.end())));
    OpenBrowser("1 file", "amber-kestrel");
    HWND dialog = OpenDetails();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(ControlText(dialog, IDC_DETAILS_RATING), "4.0 from 1 rating");
    ASSERT_EQ(VersionRows().size(), 3u);
    EXPECT_EQ(VersionRows().at(2).at(kMarkColumn), "installed");
    ASSERT_TRUE(SelectListViewItem(m_versions, 0));
    EXPECT_TRUE(WaitUntil([&] { return IsControlEnabled(dialog, IDC_DETAILS_INSTALL); }));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_DETAILS_PICTURE)));
    EXPECT_TRUE(SaveWindowPng(dialog, ScreenshotPath("downloader-details.png").c_str()));
    CloseDetails(dialog);
    Close();
}

} // namespace
