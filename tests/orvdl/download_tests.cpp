// OrvDL orvdl:<name>: a download from the exchange handed to the program registered for its kind,
// and every way it can end without one.
#include "OrvDLFixture.h"

#include "ResourceIds.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

const std::string kSkin = "Gorvath_skinfile";

std::string Text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The stand-in's command line for the two saved files.
std::string StandInLine(const std::string& standIn, const std::string& archive,
                        const std::string& info) {
    return Quoted(standIn) + " -f" + archive + " -i" + info;
}

// An archive of one member whose gzip data no longer matches its CRC.
std::vector<unsigned char> CorruptArchive() {
    std::vector<unsigned char> bytes = GzipArchive({{"red.bmp", std::string(4000, 'r')}});
    // The first byte of the CRC-32 in the gzip trailer (8 bytes) before the archive trailer (21
    // bytes): the data decodes to its recorded length and fails its CRC.
    bytes[bytes.size() - 21 - 8] ^= 0xFF;
    return bytes;
}

} // namespace

TEST_F(OrvDLTest, DownloadIsHandedToTheRegisteredProgram) {
    const std::vector<unsigned char> archive =
        GzipArchive({{"red.bmp", std::string(20000, 'r')}, {"red.txt", "A red skin."}});
    Publish("red.ozf", archive, kSkin, "Ann Author");
    RegisterStandIn(kSkin);
    Start("orvdl:red.ozf");
    // What is about to come, as the list shows it, before anything is downloaded.
    EXPECT_EQ(AnswerConsent(IDYES),
              "A web page asks to download this file and install it into the game:\n\n"
              "Name: red.ozf\nKind: Skin\nAuthor: Ann Author\nSize: " +
                  std::to_string(archive.size()) + " bytes\nUploader: tester\n\n" +
                  "Download and install it?");
    ExpectExit(0);

    const std::string saved = m_downloads / "red.ozf";
    const std::string info = m_downloads / "red.ozf.inf";
    EXPECT_EQ(WaitForStandIn(), StandInLine(StandInPath(), saved, info));
    EXPECT_EQ(DownloadedFiles(),
              (std::vector<std::string>{"Installed.txt", "red.ozf", "red.ozf.inf"}));
    EXPECT_EQ(ReadBytes(saved), archive);
    // The downloader remembers what it handed over, by the archive's digest.
    std::optional<orvdl::InstalledFile> installed = InstalledRecord("red.ozf");
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->digest, DigestOf(archive));
    EXPECT_EQ(installed->when.size(), std::string("2026-01-02 03:04").size()) << installed->when;

    // Header, CR LF CR LF, the record's length (little-endian), the raw record.
    const std::vector<unsigned char> bytes = ReadBytes(info);
    const std::string text = Text(bytes);
    const size_t separator = text.find("\r\n\r\n");
    ASSERT_NE(separator, std::string::npos);
    EXPECT_EQ(text.substr(0, separator), "Trazzle download information");
    ASSERT_GE(bytes.size(), separator + 8);
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + separator + 4, 4);
    std::vector<unsigned char> raw(bytes.begin() + static_cast<std::ptrdiff_t>(separator + 8),
                                   bytes.end());
    EXPECT_EQ(length, raw.size());
    RecordValues record = ReadRawRecord(raw);
    EXPECT_TRUE(record.made);
    EXPECT_EQ(record.fileDataType, kSkin);
    EXPECT_EQ(record.author, "Ann Author");
}

// Every form of a link a browser hands over names the same file; a name with '-' or blanks is
// saved under a local name without them, so that no path handed over holds either.
TEST_F(OrvDLTest, LinkFormsAndMappedNames) {
    const struct {
        const char* published;
        const char* arguments;
        const char* local;
    } cases[] = {
        {"red.ozf", "\"orvdl://red.ozf/\"", "red.ozf"},
        {"red.ozf", "ORVDL:red.ozf", "red.ozf"},
        {"red.ozf", "red.ozf", "red.ozf"},
        {"red-car.ozf", "\"orvdl:red%2Dcar.ozf\"", "red_car.ozf"},
        {"my red car.ozf", "\"orvdl://my%20red%20car.ozf/\"", "my_red_car.ozf"},
    };
    const std::vector<unsigned char> archive = PlainArchive({{"red.bmp", "bitmap bytes"}});
    RegisterStandIn(kSkin);
    std::set<std::string> published;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        if (published.insert(c.published).second)
            Publish(c.published, archive, kSkin);
        DeleteFileA(StandInRecord().c_str());
        Start(c.arguments);
        AnswerConsent(IDYES);
        ExpectExit(0);
        std::string saved = m_downloads / c.local;
        std::string line = WaitForStandIn();
        EXPECT_EQ(line, StandInLine(StandInPath(), saved, saved + ".inf"));
        // The two switches are the only '-' after the program.
        std::string switches = line.substr(std::min(line.size(), StandInPath().size() + 2));
        EXPECT_EQ(std::count(switches.begin(), switches.end(), '-'), 2) << line;
        EXPECT_EQ(ReadBytes(saved), archive);
    }
}

// A registered program that cannot be started takes nothing: the downloaded files go again.
TEST_F(OrvDLTest, ProgramThatCannotStartLeavesNoFiles) {
    Publish("red.ozf", PlainArchive({{"red.bmp", "bitmap bytes"}}), kSkin);
    const std::string missing = StandInPath() + ".missing.exe";
    const std::string key = kDataTypesKey + "\\" + kSkin;
    m_registration.push_back(ScopedRegistryValue::Text(key, "Program", missing));
    m_registration.push_back(ScopedRegistryValue::Text(key, "Command", "-f<file> -i<info>"));
    m_registration.push_back(ScopedRegistryValue::Number(key, "Installable", 1));
    Start("orvdl:red.ozf");
    AnswerConsent(IDYES);
    ExpectBox("The program registered to open \"red.ozf\" could not be started: " + missing + ".");
    ExpectExit(1);
    EXPECT_TRUE(DownloadedFiles().empty());
}

// One box naming the file, nothing saved and nothing started.
TEST_F(OrvDLTest, FailuresShowOneBoxAndLeaveNothing) {
    Publish("red.ozf", PlainArchive({{"red.bmp", "bitmap bytes"}}), "Gorvath_strangefile");
    Publish("launcher.ozf", PlainArchive({{"red.bmp", "bitmap bytes"}}), "Gorvath_uploadlauncher");
    Publish("corrupt.ozf", CorruptArchive(), kSkin);
    Publish("text.ozf", std::vector<unsigned char>{'n', 'o', ' ', 'a', 'r', 'c'}, kSkin);
    Publish("hostile.ozf", GzipArchive({{"..\\evil.exe", "MZ"}}), kSkin);
    RegisterStandIn(kSkin);
    // The upload launcher's registration is not a program for received files.
    RegisterStandIn("Gorvath_uploadlauncher", 0);
    const struct {
        const char* arguments;
        const char* text;
        bool asked; // the file is on the exchange and a program takes it: the player is asked
    } cases[] = {
        {"orvdl:red.ozf",
         "No program is registered to open \"red.ozf\" (its kind is \"Gorvath_strangefile\"). "
         "Nothing was downloaded.",
         false},
        {"orvdl:launcher.ozf",
         "No program is registered to open \"launcher.ozf\" (its kind is "
         "\"Gorvath_uploadlauncher\"). Nothing was downloaded.",
         false},
        {"orvdl:missing.ozf", "The file \"missing.ozf\" is not on the exchange.", false},
        {"orvdl:corrupt.ozf",
         "\"corrupt.ozf\" is damaged and was not opened (its file \"red.bmp\" is bad: its gzip "
         "data is corrupt). Nothing was saved.",
         true},
        {"orvdl:text.ozf",
         "\"text.ozf\" is damaged and was not opened (it is not a whole archive). Nothing was "
         "saved.",
         true},
        {"orvdl:hostile.ozf",
         "\"hostile.ozf\" is damaged and was not opened (its file \"..\\evil.exe\" would be "
         "written outside its folder). Nothing was saved.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Start(c.arguments);
        if (c.asked)
            AnswerConsent(IDYES);
        ExpectBox(c.text);
        ExpectExit(1);
        EXPECT_TRUE(DownloadedFiles().empty());
        EXPECT_FALSE(FileExists(StandInRecord()));
    }
}

// Names that are no plain file name are refused before anything is asked of the exchange, and
// nothing is written outside the download folder (or in it).
TEST_F(OrvDLTest, HostileNamesAreRefused) {
    RegisterStandIn(kSkin);
    const struct {
        const char* arguments;
        const char* name;
    } cases[] = {
        {"orvdl:..%5Cevil.ozf", "..\\evil.ozf"},
        {"orvdl:%2E%2E/evil.ozf", "../evil.ozf"},
        {"orvdl:C:%5Cevil.ozf", "C:\\evil.ozf"},
        {"orvdl:sub%5Cevil.ozf", "sub\\evil.ozf"},
        {"orvdl:CON", "CON"},
        {"orvdl:nul.ozf", "nul.ozf"},
        {"orvdl:evil.ozf%3Astream", "evil.ozf:stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Start(c.arguments);
        ExpectBox(Quoted(c.name) +
                  " cannot be saved: it is not a plain file name (it names a folder, a drive or "
                  "a device).");
        ExpectExit(1);
        EXPECT_TRUE(DownloadedFiles().empty());
    }
    EXPECT_FALSE(FileExists(m_downloads.Path() + "\\..\\evil.ozf"));
}

// A download folder whose path the receiving program would cut is refused with a message, and
// nothing is downloaded or started.
TEST_F(OrvDLTest, DownloadFolderWithDashOrBlankIsRefused) {
    Publish("red.ozf", PlainArchive({{"red.bmp", "bitmap bytes"}}), kSkin);
    RegisterStandIn(kSkin);
    for (const char* folder : {"my-downloads", "my downloads"}) {
        SCOPED_TRACE(folder);
        std::string path = m_downloads / folder;
        m_downloadSetting.reset();
        m_downloadSetting.emplace(
            ScopedRegistryValue::Text(kDownloaderSettingKey, "DownloadFolder", path));
        Start("orvdl:red.ozf");
        ExpectBox("The download folder " + path +
                  " cannot be used: its path holds a '-' or a blank, which the receiving program "
                  "cannot read. Name another folder in the setting DownloadFolder of "
                  "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orv\\Trazzle\\Downloader.");
        ExpectExit(1);
        EXPECT_FALSE(FileExists(path));
        EXPECT_FALSE(FileExists(StandInRecord()));
    }
}

// Without the setting the files go to the common application data folder.
TEST_F(OrvDLTest, DefaultDownloadFolder) {
    char common[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common),
              S_OK);
    const std::string orv = std::string(common) + "\\Orv";
    const std::string folder = orv + "\\Trazzle\\Downloads";
    m_downloadSetting.reset();
    m_downloadSetting.emplace(ScopedRegistryValue::Absent(kDownloaderSettingKey, "DownloadFolder"));
    const std::vector<unsigned char> archive = PlainArchive({{"red.bmp", "bitmap bytes"}});
    Publish("defaultfolder.ozf", archive, kSkin);
    RegisterStandIn(kSkin);
    Start("orvdl:defaultfolder.ozf");
    AnswerConsent(IDYES);
    ExpectExit(0);
    std::string saved = folder + "\\defaultfolder.ozf";
    EXPECT_EQ(WaitForStandIn(), StandInLine(StandInPath(), saved, saved + ".inf"));
    EXPECT_EQ(ReadBytes(saved), archive);
    DeleteFileA(saved.c_str());
    DeleteFileA((saved + ".inf").c_str());
    // The folders go again when nothing else is in them.
    RemoveDirectoryA(folder.c_str());
    RemoveDirectoryA((orv + "\\Trazzle").c_str());
    RemoveDirectoryA(orv.c_str());
}

TEST_F(OrvDLTest, MissingLibrary) {
    ASSERT_TRUE(DeleteFileA((m_program / "Orvfftp.dll").c_str()));
    Start("orvdl:red.ozf");
    ExpectBox("The transfer library " + (m_program / "Orvfftp.dll") +
              " cannot be loaded, or it is incomplete.");
    ExpectExit(1);
}

TEST_F(OrvDLTest, CommandLineItDoesNotUnderstand) {
    Start("orvdl:a.ozf orvdl:b.ozf");
    ExpectBox("OrvDL cannot read its command line:\norvdl:a.ozf orvdl:b.ozf\n\nStart it with "
              "orvdl:<file name>, a file name, -register or -unregister, or with nothing to list "
              "the exchange's files.");
    ExpectExit(2);
}

// A link's download answered No leaves nothing: no box after the question, nothing saved, nothing
// started, exit code 1.
TEST_F(OrvDLTest, LinkAnsweredNoLeavesNothing) {
    Publish("red.ozf", PlainArchive({{"red.bmp", "bitmap bytes"}}), kSkin, "Ann Author");
    RegisterStandIn(kSkin);
    Start("orvdl:red.ozf");
    std::string question = AnswerConsent(IDNO);
    EXPECT_NE(question.find("Name: red.ozf\n"), std::string::npos) << question;
    ExpectExit(1);
    EXPECT_TRUE(DownloadedFiles().empty());
    EXPECT_FALSE(FileExists(StandInRecord()));
}

// A link's file that the receiving program did not install: OrvDL waits for its end, shows no box
// of its own (the program said why), remembers nothing and ends with 1.
TEST_F(OrvDLTest, LinkNotInstalledByTheReceiverIsNotRemembered) {
    Publish("red.ozf", PlainArchive({{"red.bmp", "bitmap bytes"}}), kSkin, "Ann Author");
    RegisterStandIn(kSkin, 1, 101);
    Start("orvdl:red.ozf");
    AnswerConsent(IDYES);
    ExpectExit(1);
    EXPECT_FALSE(WaitForStandIn().empty());
    EXPECT_EQ(DownloadedFiles(), (std::vector<std::string>{"red.ozf", "red.ozf.inf"}));
    EXPECT_FALSE(InstalledRecord("red.ozf").has_value());
}

// Cancel in the progress window stops the download: one box, no file left (not even a partial one
// under a temporary name), nothing started.
TEST_F(OrvDLTest, CancelledDownloadLeavesNoFile) {
    // Big enough that the progress window is up for a good while: about 0.8 s under Wine on the
    // development machine, where finding it and pressing Cancel takes well under 0.1 s.
    std::string big(96u * 1024 * 1024, '\0');
    uint32_t seed = 12345;
    for (char& c : big) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    Publish("big.ozf", PlainArchive({{"big.bmp", big}}), kSkin);
    big.clear();
    RegisterStandIn(kSkin);
    Start("orvdl:big.ozf");
    AnswerConsent(IDYES);
    HWND progress = m_run.WaitForWindow(kDialogClass, ORVDL_PROGRESS_CAPTION);
    ASSERT_NE(progress, nullptr);
    EXPECT_NE(ControlText(progress, IDC_PROGRESS_TEXT).find("big.ozf"), std::string::npos);
    SaveWindowPng(progress, ScreenshotPath("downloader-progress.png").c_str());
    ASSERT_TRUE(PressButton(progress, IDCANCEL));
    ExpectBox("The download of \"big.ozf\" was cancelled. Nothing was saved.");
    ExpectExit(1);
    EXPECT_TRUE(DownloadedFiles().empty());
    EXPECT_FALSE(FileExists(StandInRecord()));
}
