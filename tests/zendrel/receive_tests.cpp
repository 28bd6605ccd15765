// A received file installed as OrvDL would have Zendrel do it: an archive and its information
// file, "-f<file> -i<info>", the question before replacing, and the files in the game's folder.
#include "ZendrelFixture.h"

#include "OrvZipFile.h"
#include "OzfBytes.h"
#include "TestFiles.h"

#include <algorithm>

namespace {

constexpr const char* kNotCopied = "File was not copied.";
constexpr const char* kNotWrittenText = "Unable to write file.";
constexpr const char* kSuccess = "Success";
constexpr const char* kSuccessText = "The file was installed successfully!";
constexpr const char* kSkinQuestion =
    "The Skin file is already installed on your system.  Replace it?";

const std::vector<TestMember> kSkinMembers = {
    {"red.bmp", "the red skin", StampOf(3)},
    {"red.txt", "a text about the red skin", StampOf(4)},
};

// Every file and folder below folder, full paths.
std::vector<std::string> EntriesBelow(const std::string& folder) {
    std::vector<std::string> found;
    for (const FolderEntry& entry : ListFolder(folder)) {
        const std::string path = folder + "\\" + entry.name;
        found.push_back(path);
        if (entry.isFolder) {
            for (const std::string& below : EntriesBelow(path))
                found.push_back(below);
        }
    }
    return found;
}

class ReceiveTest : public ZendrelTest {
protected:
    // Leaves an archive of members and an information file for dataType, and starts Zendrel on
    // them as the downloader would.
    void Receive(const std::vector<TestMember>& members, const char* dataType) {
        std::string archive = m_received / "red.ozf";
        std::string info = m_received / "red.inf";
        ASSERT_TRUE(MakeArchive(archive, members, m_received.Path()));
        ASSERT_TRUE(MakeInfoFile(info, dataType));
        Start("-f" + archive + " -i" + info);
    }

    // A skins folder in the game folder with an older red.bmp in it; returns the folder.
    std::string InstalledSkins() {
        std::string skins = m_game / "skins";
        EXPECT_TRUE(CreateDirectoryA(skins.c_str(), nullptr));
        EXPECT_TRUE(WriteText(skins + "\\red.bmp", "the old skin"));
        return skins;
    }

    // Each member is in folder with its content and with the time stamp the archive stored.
    void ExpectInstalled(const std::string& folder, const std::vector<TestMember>& members) {
        OrvZipFile zip((m_received / "red.ozf").c_str(), OZF_MODE_READ);
        for (const TestMember& member : members) {
            SCOPED_TRACE(member.name);
            std::string path = folder + "\\" + member.name;
            EXPECT_EQ(FileText(path), member.content);
            FILETIME stored = zip.GetFileTimeStamp(zip.GetFileIndex(member.name.c_str()));
            FILETIME expected = MakeFileTime(member.time);
            EXPECT_EQ(CompareFileTime(&stored, &expected), 0);
            FILETIME written = LastWriteTime(path);
            EXPECT_EQ(CompareFileTime(&written, &stored), 0);
        }
    }
};

TEST_F(ReceiveTest, SkinReplacesInstalledOneWhenTheUserSaysYes) {
    std::string skins = InstalledSkins();
    Receive(kSkinMembers, "Gorvath_skinfile");
    ExpectBox(kNotCopied, kSkinQuestion, IDYES);
    ExpectBox(kSuccess, kSuccessText);
    ExpectEndWithoutBox(0);
    ExpectInstalled(skins, kSkinMembers);
    // The exit code is 0 whatever became of the file: the receipt beside the information file
    // tells the downloader.
    EXPECT_EQ(FileText(m_received / "red.inf.result"), "42\r\n");
}

TEST_F(ReceiveTest, SkinIsLeftAloneWhenTheUserSaysNo) {
    std::string skins = InstalledSkins();
    Receive(kSkinMembers, "GORVATH_SKINFILE");
    ExpectBox(kNotCopied, kSkinQuestion, IDNO);
    ExpectEndWithoutBox(0);
    EXPECT_EQ(FileText(skins + "\\red.bmp"), "the old skin");
    EXPECT_FALSE(FileExists(skins + "\\red.txt"));
    EXPECT_EQ(FileText(m_received / "red.inf.result"), "100\r\n");
}

TEST_F(ReceiveTest, KindWithoutFolderIsInstalledWithoutQuestion) {
    const std::vector<TestMember> vehicle = {
        {"red.veh", "the red setup", StampOf(3)},
        {"red.txt", "a text about the red setup", StampOf(4)},
    };
    struct Case {
        const char* dataType;
        const char* folder;
        const std::vector<TestMember>& members;
    };
    for (const Case& c : {Case{"Gorvath_logofile", "logos", kSkinMembers},
                          Case{"gorvath_facefile", "faces", kSkinMembers},
                          Case{"Gorvath_vehfile", "vehicles", vehicle}}) {
        SCOPED_TRACE(c.dataType);
        Receive(c.members, c.dataType);
        ExpectBox(kSuccess, kSuccessText);
        ExpectEndWithoutBox(0);
        ExpectInstalled(m_game / c.folder, c.members);
    }
}

// A logo install that a crash cut short left its staging folder: red.bmp already new, its old
// copy kept, red.txt (new, no old one) still staged, and a maps folder made. The next received
// file, of another kind, puts the logos folder back as it was before it goes on.
TEST_F(ReceiveTest, InstallCutShortByACrashIsPutBackBeforeTheNextOne) {
    const std::string logos = m_game / "logos";
    const std::string staging = logos + "\\ozf0001ABCD.tmp";
    ASSERT_TRUE(CreateDirectoryA(logos.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((logos + "\\maps").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(staging.c_str(), nullptr));
    ASSERT_TRUE(WriteText(logos + "\\red.bmp", "the new logo"));
    ASSERT_TRUE(WriteText(staging + "\\ozf1.tmp", "the old logo"));
    ASSERT_TRUE(WriteText(staging + "\\ozf2.tmp", "the new text"));
    ASSERT_TRUE(WriteText(staging + "\\ozfjournal.tmp",
                          "ozf install journal 1\r\nD maps\r\n"
                          "F 00000020 ozf3.tmp|ozf1.tmp|red.bmp\r\n"
                          "F 00000000 ozf2.tmp||red.txt\r\nE\r\n"));
    Receive(kSkinMembers, "Gorvath_skinfile");
    ExpectBox(kSuccess, kSuccessText);
    ExpectEndWithoutBox(0);
    ExpectInstalled(m_game / "skins", kSkinMembers);
    EXPECT_EQ(EntriesBelow(logos), std::vector<std::string>{logos + "\\red.bmp"});
    EXPECT_EQ(FileText(logos + "\\red.bmp"), "the old logo");
}

TEST_F(ReceiveTest, FileThatIsNoArchiveIsNotWritten) {
    ASSERT_TRUE(WriteText(m_received / "red.ozf", "this is not an archive"));
    ASSERT_TRUE(MakeInfoFile(m_received / "red.inf", "Gorvath_skinfile"));
    Start("-f" + (m_received / "red.ozf") + " -i" + (m_received / "red.inf"));
    ExpectBox(kNotCopied, kNotWrittenText);
    ExpectEndWithoutBox(0);
    EXPECT_FALSE(FileExists(m_game / "skins"));
}

// A received archive whose second member cannot be decoded installs nothing: the skin that was
// there stays byte for byte, and nothing new is left in the folder, not even the first member.
TEST_F(ReceiveTest, DamagedMemberLeavesTheGameFolderAsItWas) {
    std::string skins = InstalledSkins();
    const std::string skin = "the new red skin";
    std::vector<unsigned char> gz = GzipFileBytes({skin.begin(), skin.end()});
    std::vector<unsigned char> damaged = GzipFileBytes(std::vector<unsigned char>(5000, 't'));
    damaged[damaged.size() / 2] ^= 0x55;
    OzfBytes b;
    b.Header().Member("red.bmp", std::string(gz.begin(), gz.end()),
                      static_cast<uint32_t>(skin.size()));
    b.Member("red.txt", std::string(damaged.begin(), damaged.end()), 5000);
    b.Trailer(2, static_cast<uint32_t>(skin.size()) + 5000);
    ASSERT_TRUE(WriteBytes(m_received / "red.ozf", b.Bytes()));
    ASSERT_TRUE(MakeInfoFile(m_received / "red.inf", "Gorvath_skinfile"));
    Start("-f" + (m_received / "red.ozf") + " -i" + (m_received / "red.inf"));
    ExpectBox(kNotCopied, kSkinQuestion, IDYES);
    ExpectBox(kNotCopied, kNotWrittenText);
    ExpectEndWithoutBox(0);
    EXPECT_EQ(FileText(skins + "\\red.bmp"), "the old skin");
    std::vector<std::string> left;
    for (const FolderEntry& entry : ListFolder(skins)) {
        if (!entry.isFolder)
            left.push_back(entry.name);
    }
    EXPECT_EQ(left, std::vector<std::string>{"red.bmp"});
}

// With no kind folder before, a failed install takes away the folder it made.
TEST_F(ReceiveTest, FailedInstallRemovesTheFolderItMade) {
    std::vector<unsigned char> damaged = GzipFileBytes(std::vector<unsigned char>(5000, 't'));
    damaged[damaged.size() / 2] ^= 0x55;
    OzfBytes b;
    b.Header().Member("red.txt", std::string(damaged.begin(), damaged.end()), 5000);
    b.Trailer(1, 5000);
    ASSERT_TRUE(WriteBytes(m_received / "red.ozf", b.Bytes()));
    ASSERT_TRUE(MakeInfoFile(m_received / "red.inf", "Gorvath_logofile"));
    Start("-f" + (m_received / "red.ozf") + " -i" + (m_received / "red.inf"));
    ExpectBox(kNotCopied, kNotWrittenText);
    ExpectEndWithoutBox(0);
    EXPECT_FALSE(FileExists(m_game / "logos"));
}

TEST_F(ReceiveTest, MemberLeavingTheFolderIsNotWritten) {
    Receive({{"..\\x.bmp", "escaped", StampOf(5)}}, "Gorvath_logofile");
    ExpectBox(kNotCopied, "The received file holds \"..\\x.bmp\" in a folder, but a Logo file is "
                          "installed without folders. Nothing was installed.");
    ExpectEndWithoutBox(0);
    EXPECT_FALSE(FileExists(m_game / "x.bmp"));
    EXPECT_FALSE(FileExists(m_game / "logos"));
}

// Hostile archives: each is refused with one box that names the fault, and nothing is written.
TEST_F(ReceiveTest, HostileArchivesAreRefusedAndNothingIsWritten) {
    const std::string zeros(2u << 20, '\0'); // 2 MiB that pack into a few kilobytes
    const std::vector<unsigned char> packed =
        GzipFileBytes(std::vector<unsigned char>(zeros.begin(), zeros.end()));
    OzfBytes lying; // records 100 bytes and decodes to 2 MiB
    lying.Header()
        .Member("red.bmp", std::string(packed.begin(), packed.end()), 100)
        .Trailer(1, 100);
    std::vector<TestMember> many;
    for (char c = 'a'; c <= 'e'; ++c)
        many.push_back({std::string(1, c) + ".bmp", "skin", StampOf(6)});
    const struct {
        const char* label;
        std::vector<TestMember> members; // empty: the bytes below
        std::vector<unsigned char> bytes;
        const char* text; // the box's text
    } cases[] = {
        {"a bomb by ratio", {{"red.bmp", zeros, StampOf(6)}}, {},
         "The files of the received file come to more than 1 MiB. Nothing was installed."},
        {"a bomb by count", many, {},
         "The received file holds more than 4 files. Nothing was installed."},
        {"a bomb by a lying length", {}, lying.Bytes(), kNotWrittenText},
        {"an .exe in a skin",
         {{"red.bmp", "the red skin", StampOf(6)}, {"red.exe", "MZ", StampOf(7)}}, {},
         "The received file holds \"red.exe\", but a Skin file comes only as .bmp and .txt "
         "files. Nothing was installed."},
        {"a link file in a skin", {{"red.URL", "[InternetShortcut]", StampOf(6)}}, {},
         "The received file holds \"red.URL\", but a Skin file comes only as .bmp and .txt "
         "files. Nothing was installed."},
        {"a member in a folder the kind does not use",
         {{"red.bmp", "the red skin", StampOf(6)}, {"sub\\red.bmp", "again", StampOf(7)}}, {},
         "The received file holds \"sub\\red.bmp\" in a folder, but a Skin file is installed "
         "without folders. Nothing was installed."},
        {"a device name", {{"com\xB9.bmp", "skin", StampOf(6)}}, {},
         "The received file holds \"com\xB9.bmp\", but a Skin file comes only as .bmp and .txt "
         "files. Nothing was installed."},
    };
    ScopedRegistryValue size = ScopedRegistryValue::Number(kSettingsKey, "MaxArchiveMiB", 1);
    ScopedRegistryValue count = ScopedRegistryValue::Number(kSettingsKey, "MaxArchiveMembers", 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.members.empty()) {
            ASSERT_TRUE(WriteBytes(m_received / "red.ozf", c.bytes));
            ASSERT_TRUE(MakeInfoFile(m_received / "red.inf", "Gorvath_skinfile"));
            Start("-f" + (m_received / "red.ozf") + " -i" + (m_received / "red.inf"));
        } else {
            Receive(c.members, "Gorvath_skinfile");
        }
        ExpectBox(kNotCopied, c.text);
        ExpectEndWithoutBox(0);
        EXPECT_EQ(EntriesBelow(m_game.Path()), std::vector<std::string>{});
        RemoveTree(m_game / "skins");
    }
}

// A vehicle setup may be of any type but a program's: an archive that holds one beside a setup
// is refused whole, with the box that names it.
TEST_F(ReceiveTest, ProgramInAVehicleArchiveIsRefused) {
    Receive({{"tune.cfg", "a setup", StampOf(3)}, {"x.exe", "MZ", StampOf(4)}}, "Gorvath_vehfile");
    ExpectBox(kNotCopied, "The received file holds \"x.exe\", a program, which a Vehicle file "
                          "never holds. Nothing was installed.");
    ExpectEndWithoutBox(0);
    EXPECT_EQ(EntriesBelow(m_game.Path()), std::vector<std::string>{});
}

TEST_F(ReceiveTest, GameFolderTooLongForTheKindIsRefused) {
    // 250 characters: "\vehicles\" no longer fits in the 255 of the kind's folder.
    std::string game = m_game.Path() + "\\" + std::string(249 - m_game.Path().size(), 'g');
    ASSERT_EQ(game.size(), 250u);
    ScopedRegistryValue gamePath = ScopedRegistryValue::Text(kGameKey, "Path", game);
    Receive({{"red.veh", "the red setup", StampOf(3)}}, "Gorvath_vehfile");
    ExpectBox(kNotCopied, kNotWrittenText);
    ExpectEndWithoutBox(0);
    EXPECT_FALSE(FileExists(game));
}

TEST_F(ReceiveTest, WithoutTheGameTheFallbackFolderIsUsedAfterAWarning) {
    const std::string fallback = "C:\\kelbrin";
    m_gamePath.reset(); // the game's key as it was before this test
    if (RegistryKeyExists(kGameKey) || FileExists(fallback))
        GTEST_SKIP() << "the game is installed on this machine";
    struct RemoveAtEnd {
        std::string path;
        ~RemoveAtEnd() { RemoveTree(path); }
    } removeFallback{fallback};
    Receive(kSkinMembers, "Gorvath_logofile");
    ExpectBox("Program not installed - all files will be placed in C:\\Kelbrin\\Gorvath",
              "You need to have Gorvath installed to use Trazzle for Gorvath");
    ExpectBox(kSuccess, kSuccessText);
    ExpectEndWithoutBox(0);
    ExpectInstalled(fallback + "\\gorvath\\logos", kSkinMembers);
}

} // namespace
