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
}

TEST_F(ReceiveTest, SkinIsLeftAloneWhenTheUserSaysNo) {
    std::string skins = InstalledSkins();
    Receive(kSkinMembers, "GORVATH_SKINFILE");
    ExpectBox(kNotCopied, kSkinQuestion, IDNO);
    ExpectEndWithoutBox(0);
    EXPECT_EQ(FileText(skins + "\\red.bmp"), "the old skin");
    EXPECT_FALSE(FileExists(skins + "\\red.txt"));
}

TEST_F(ReceiveTest, KindWithoutFolderIsInstalledWithoutQuestion) {
    struct Case {
        const char* dataType;
        const char* folder;
    };
    for (const Case& c : {Case{"Gorvath_logofile", "logos"}, Case{"gorvath_facefile", "faces"},
                          Case{"Gorvath_vehfile", "vehicles"}}) {
        SCOPED_TRACE(c.dataType);
        Receive(kSkinMembers, c.dataType);
        ExpectBox(kSuccess, kSuccessText);
        ExpectEndWithoutBox(0);
        ExpectInstalled(m_game / c.folder, kSkinMembers);
    }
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
    WIN32_FIND_DATAA data;
    std::vector<std::string> left;
    HANDLE find = FindFirstFileA((skins + "\\*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            left.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    EXPECT_EQ(left, std::vector<std::string>{"red.bmp"});
}

// With no kind folder before, a failed install takes away the folder it made.
TEST_F(ReceiveTest, FailedInstallRemovesTheFolderItMade) {
    std::vector<unsigned char> damaged = GzipFileBytes(std::vector<unsigned char>(5000, 't'));
    damaged[damaged.size() / 2] ^= 0x55;
    OzfBytes b;
    b.Header().Member("sub\\red.txt", std::string(damaged.begin(), damaged.end()), 5000);
    b.Trailer(1, 5000);
    ASSERT_TRUE(WriteBytes(m_received / "red.ozf", b.Bytes()));
    ASSERT_TRUE(MakeInfoFile(m_received / "red.inf", "Gorvath_logofile"));
    Start("-f" + (m_received / "red.ozf") + " -i" + (m_received / "red.inf"));
    ExpectBox(kNotCopied, kNotWrittenText);
    ExpectEndWithoutBox(0);
    EXPECT_FALSE(FileExists(m_game / "logos"));
}

TEST_F(ReceiveTest, MemberLeavingTheFolderIsNotWritten) {
    Receive({{"..\\x", "escaped", StampOf(5)}}, "Gorvath_logofile");
    ExpectBox(kNotCopied, kNotWrittenText);
    ExpectEndWithoutBox(0);
    EXPECT_FALSE(FileExists(m_game / "x"));
    EXPECT_FALSE(FileExists(m_game / "logos\\x"));
}

TEST_F(ReceiveTest, GameFolderTooLongForTheKindIsRefused) {
    // 250 characters: "\vehicles\" no longer fits in the 255 of the kind's folder.
    std::string game = m_game.Path() + "\\" + std::string(249 - m_game.Path().size(), 'g');
    ASSERT_EQ(game.size(), 250u);
    ScopedRegistryValue gamePath = ScopedRegistryValue::Text(kGameKey, "Path", game);
    Receive(kSkinMembers, "Gorvath_vehfile");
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
