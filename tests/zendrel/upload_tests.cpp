// The file, attachment and upload steps of the wizard, read back from the exchange through the
// transfer library as the downloader would.
#include "WizardFixture.h"

#include "OrvZipFile.h"
#include "TestFiles.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr const char* kInvalidCaption = "Invalid file";
constexpr const char* kNotBitmap =
    "You selected an invalid file, or a file with a wrong extension.  Please select a Bitmap file";
constexpr const char* kWrongExtension =
    "You selected an invalid file, or a file with the wrong extension.  Please select a %s file";
constexpr const char* kTooBig =
    "In order for your text file to attach correctly it needs to be less than 4k in size (4096 "
    "bytes).";
constexpr const char* kReUploadCaption = "ReUpload?";
constexpr const char* kReUploadText = "Do you wish to update/reupload your Paint";

const std::vector<std::string> kKeys = {"AUTHNAME", "OBJDESC",      "AUTHURL", "AUXFILENAME",
                                        "JPEGFILE", "FileDataType", "Orig"};

std::string WrongExtension(const char* extension) {
    char text[160];
    std::snprintf(text, sizeof text, kWrongExtension, extension);
    return text;
}

// The stored names and contents of an archive, in catalogue order.
std::vector<std::pair<std::string, std::string>> ArchiveMembers(const std::string& path,
                                                                const std::string& scratch) {
    std::vector<std::pair<std::string, std::string>> members;
    OrvZipFile archive(path.c_str(), OZF_MODE_READ);
    for (unsigned long i = 0; i < archive.GetNumFiles(); ++i) {
        std::string name = archive.GetFileName(i);
        std::string dest = scratch + "\\" + std::to_string(i);
        std::string content =
            archive.ExtractFile(name.c_str(), dest.c_str()) ? FileText(dest) : "(not extracted)";
        members.emplace_back(name, content);
    }
    return members;
}

// Whether name is an upload's own folder in the temporary folder: "ozf<8 hex digits>.tmp\".
bool IsUploadFolder(const std::string& name) {
    if (name.size() != 16 || name.compare(0, 3, "ozf") != 0 || name.compare(11, 5, ".tmp\\") != 0)
        return false;
    for (size_t i = 3; i < 11; ++i) {
        if (!isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// A file the test puts into the temporary folder, removed however the test ends (before the
// fixture checks that folder).
struct PlacedFile {
    std::string path;
    ~PlacedFile() {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
};

class UploadTest : public UploadWizardTest {
protected:
    // The members of the exchange's archive name.
    std::vector<std::pair<std::string, std::string>> StoredMembers(const std::string& name) {
        TestDir scratch;
        std::string copy = scratch / name;
        EXPECT_EQ(m_exchange.Fetch(name, copy), FO_OK);
        return ArchiveMembers(copy, scratch.Path());
    }

    // Signed in as account, on the file page of kind.
    void OpenFilePage(const std::string& account, int kind) {
        StartSignedIn(account);
        ASSERT_NE(Press(kNext, WizardPage::Kind), nullptr);
        SelectKind(kind);
        ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    }
};

struct RefusedCase {
    int kind;
    const char* name;
    bool bitmapMessage;
    const char* extension;
};

// Each refused choice leaves the page as it was: the file chosen first and Next enabled.
TEST_F(UploadTest, FilePageRefusesWrongExtensions) {
    const RefusedCase cases[] = {
        {kKindFace, "red.jpg", true, ".bmp"},
        {kKindSkin, "red.bmp.txt", true, ".bmp"},
        {kKindVeh, "setup", false, ".veh"},
        {kKindVeh, "tune.exe", false, ".veh"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string good = MakeFile(c.kind == kKindVeh ? "first.veh" : "FIRST.BMP", 10);
        std::string bad = MakeFile(c.name, 10);
        OpenFilePage("ann", c.kind);
        ChooseValidFile(good);
        ChooseFile(bad);
        if (c.bitmapMessage)
            ExpectBox(kInvalidCaption, kNotBitmap);
        ExpectBox(kInvalidCaption, WrongExtension(c.extension));
        EXPECT_EQ(ControlText(m_page, kFilePath), good);
        EXPECT_TRUE(Enabled(kNext));
        QuitWizard();
    }
}

// A file whose name would pass for another's on the exchange (a soft hyphen, which is not shown,
// byte 0xAD of the system's code page 1252) is refused with the exchange's own text.
TEST_F(UploadTest, FilePageRefusesANameTheExchangeRefuses) {
    std::string good = MakeFile("FIRST.BMP", 10);
    std::string hidden = MakeFile("Sk\xADin.bmp", 10);
    OpenFilePage("ann", kKindSkin);
    ChooseValidFile(good);
    ChooseFile(hidden);
    ExpectBox(kInvalidCaption,
              "The name holds U+00AD, a character that is not shown: choose another name.");
    EXPECT_EQ(ControlText(m_page, kFilePath), good);
    EXPECT_TRUE(Enabled(kNext));
    QuitWizard();
}

TEST_F(UploadTest, FilePageAcceptsAnyCaseAndVehicleAnyExtension) {
    const std::pair<int, const char*> cases[] = {
        {kKindSkin, "PAINT.BMP"}, {kKindLogo, "logo.Bmp"}, {kKindVeh, "setup.txt"}};
    for (const auto& [kind, name] : cases) {
        SCOPED_TRACE(name);
        std::string path = MakeFile(name, 10);
        OpenFilePage("ann", kind);
        EXPECT_FALSE(Enabled(kNext));
        ChooseValidFile(path);
        EXPECT_EQ(ControlText(m_page, kFileName), name);
        EXPECT_TRUE(WaitUntil([&] { return Enabled(kNext); }));
        QuitWizard();
    }
}

// A vehicle setup of any name goes from the wizard through the exchange into another player's
// game: the archive the exchange holds, received with its stored record as the downloader hands
// it to Zendrel, leaves the setup in the vehicles folder byte for byte.
TEST_F(UploadTest, VehicleSetupOfAnyNameIsInstalledWhereItIsReceived) {
    std::string setup = MakeFile("tune.cfg", 700, 9);
    StartSignedIn("ann");
    FillUpload(kKindVeh, setup, "Ann", "a tune");
    UploadExpectingSuccess();
    QuitWizard();

    std::optional<MetadataValues> record = m_exchange.Record("tune.ozf", kKeys);
    ASSERT_TRUE(record.has_value());
    const std::string archive = m_received / "tune.ozf";
    const std::string info = m_received / "tune.inf";
    ASSERT_EQ(m_exchange.Fetch("tune.ozf", archive), FO_OK);
    ASSERT_TRUE(MakeInfoFile(info, (*record)["FileDataType"].c_str()));
    Start("-f" + archive + " -i" + info);
    ExpectBox("Success", "The file was installed successfully!");
    ExpectEndWithoutBox(0);
    const std::vector<FolderEntry> installed = ListFolder(m_game / "vehicles");
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].name, "tune.cfg");
    EXPECT_EQ(ReadBytes(m_game / "vehicles\\tune.cfg"), ReadBytes(setup));
}

TEST_F(UploadTest, AttachmentProposedAndLimitedTo4096Bytes) {
    std::string bitmap = MakeFile("red.bmp", 100);
    std::string proposed = MakeFile("red.txt", 5000); // taken as found, whatever its size
    std::string exact = MakeFile("exact.txt", 4096);
    std::string over = MakeFile("over.txt", 4097);
    OpenFilePage("ann", kKindSkin);
    ChooseValidFile(bitmap);
    ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::Attachment), nullptr);
    EXPECT_EQ(ControlText(m_page, kAttachPath), proposed);
    EXPECT_FALSE(IsChecked(m_page, kAttachNone));
    EXPECT_TRUE(IsControlEnabled(m_page, kAttachBrowse));

    ASSERT_TRUE(PressButton(m_page, kAttachBrowse));
    ASSERT_TRUE(AnswerOpenFileDialog(m_run, kTextFileTitle, over));
    ExpectBox("Text file too big!", kTooBig);
    EXPECT_EQ(ControlText(m_page, kAttachPath), proposed);
    ASSERT_TRUE(PressButton(m_page, kAttachBrowse));
    ASSERT_TRUE(AnswerOpenFileDialog(m_run, kTextFileTitle, exact));
    EXPECT_TRUE(WaitForControlText(m_page, kAttachPath, exact));

    // The check box: ticked, no file and no Browse; unticked, Browse again and still no file.
    SelectKind(kAttachNone);
    EXPECT_EQ(ControlText(m_page, kAttachPath), "(none)");
    EXPECT_FALSE(IsControlEnabled(m_page, kAttachBrowse));
    EXPECT_FALSE(IsControlEnabled(m_page, kAttachPath));
    ASSERT_TRUE(ClickControl(m_page, kAttachNone));
    ASSERT_TRUE(WaitUntil([&] { return !IsChecked(m_page, kAttachNone); }));
    EXPECT_EQ(ControlText(m_page, kAttachPath), "(none)");
    EXPECT_TRUE(IsControlEnabled(m_page, kAttachBrowse));
    EXPECT_TRUE(Enabled(kNext));

    // "(none)" kept: the next visit proposes red.txt again.
    ASSERT_NE(Press(kNext, WizardPage::Ready), nullptr);
    ASSERT_NE(Press(kBack, WizardPage::Attachment), nullptr);
    EXPECT_EQ(ControlText(m_page, kAttachPath), proposed);
    // A chosen file is kept between visits.
    ASSERT_TRUE(PressButton(m_page, kAttachBrowse));
    ASSERT_TRUE(AnswerOpenFileDialog(m_run, kTextFileTitle, exact));
    ASSERT_TRUE(WaitForControlText(m_page, kAttachPath, exact));
    ASSERT_NE(Press(kBack, WizardPage::Description), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::Attachment), nullptr);
    EXPECT_EQ(ControlText(m_page, kAttachPath), exact);
    QuitWizard();
}

// A new Skin with its text file: the exchange holds red.txt and then red.bmp under red.ozf, with
// the keys of the upload; an old red.ozf in the temporary folder is neither sent nor touched
// (the upload's archive has a folder of its own), and nothing of the upload is left.
TEST_F(UploadTest, NewUploadReachesTheExchange) {
    std::string bitmap = MakeFile("red.bmp", 3000, 7);
    MakeFile("red.txt", 300, 8);
    PlacedFile stale{m_temp.Path() + "\\red.ozf"};
    ASSERT_TRUE(MakeArchive(stale.path, {{"stale.txt", "old", StampOf(1)}}, m_files.Path()));
    const std::vector<unsigned char> staleBytes = ReadBytes(stale.path);

    StartSignedIn("ann");
    FillUpload(kKindSkin, bitmap, "Ann Author", "A red skin");
    UploadExpectingSuccess();
    EXPECT_EQ(m_temp.Entries(), std::vector<std::string>{"red.ozf"});
    EXPECT_EQ(ReadBytes(stale.path), staleBytes);

    std::optional<MetadataValues> record = m_exchange.Record("red.ozf", kKeys);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, (MetadataValues{{"AUTHNAME", "Ann Author"},
                                       {"OBJDESC", "A red skin"},
                                       {"AUTHURL", ""},
                                       {"AUXFILENAME", "red.bmp"},
                                       {"JPEGFILE", "red.jpg"},
                                       {"FileDataType", "Gorvath_skinfile"},
                                       {"Orig", "ann"}}));
    auto members = StoredMembers("red.ozf");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].first, "red.txt");
    EXPECT_EQ(members[0].second, FileText(m_files / "red.txt"));
    EXPECT_EQ(members[1].first, "red.bmp");
    EXPECT_EQ(members[1].second, FileText(bitmap));
    QuitWizard();
}

TEST_F(UploadTest, VehicleUploadSendsNoJpegName) {
    std::string setup = MakeFile("fast.veh", 500);
    StartSignedIn("ann");
    FillUpload(kKindVeh, setup, "Ann", "Fast setup");
    UploadExpectingSuccess();
    std::optional<MetadataValues> record = m_exchange.Record("fast.ozf", kKeys);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->count("JPEGFILE"), 0u);
    EXPECT_EQ((*record)["FileDataType"], "Gorvath_vehfile");
    EXPECT_EQ((*record)["AUXFILENAME"], "fast.veh");
    auto members = StoredMembers("fast.ozf");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].first, "fast.veh");
    QuitWizard();
}

// The owner's re-upload: declined, the exchange keeps the old file and the ready page is back;
// accepted, the new file and keys replace it. Quit is refused while the upload runs.
TEST_F(UploadTest, OwnersReUpload) {
    std::string bitmap = MakeFile("own.bmp", 2000, 1);
    StartSignedIn("ann");
    FillUpload(kKindSkin, bitmap, "Ann", "first");
    UploadExpectingSuccess();
    std::string firstContent = FileText(bitmap);

    ASSERT_TRUE(WriteBytes(bitmap, MixedBytes(2500, 2)));
    ASSERT_NE(Press(kNext, WizardPage::Welcome), nullptr);
    FillUpload(kKindSkin, bitmap, "Ann", "second");
    HWND ready = m_page;
    ASSERT_TRUE(PressButton(m_frame, kNext));
    HWND question = WaitForDialogWith(m_run, kReUploadCaption, IDYES);
    ASSERT_NE(question, nullptr);
    // While the question is up the upload runs: every frame button is disabled and Quit and
    // Close are refused (the Quit question would come before the answer below is read).
    for (int id : {kHelp, kNext, kBack, kQuit})
        EXPECT_FALSE(Enabled(id)) << id;
    // Meanwhile the archive being sent is own.ozf, alone in a folder of this upload's own.
    std::vector<std::string> during = m_temp.Entries();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(IsUploadFolder(during[0])) << during[0];
    {
        TestDir scratch;
        auto members = ArchiveMembers(m_temp.Path() + "\\" + during[0] + "own.ozf", scratch.Path());
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0].first, "own.bmp");
        EXPECT_EQ(members[0].second, FileText(bitmap));
    }
    PostMessageA(m_frame, WM_COMMAND, kQuit, 0);
    PostMessageA(m_frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    ExpectBox(kReUploadCaption, kReUploadText, IDNO);
    m_page = WaitForPage(m_frame, WizardPage::Ready, ready);
    ASSERT_NE(m_page, nullptr);
    EXPECT_EQ(m_run.WaitForWindow(kDialogClass, "Quit confirmation", 0), nullptr);
    for (int id : {kHelp, kNext, kBack, kQuit})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_EQ(m_temp.Entries(), std::vector<std::string>());
    EXPECT_EQ(StoredMembers("own.ozf").at(0).second, firstContent);

    // Next tries again; Yes replaces.
    ready = m_page;
    ASSERT_TRUE(PressButton(m_frame, kNext));
    ExpectBox(kReUploadCaption, kReUploadText, IDYES);
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Success, ready), nullptr);
    EXPECT_EQ(StoredMembers("own.ozf").at(0).second, FileText(bitmap));
    std::optional<MetadataValues> record = m_exchange.Record("own.ozf", kKeys);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ((*record)["OBJDESC"], "second");
    EXPECT_EQ((*record)["Orig"], "ann");
    QuitWizard();
}

// The owner signed in under another letter case of the account name is the owner.
TEST_F(UploadTest, OwnersNameInOtherLetterCase) {
    std::string bitmap = MakeFile("case.bmp", 800, 3);
    StartSignedIn("ann");
    FillUpload(kKindSkin, bitmap, "Ann", "first");
    UploadExpectingSuccess();
    QuitWizard();

    StartSignedIn("ANN");
    FillUpload(kKindSkin, bitmap, "Ann", "again");
    HWND ready = m_page;
    ASSERT_TRUE(PressButton(m_frame, kNext));
    ExpectBox(kReUploadCaption, kReUploadText, IDYES);
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Success, ready), nullptr);
    EXPECT_EQ((*m_exchange.Record("case.ozf", kKeys))["OBJDESC"], "again");
    QuitWizard();
}

// Another account may not replace the file: the wizard refuses before sending, and the exchange
// refuses a sender that skips the wizard's check.
TEST_F(UploadTest, AnotherAccountIsRefused) {
    std::string bitmap = MakeFile("mine.bmp", 1200, 4);
    StartSignedIn("ann");
    FillUpload(kKindSkin, bitmap, "Ann", "by ann");
    UploadExpectingSuccess();
    QuitWizard();
    std::string sent = StoredMembers("mine.ozf").at(0).second;

    ASSERT_TRUE(WriteBytes(bitmap, MixedBytes(1300, 5)));
    StartSignedIn("bob");
    FillUpload(kKindSkin, bitmap, "Bob", "by bob");
    HWND ready = m_page;
    ASSERT_TRUE(PressButton(m_frame, kNext));
    ExpectBox("Authorization Failure", "You may not overwrite files uploaded by another account");
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Ready, ready), nullptr);
    EXPECT_TRUE(Enabled(kQuit));
    EXPECT_EQ(m_temp.Entries(), std::vector<std::string>());
    QuitWizard();
    EXPECT_EQ(StoredMembers("mine.ozf").at(0).second, sent);
    EXPECT_EQ((*m_exchange.Record("mine.ozf", kKeys))["OBJDESC"], "by ann");

    // Bob through the library itself.
    TestDir scratch;
    std::string archive = scratch / "mine.ozf";
    ASSERT_TRUE(MakeArchive(archive, {{"mine.bmp", "bob's", StampOf(2)}}, scratch.Path()));
    ASSERT_EQ(m_exchange.SignIn("bob", kPassword), FO_OK);
    EXPECT_EQ(m_exchange.Replace(archive, {{"OBJDESC", "by bob"}}), FO_ERROR_NOT_OWNER);
    EXPECT_EQ(m_exchange.SendNew(archive, {{"OBJDESC", "by bob"}}), FO_ERROR_NAME_TAKEN);
    EXPECT_EQ(StoredMembers("mine.ozf").at(0).second, sent);
}

// An archive that cannot be made is reported and nothing is sent: the text file named on the
// attachment page is gone by the time of the upload.
TEST_F(UploadTest, ArchiveThatCannotBeMadeIsNotSent) {
    std::string bitmap = MakeFile("gone.bmp", 600);
    std::string text = MakeFile("gone.txt", 60);
    StartSignedIn("ann");
    FillUpload(kKindSkin, bitmap, "Ann", "text file removed");
    ASSERT_TRUE(DeleteFileA(text.c_str()));
    HWND ready = m_page;
    ASSERT_TRUE(PressButton(m_frame, kNext));
    ExpectBox(kErrorCaption,
              "There was an error: The file could not be added to the upload archive: " + text);
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Ready, ready), nullptr);
    EXPECT_EQ(m_temp.Entries(), std::vector<std::string>());
    EXPECT_FALSE(m_exchange.Record("gone.ozf", kKeys).has_value());
    for (int id : {kHelp, kNext, kBack, kQuit})
        EXPECT_TRUE(Enabled(id)) << id;
    QuitWizard();
}

} // namespace

namespace {

// A status of the exchange becomes the error box with the library's text, and Next tries again.
TEST_F(UploadTest, ExchangeErrorIsShownAndTheReadyPageComesBack) {
    std::string longName = std::string(140, 'n') + ".bmp";
    std::string bitmap = MakeFile(longName, 100);
    StartSignedIn("ann");
    FillUpload(kKindSkin, bitmap, "Ann", "name too long");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        HWND ready = m_page;
        ASSERT_TRUE(PressButton(m_frame, kNext));
        ExpectBox(kErrorCaption,
                  "There was an error: " + m_exchange.TranslateError(FO_ERROR_BAD_NAME));
        m_page = WaitForPage(m_frame, WizardPage::Ready, ready);
        ASSERT_NE(m_page, nullptr);
        for (int id : {kHelp, kNext, kBack, kQuit})
            EXPECT_TRUE(Enabled(id)) << id;
        EXPECT_EQ(m_temp.Entries(), std::vector<std::string>());
    }
    QuitWizard();
}

} // namespace

namespace {

// A replacement of another kind under the same archive name (swap.bmp, then swap.veh, both
// swap.ozf): the stored record takes the new kind's data type, so that the file is received as
// what it now is.
TEST_F(UploadTest, ReUploadOfAnotherKindTakesItsDataType) {
    std::string skin = MakeFile("swap.bmp", 400, 1);
    std::string setup = MakeFile("swap.veh", 300, 2);
    StartSignedIn("ann");
    FillUpload(kKindSkin, skin, "Ann", "a skin");
    UploadExpectingSuccess();
    ASSERT_NE(Press(kNext, WizardPage::Welcome), nullptr);
    FillUpload(kKindVeh, setup, "Ann", "now a setup");
    HWND ready = m_page;
    ASSERT_TRUE(PressButton(m_frame, kNext));
    ExpectBox(kReUploadCaption, kReUploadText, IDYES);
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Success, ready), nullptr);
    std::optional<MetadataValues> record = m_exchange.Record("swap.ozf", kKeys);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ((*record)["FileDataType"], "Gorvath_vehfile");
    EXPECT_EQ((*record)["AUXFILENAME"], "swap.veh");
    EXPECT_EQ((*record)["OBJDESC"], "now a setup");
    auto members = StoredMembers("swap.ozf");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].first, "swap.veh");
    QuitWizard();
}

} // namespace

namespace {

// A read-only archive of the same name in the temporary folder, once in the way of the upload, is
// left as it was: the upload's archive is made in a folder of its own and reaches the exchange
// under the same name.
TEST_F(UploadTest, AnArchiveOfTheSameNameInTheTemporaryFolderIsLeftAlone) {
    std::string bitmap = MakeFile("held.bmp", 500);
    PlacedFile stale{m_temp.Path() + "\\held.ozf"};
    ASSERT_TRUE(MakeArchive(stale.path, {{"stale.txt", "old", StampOf(3)}}, m_files.Path()));
    ASSERT_TRUE(SetFileAttributesA(stale.path.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::vector<unsigned char> staleBytes = ReadBytes(stale.path);
    StartSignedIn("ann");
    FillUpload(kKindSkin, bitmap, "Ann", "held back");
    UploadExpectingSuccess();
    QuitWizard();
    EXPECT_EQ(m_temp.Entries(), std::vector<std::string>{"held.ozf"});
    EXPECT_EQ(ReadBytes(stale.path), staleBytes);
    EXPECT_TRUE(GetFileAttributesA(stale.path.c_str()) & FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(m_exchange.Record("held.ozf", kKeys).has_value());
    auto members = StoredMembers("held.ozf");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].first, "held.bmp");
    EXPECT_EQ(members[0].second, FileText(bitmap));
}

} // namespace

namespace {

// A vehicle setup chosen in the temporary folder under the archive's own name is neither
// destroyed nor taken for the archive: the upload's archive, in its own folder, holds it and
// reaches the exchange as clash.ozf.
TEST_F(UploadTest, ChosenFileNamedLikeTheArchiveIsKeptAndSent) {
    PlacedFile setup{m_temp.Path() + "\\clash.ozf"};
    const std::string content = "a setup that happens to be named like its archive";
    ASSERT_TRUE(WriteText(setup.path, content));
    StartSignedIn("ann");
    FillUpload(kKindVeh, setup.path, "Ann", "clash");
    UploadExpectingSuccess();
    QuitWizard();
    EXPECT_EQ(FileText(setup.path), content);
    EXPECT_EQ(m_temp.Entries(), std::vector<std::string>{"clash.ozf"});
    ASSERT_TRUE(m_exchange.Record("clash.ozf", kKeys).has_value());
    auto members = StoredMembers("clash.ozf");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].first, "clash.ozf");
    EXPECT_EQ(members[0].second, content);
}

} // namespace

namespace {

constexpr int kDescChangesLabel = IDC_DESC_CHANGES_LABEL;
constexpr int kDescChanges = IDC_DESC_CHANGES;
const std::vector<std::string> kChangesKeys = {"OBJDESC", "Changes"};

bool Shown(HWND page, int id) {
    return IsWindowVisible(GetDlgItem(page, id)) != FALSE;
}

// The visible controls of page overlap nowhere, and every label one line high holds its text
// on that line in the page's font.
void ExpectTidyPage(HWND page) {
    WindowDC screen = ClientDC(nullptr);
    UniqueHandle<GdiObjectTraits<HFONT>> same = TemplateFont(screen.Get());
    SelectedObject selected(screen.Get(), same.Get());
    std::vector<HWND> shown;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child))
            shown.push_back(child);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        RECT a = {};
        GetWindowRect(shown[i], &a);
        for (size_t j = i + 1; j < shown.size(); ++j) {
            RECT b = {};
            RECT both = {};
            GetWindowRect(shown[j], &b);
            EXPECT_FALSE(IntersectRect(&both, &a, &b))
                << GetDlgCtrlID(shown[i]) << " overlaps " << GetDlgCtrlID(shown[j]);
        }
        char className[16] = {};
        GetClassNameA(shown[i], className, sizeof className);
        std::string text = WindowCaption(shown[i]);
        if (lstrcmpiA(className, "Static") != 0 || text.empty())
            continue;
        SIZE extent = {};
        ASSERT_TRUE(GetTextExtentPoint32A(screen.Get(), text.c_str(),
                                          static_cast<int>(text.size()), &extent));
        RECT client = {};
        GetClientRect(shown[i], &client);
        if (client.bottom < 2 * extent.cy) {
            EXPECT_LE(extent.cx, client.right) << text << " is cut";
        }
    }
}

class ChangesTest : public UploadTest {
protected:
    // From the welcome page to the description page of an upload of path as a skin.
    void OpenDescriptionPage(const std::string& path) {
        ASSERT_NE(Press(kNext, WizardPage::Kind), nullptr);
        SelectKind(kKindSkin);
        ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
        ChooseValidFile(path);
        ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    }
    // The description page filled, on to the ready page and Next: a new file (replacing false)
    // ends on the success page, a replacement after the ReUpload question answered Yes.
    void UploadFrom(const std::string& description, bool replacing) {
        ASSERT_TRUE(TypeText(m_page, kDescAuthor, "Ann"));
        ASSERT_TRUE(TypeText(m_page, kDescText, description));
        ASSERT_NE(Press(kNext, WizardPage::Attachment), nullptr);
        ASSERT_NE(Press(kNext, WizardPage::Ready), nullptr);
        if (!replacing) {
            UploadExpectingSuccess();
            return;
        }
        HWND ready = m_page;
        ASSERT_TRUE(PressButton(m_frame, kNext));
        ExpectBox(kReUploadCaption, kReUploadText, IDYES);
        m_page = WaitForPage(m_frame, WizardPage::Success, ready);
        ASSERT_NE(m_page, nullptr);
    }
};

// A new file's page has no "What changed?" field and its record no "Changes"; the owner's
// replacement offers the field, kept between visits, and the record takes the text; a later
// replacement without a text leaves no "Changes" of the version before.
TEST_F(ChangesTest, ReplacingOffersWhatChangedAndTheRecordCarriesIt) {
    std::string bitmap = MakeFile("moss.bmp", 900, 1);
    StartSignedIn("ann");
    OpenDescriptionPage(bitmap);
    EXPECT_FALSE(Shown(m_page, kDescChanges));
    EXPECT_FALSE(Shown(m_page, kDescChangesLabel));
    ExpectTidyPage(m_page);
    UploadFrom("first", false);
    EXPECT_EQ(*m_exchange.Record("moss.ozf", kChangesKeys), (MetadataValues{{"OBJDESC", "first"}}));

    ASSERT_NE(Press(kNext, WizardPage::Welcome), nullptr);
    OpenDescriptionPage(bitmap);
    EXPECT_TRUE(Shown(m_page, kDescChanges));
    EXPECT_EQ(ControlText(m_page, kDescChangesLabel), "What changed?");
    EXPECT_EQ(ControlText(m_page, kDescChanges), "");
    ExpectTidyPage(m_page);
    Screenshot(m_frame, "wizard-description-replacing");
    ASSERT_TRUE(TypeText(m_page, kDescChanges, "brighter moss"));
    ASSERT_NE(Press(kNext, WizardPage::Attachment), nullptr);
    ASSERT_NE(Press(kBack, WizardPage::Description), nullptr);
    EXPECT_EQ(ControlText(m_page, kDescChanges), "brighter moss");
    UploadFrom("second", true);
    EXPECT_EQ(*m_exchange.Record("moss.ozf", kChangesKeys),
              (MetadataValues{{"OBJDESC", "second"}, {"Changes", "brighter moss"}}));

    ASSERT_NE(Press(kNext, WizardPage::Welcome), nullptr);
    OpenDescriptionPage(bitmap);
    EXPECT_EQ(ControlText(m_page, kDescChanges), "") << "the text of the last upload stays";
    UploadFrom("third", true);
    EXPECT_EQ(*m_exchange.Record("moss.ozf", kChangesKeys), (MetadataValues{{"OBJDESC", "third"}}));
    QuitWizard();
}

// Typing stops at 200 characters; those 200 reach the record.
TEST_F(ChangesTest, WhatChangedHoldsAtMost200Characters) {
    std::string bitmap = MakeFile("long.bmp", 700, 2);
    StartSignedIn("ann");
    OpenDescriptionPage(bitmap);
    UploadFrom("first", false);
    ASSERT_NE(Press(kNext, WizardPage::Welcome), nullptr);
    OpenDescriptionPage(bitmap);
    HWND edit = GetDlgItem(m_page, kDescChanges);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 200);
    for (int i = 0; i < 201; ++i)
        SendMessageA(edit, WM_CHAR, 'a' + i % 26, 0);
    std::string typed;
    for (int i = 0; i < 200; ++i)
        typed += static_cast<char>('a' + i % 26);
    EXPECT_EQ(ControlText(m_page, kDescChanges), typed);
    UploadFrom("second", true);
    EXPECT_EQ((*m_exchange.Record("long.ozf", kChangesKeys))["Changes"], typed);
    QuitWizard();
}

// Another account's file is not this account's to replace: no field is offered.
TEST_F(ChangesTest, AnotherAccountsFileOffersNoField) {
    std::string bitmap = MakeFile("theirs.bmp", 500, 3);
    StartSignedIn("ann");
    OpenDescriptionPage(bitmap);
    UploadFrom("by ann", false);
    QuitWizard();
    StartSignedIn("bob");
    OpenDescriptionPage(bitmap);
    EXPECT_FALSE(Shown(m_page, kDescChanges));
    QuitWizard();
}

} // namespace
