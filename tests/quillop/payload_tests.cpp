// Installers whose payload the test makes itself: no members, no archive at all, tags in lower
// case, both folder tags in one name, an install tag without its "]", and a destination too long
// for a path.
#include "QuillopFixture.h"

#include "Win32Owners.h"

#include <algorithm>

namespace {

class PayloadTest : public QuillopTest {
protected:
    std::string Source(const char* name, const char* text) {
        std::string path = m_scratch / name;
        EXPECT_TRUE(WriteText(path, text));
        return path;
    }

    std::vector<std::string> Log() const {
        return FileLines(m_productFolder + "\\TrazzleInstall.inf");
    }

    static bool Contains(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(PayloadTest, ArchiveWithoutMembersStillRegisters) {
    std::string installer = m_scratch / "Empty.exe";
    ASSERT_TRUE(MakeInstaller(installer, {}, m_scratch.Path()));
    InstallSilently(installer);
    std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 5u);
    const std::vector<std::string> start = {"[Trazzle Dirs]", ProductFolder() + "=",
                                            "[Trazzle Files]",
                                            ProductFolder() + "\\TrazzleInstall.inf=",
                                            "[Trazzle Registry Keys]"};
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5), start);
    EXPECT_EQ(ReadRegistryText(kProductSetupKey, "Directory"),
              std::optional<std::string>(ProductFolder()));
}

TEST_F(PayloadTest, ProgramWithoutArchiveInstallsNothingAndRegistersNothing) {
    // The bare program, and the program with a few bytes after it that are no archive.
    std::string bare = m_scratch / "Bare.exe";
    ASSERT_TRUE(CopyFileA(StubPath().c_str(), bare.c_str(), FALSE));
    std::string junk = m_scratch / "Junk.exe";
    std::vector<unsigned char> bytes = ReadBytes(StubPath());
    for (unsigned char c : {0x10, 0x00, 0x00, 0x00})
        bytes.push_back(c);
    ASSERT_TRUE(WriteBytes(junk, bytes));
    for (const std::string& installer : {bare, junk}) {
        SCOPED_TRACE(installer);
        InstallSilently(installer);
        // The log was started before the archive was looked at; nothing else happened.
        const std::vector<std::string> expected = {"[Trazzle Dirs]", ProductFolder() + "=",
                                                   "[Trazzle Files]",
                                                   ProductFolder() + "\\TrazzleInstall.inf="};
        EXPECT_EQ(Log(), expected);
        EXPECT_FALSE(RegistryKeyExists(kProductSetupKey));
        EXPECT_FALSE(RegistryKeyExists(kReceiverSetupKey));
        RemoveTree(m_productFolder);
    }
}

TEST_F(PayloadTest, TagsInAnyLetterCaseAndBothFolderTags) {
    std::string installer = m_scratch / "Tags.exe";
    ASSERT_TRUE(MakeInstaller(installer,
                              {{"[trazzle]\\lower.txt", Source("1.txt", "lower product")},
                               {"[Trazzle]\\[Receive]\\both.txt", Source("3.txt", "both")},
                               {"[TRAZZLE][instcmd=-x]\\plain.txt", Source("4.txt", "plain")}},
                              m_scratch.Path()));
    // A relative receiver folder, so that both folders together still make a path.
    InstallSilently(installer, "-receivedir=sub");
    const std::string p = ProductFolder();
    EXPECT_EQ(FileText(p + "\\lower.txt"), "lower product");
    EXPECT_EQ(FileText(p + "\\sub\\Orv\\both.txt"), "both");
    EXPECT_EQ(FileText(p + "\\plain.txt"), "plain");
    std::vector<std::string> log = Log();
    // Both tags: the receiver's sections.
    EXPECT_TRUE(Contains(log, "[Zendrel Dirs]"));
    EXPECT_TRUE(Contains(log, p + "\\sub="));
    EXPECT_TRUE(Contains(log, p + "\\sub\\Orv="));
    EXPECT_TRUE(Contains(log, p + "\\sub\\Orv\\both.txt="));
    EXPECT_TRUE(Contains(log, p + "\\lower.txt="));
    EXPECT_TRUE(Contains(log, p + "\\plain.txt="));
}

TEST_F(PayloadTest, InstallTagWithoutItsBracketStaysInThePath) {
    std::string installer = m_scratch / "Unclosed.exe";
    ASSERT_TRUE(MakeInstaller(
        installer,
        {{"[TRAZZLE]\\[InstCmd=-register\\kept.txt", Source("k.txt", "kept")},
         {"[TRAZZLE]\\[UninstCmd=-u\\also.txt", Source("a.txt", "also")}},
        m_scratch.Path()));
    InstallSilently(installer);
    const std::string p = ProductFolder();
    EXPECT_EQ(FileText(p + "\\[InstCmd=-register\\kept.txt"), "kept");
    EXPECT_EQ(FileText(p + "\\[UninstCmd=-u\\also.txt"), "also");
    std::vector<std::string> log = Log();
    EXPECT_FALSE(Contains(log, "[Uninstall Command Line]"));
    EXPECT_TRUE(Contains(log, p + "\\[InstCmd=-register="));
    EXPECT_TRUE(Contains(log, p + "\\[InstCmd=-register\\kept.txt="));
}

// Folders that the player names may hold '[' and ']': what looks like a tag in them stays part
// of the folder. (A folder that spells a command tag holds "=", which no folder may: it is
// refused before anything is installed, see the command line's tests.)
TEST_F(PayloadTest, AFolderThatSpellsATagAddsNone) {
    std::string installer = m_scratch / "Brackets.exe";
    ASSERT_TRUE(MakeInstaller(installer,
                              {{"[TRAZZLE]\\a.txt", Source("a.txt", "product file")},
                               {"[RECEIVE]\\b.txt", Source("b.txt", "receiver file")}},
                              m_scratch.Path()));
    const std::string product = m_productFolder + "[receive]";
    const std::string receiver = m_game.Path() + "[trazzle]";
    DWORD exitCode = 1;
    std::vector<BoxSeen> boxes = RunToEnd(
        installer, "-silent -trazzledir=\"" + product + "\" -receivedir=\"" + receiver + "\"",
        &exitCode);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(FileText(product + "\\a.txt"), "product file");
    EXPECT_EQ(FileText(receiver + "\\Orv\\b.txt"), "receiver file");
    std::vector<std::string> log = FileLines(product + "\\TrazzleInstall.inf");
    EXPECT_TRUE(Contains(log, "[Trazzle Files]"));
    EXPECT_TRUE(Contains(log, "[Zendrel Files]"));
    EXPECT_TRUE(Contains(log, Lower(product) + "\\a.txt="));
    EXPECT_TRUE(Contains(log, Lower(receiver) + "\\Orv\\b.txt="));
    RemoveTree(product);
    RemoveTree(receiver);
}

TEST_F(PayloadTest, DestinationTooLongForAPathIsRefusedAndTheOthersInstalled) {
    std::string longName(259 - 9 - 1, 'n'); // the stored name fits, the destination does not
    longName = "[TRAZZLE]\\" + longName.substr(0, longName.size() - 4) + ".txt";
    std::string installer = m_scratch / "Long.exe";
    ASSERT_TRUE(MakeInstaller(installer,
                              {{"[TRAZZLE]\\first.txt", Source("f.txt", "first")},
                               {longName, Source("l.txt", "long")},
                               {"[TRAZZLE]\\last.txt", Source("z.txt", "last")}},
                              m_scratch.Path()));
    InstallSilently(installer);
    const std::string p = ProductFolder();
    EXPECT_EQ(FileText(p + "\\first.txt"), "first");
    EXPECT_EQ(FileText(p + "\\last.txt"), "last");
    std::vector<std::string> log = Log();
    for (const std::string& line : log)
        EXPECT_LT(line.size(), 260u) << "a cut path was recorded: " << line;
    EXPECT_TRUE(Contains(log, p + "\\last.txt="));
    // A member failed: no registration.
    EXPECT_FALSE(RegistryKeyExists(kProductSetupKey));
    // Nothing of the long name was written anywhere below the product folder.
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA((m_productFolder + "\\nnn*").c_str(), &found));
    EXPECT_EQ(search.Get(), INVALID_HANDLE_VALUE);
}

} // namespace

namespace {

TEST_F(PayloadTest, ProductFolderTooLongForItsLogInstallsNothing) {
    // The previous installation's folder, as long as a path may be but too long for the log.
    std::string folder = m_root.Path() + "\\";
    folder += std::string(250 - folder.size(), 'd');
    ScopedRegistryValue previous = ScopedRegistryValue::Text(kProductSetupKey, "Directory", folder);
    std::string installer = m_scratch / "Short.exe";
    ASSERT_TRUE(MakeInstaller(installer, {{"[TRAZZLE]\\a.txt", Source("a.txt", "a")}},
                              m_scratch.Path()));
    DWORD exitCode = 1;
    std::vector<BoxSeen> boxes = RunToEnd(installer, "-silent", &exitCode);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(RegistryKeyExists(kReceiverSetupKey));
}

} // namespace

namespace {

TEST_F(PayloadTest, ProductFolderThatCannotBeCreatedIsNamedAndNothingInstalled) {
    std::string drive;
    for (char letter = 'Q'; letter <= 'Y' && drive.empty(); ++letter) {
        std::string candidate = std::string(1, letter) + ":\\";
        if (GetDriveTypeA(candidate.c_str()) == DRIVE_NO_ROOT_DIR)
            drive = std::string(1, letter) + ":";
    }
    ASSERT_FALSE(drive.empty()) << "every drive letter from Q to Y is in use";
    std::string installer = m_scratch / "Nowhere.exe";
    ASSERT_TRUE(MakeInstaller(installer, {{"[TRAZZLE]\\a.txt", Source("a.txt", "a")}},
                              m_scratch.Path()));
    const std::string folder = Lower(drive) + "\\trazzle\\product";
    DWORD exitCode = 1;
    std::vector<BoxSeen> boxes = RunToEnd(installer, "-silent -trazzledir=" + folder, &exitCode);
    // The drive counts as there; its first level cannot be made.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, folder);
    EXPECT_EQ(boxes[0].text, Lower(drive) + "\\trazzle");
    EXPECT_FALSE(boxes[0].icon);
    EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(RegistryKeyExists(kProductSetupKey));
}

TEST_F(PayloadTest, ExistingFileThatCannotBeOverwrittenIsNamed) {
    ASSERT_TRUE(CreateDirectoryA(m_productFolder.c_str(), nullptr));
    const std::string existing = m_productFolder + "\\locked.txt";
    ASSERT_TRUE(WriteText(existing, "old"));
    std::string installer = m_scratch / "Locked.exe";
    ASSERT_TRUE(MakeInstaller(installer, {{"[TRAZZLE]\\locked.txt", Source("n.txt", "new")}},
                              m_scratch.Path()));
    // Others may read the file but not write it.
    FileHandle lock(CreateFileA(existing.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(lock.IsValid());
    DWORD exitCode = 1;
    std::vector<BoxSeen> boxes = RunToEnd(installer, "-silent " + ProductSwitch(), &exitCode);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Installation Error");
    EXPECT_EQ(boxes[0].text, "Unable to copy file: " + ProductFolder() + "\\locked.txt");
    EXPECT_TRUE(boxes[0].icon);
    EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
    EXPECT_EQ(exitCode, 0u);
    lock.Close();
    EXPECT_EQ(FileText(existing), "old");
    // The member counts as installed: the registration follows.
    EXPECT_EQ(ReadRegistryText(kProductSetupKey, "Directory"),
              std::optional<std::string>(ProductFolder()));
}

} // namespace
