// Quillop's switches as the program reads them, and the dependency check on the game.
#include "QuillopFixture.h"

namespace {

const char kDependencyCaption[] = "Installation Aborted";
const char kDependencyText[] =
    "Trazzle for Gorvath requires an installed copy of Gorvath.  You must install Gorvath before "
    "you install Trazzle for Gorvath.";

// Tests that start a real installer with different switches and judge it by its boxes, its exit
// code, the two setup keys and the files that arrive.
class CommandLineTest : public QuillopTest {
protected:
    // An installer of two small files, one for each folder.
    std::string TwoFileInstaller() {
        std::string a = m_scratch / "a.txt";
        std::string b = m_scratch / "b.txt";
        EXPECT_TRUE(WriteText(a, "product file"));
        EXPECT_TRUE(WriteText(b, "receiver file"));
        std::string installer = m_scratch / "TwoFiles.exe";
        // The tag in brackets picks the folder: a.txt goes to the product folder, b.txt to the
        // receiver folder. The differing contents show which file landed where.
        EXPECT_TRUE(MakeInstaller(installer, {{"[TRAZZLE]\\a.txt", a}, {"[RECEIVE]\\b.txt", b}},
                                  m_scratch.Path()));
        return installer;
    }
};

TEST_F(CommandLineTest, WithoutTheGameTheDependencyMessageEndsWithMinusOne) {
    // Hides the game path that the fixture set. This local guard ends before the fixture's own, so
    // the two are undone in reverse order.
    ScopedRegistryValue noGame = ScopedRegistryValue::Absent(kGameKey, "Path");
    // The box is expected with and without -silent and in either case of the switch: silent mode
    // does not suppress this message.
    for (const char* arguments : {"", "-silent", "-SILENT -trazzledir=c:\\unused"}) {
        SCOPED_TRACE(arguments);
        DWORD exitCode = 0;
        std::vector<BoxSeen> boxes = RunToEnd(QuillopPath(), arguments, &exitCode);
        // ASSERT rather than EXPECT, because the lines below index boxes[0].
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, kDependencyCaption);
        EXPECT_EQ(boxes[0].text, kDependencyText);
        EXPECT_TRUE(boxes[0].icon);
        EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
        // An exit code of -1 read as an unsigned DWORD is 0xFFFFFFFF.
        EXPECT_EQ(exitCode, 0xFFFFFFFFu);
        EXPECT_FALSE(RegistryKeyExists(kProductSetupKey));
        EXPECT_FALSE(RegistryKeyExists(kReceiverSetupKey));
    }
    EXPECT_FALSE(FileExists(m_productFolder + "\\TrazzleInstall.inf"));
}

TEST_F(CommandLineTest, ReceiverFolderOnTheCommandLineNeedsNoGameKey) {
    ScopedRegistryValue noGame = ScopedRegistryValue::Absent(kGameKey, "Path");
    std::string installer = TwoFileInstaller();
    // The switch names the game folder, not the receiver folder itself: \Orv is added to it. The
    // stored value shows the given part in lower case and the added part as "Orv".
    InstallSilently(installer, "-receivedir=\"" + m_game.Path() + "\"");
    EXPECT_EQ(FileText(m_game / "Orv\\b.txt"), "receiver file");
    EXPECT_EQ(ReadRegistryText(kReceiverSetupKey, "Directory"),
              std::optional<std::string>(Lower(m_game.Path()) + "\\Orv"));
}

struct FolderCase {
    const char* label;
    // The command line; {P} stands for the product folder, {G} for the game folder.
    const char* arguments;
    // Both expected folders are compared with the registry text exactly, so upper and lower case
    // matter here, although the file system ignores them.
    const char* productFolder; // as stored in the setup key; {P}, {G} as above, in lower case
    const char* receiverFolder;
};

// A closing backslash is dropped, and one before a quote does not escape the quote. A receiver
// folder that already ends in \orv still gets \Orv added: C:\Games\Orv becomes c:\games\orv\Orv. A
// folder from the game key keeps its case, hence {G} in the first two rows and {g} in the others.
const FolderCase kFolderCases[] = {
    {"quoted folders with blanks", "-silent -trazzledir=\"{P}\"", "{p}", "{G}\\Orv"},
    {"capitals", "-SILENT -TRAZZLEDIR=\"{P}\"", "{p}", "{G}\\Orv"},
    {"trailing backslashes", "-silent -trazzledir=\"{P}\\\" -receivedir={G}\\", "{p}",
     "{g}\\Orv"},
    {"receiver folder ending in \\orv", "-silent -trazzledir=\"{P}\" -receivedir={G}\\orv", "{p}",
     "{g}\\orv\\Orv"},
    {"receiver folder ending in \\Orv", "-receivedir={G}\\Orv -silent -trazzledir=\"{P}\"", "{p}",
     "{g}\\orv\\Orv"},
};

// Replaces every placeholder in text. The search tells {P} from {p}, so a row chooses between the
// path as it is and its lower-case form.
std::string Fill(std::string text, const std::string& product, const std::string& game) {
    const std::pair<const char*, std::string> fields[] = {
        {"{P}", product}, {"{p}", Lower(product)}, {"{G}", game}, {"{g}", Lower(game)}};
    for (const auto& [field, value] : fields) {
        // Each placeholder is three characters long. The search goes on behind the inserted value,
        // so a path that held the same placeholder could not make the loop endless.
        for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at))
            text.replace(at, 3, value), at += value.size();
    }
    return text;
}

TEST_F(CommandLineTest, FoldersFromTheCommandLine) {
    std::string installer = TwoFileInstaller();
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(c.label);
        std::string product = Fill(c.productFolder, m_productFolder, m_game.Path());
        std::string receiver = Fill(c.receiverFolder, m_productFolder, m_game.Path());
        DWORD exitCode = 1;
        std::vector<BoxSeen> boxes =
            RunToEnd(installer, Fill(c.arguments, m_productFolder, m_game.Path()), &exitCode);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(exitCode, 0u);
        EXPECT_EQ(ReadRegistryText(kProductSetupKey, "Directory"),
                  std::optional<std::string>(product));
        EXPECT_EQ(ReadRegistryText(kReceiverSetupKey, "Directory"),
                  std::optional<std::string>(receiver));
        EXPECT_EQ(FileText(product + "\\a.txt"), "product file");
        EXPECT_EQ(FileText(receiver + "\\b.txt"), "receiver file");
        // Each row must start clean: files left behind would satisfy the next row's checks, and a
        // stored Directory would serve as a default. Removing Orv also takes the nested orv\Orv of
        // the last rows, since names match without regard to case.
        RemoveTree(m_productFolder);
        RemoveTree(m_game / "Orv");
        DeleteRegistryTree(kProductSetupKey);
        DeleteRegistryTree(kReceiverSetupKey);
    }
}

// Uses Start instead of RunToEnd, which would press the dialog's first button and so go on with
// the installation.
TEST_F(CommandLineTest, SilentGluedToAWordOpensTheDialog) {
    std::string installer = TwoFileInstaller();
    // The first occurrence decides: the later " -silent" does not count.
    ASSERT_TRUE(m_run.Start(installer, "x-silent -silent " + ProductSwitch()));
    HWND dialog = m_run.WaitForWindow(kDialogClass);
    ASSERT_NE(dialog, nullptr) << "no setup dialog";
    EXPECT_FALSE(FileExists(m_productFolder + "\\a.txt"));
}

// A cut command line would name another folder: a longer one, a folder that does not fit once
// "\\Orv" is added, or a folder holding "=" (its log keys would read back cut at the "="), is
// refused with the invalid-folder message, in silent mode too, and nothing is installed.
TEST_F(CommandLineTest, WhatDoesNotFitIsRefusedNeverCut) {
    std::string installer = TwoFileInstaller();
    std::string overlong = "-silent " + ProductSwitch();
    // Pads with blanks so that -receivedir begins at character 300, beyond the 259 that fit. A
    // program that cut the text would lose the switch and install into the game folder. The text
    // so far must be shorter than 300, as the subtraction is unsigned.
    overlong += std::string(300 - overlong.size(), ' ');
    overlong += "-receivedir=c:\\elsewhere";
    // 3 + 254 = 257 characters fit in a MAX_PATH buffer of 260, but the four of \Orv make 261,
    // which do not.
    const std::string longGame = "c:\\" + std::string(254, 'g'); // 257 characters
    // In lower case because the message names a command-line folder that way. The last case takes
    // its folder from the game key and expects it unchanged.
    const std::string gameWithEquals = Lower(m_game / "a=b");
    const struct {
        const char* label;
        std::string arguments;
        std::string gameFolder; // empty: the test's game folder
        std::string refused;    // the folder the message names; empty: not checked
    } cases[] = {
        {"an argument text past 259 characters", overlong, "", ""},
        {"a game folder with no room for \\Orv", "-silent " + ProductSwitch(), longGame, ""},
        {"a product folder holding =", "-silent -trazzledir=\"C:\\x\\a=b\\T\"", "",
         "c:\\x\\a=b\\t"},
        {"a product folder holding =, unquoted, with the dialog",
         "-trazzledir=c:\\x\\a=b\\T -receivedir=c:\\elsewhere", "", "c:\\x\\a=b\\t"},
        {"a receiver folder holding =",
         "-silent " + ProductSwitch() + " -receivedir=\"" + gameWithEquals + "\"", "",
         gameWithEquals},
        {"a game folder holding =", "-silent " + ProductSwitch(), m_game / "a=b", m_game / "a=b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Holds another game path for this round only, and stays empty when the case uses the
        // fixture's folder.
        std::optional<ScopedRegistryValue> game;
        if (!c.gameFolder.empty())
            game.emplace(ScopedRegistryValue::Text(kGameKey, "Path", c.gameFolder));
        DWORD exitCode = 0;
        std::vector<BoxSeen> boxes = RunToEnd(installer, c.arguments, &exitCode);
        // Exactly one box, also for the case without -silent: the refusal comes in place of the
        // setup dialog, not after it.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Unable to Create Folder");
        EXPECT_EQ(boxes[0].text.rfind("Unable to create folder '", 0), 0u) << boxes[0].text;
        if (!c.refused.empty()) {
            EXPECT_EQ(boxes[0].text, "Unable to create folder '" + c.refused +
                                         "'.  Please select a new Folder and try again.");
        }
        EXPECT_TRUE(boxes[0].icon);
        EXPECT_EQ(exitCode, 0xFFFFFFFFu);
        EXPECT_FALSE(FileExists(m_productFolder + "\\a.txt"));
        EXPECT_FALSE(FileExists(m_game / "Orv\\b.txt"));
        EXPECT_FALSE(RegistryKeyExists(kProductSetupKey));
        // The elsewhere folder is named by the overlong and the unquoted case; neither may create
        // it.
        EXPECT_EQ(GetFileAttributesA("c:\\elsewhere"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesA("c:\\x\\a=b"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesA(gameWithEquals.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(FileExists(m_productFolder + "\\TrazzleInstall.inf"));
    }
}

} // namespace

namespace {

// The command line gives no folder, so the stored one must be used. InstallSilently would not do
// here, since it adds the product switch.
TEST_F(CommandLineTest, PreviousInstallationFolderIsTheDefault) {
    std::string installer = TwoFileInstaller();
    // Written as the user's own folder name, not lower-cased like a command-line value.
    ScopedRegistryValue previous =
        ScopedRegistryValue::Text(kProductSetupKey, "Directory", m_productFolder);
    DWORD exitCode = 1;
    EXPECT_TRUE(RunToEnd(installer, "-silent", &exitCode).empty());
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(FileText(m_productFolder + "\\a.txt"), "product file");
    EXPECT_EQ(ReadRegistryText(kProductSetupKey, "Directory"),
              std::optional<std::string>(m_productFolder));
}

TEST_F(CommandLineTest, WithoutAnyFolderTheProductGoesBelowProgramFiles) {
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    // Takes only the drive letter of the system folder: C:\windows\system32 gives C:\Program
    // Files\Orv.
    const std::string orv = std::string(1, system[0]) + ":\\Program Files\\Orv";
    // The test removes this whole tree at its end, so it must not begin when something is there
    // already.
    ASSERT_EQ(GetFileAttributesA(orv.c_str()), INVALID_FILE_ATTRIBUTES)
        << orv << " is there already";
    std::string installer = TwoFileInstaller();
    DWORD exitCode = 1;
    EXPECT_TRUE(RunToEnd(installer, "-silent", &exitCode).empty());
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(FileText(orv + "\\Trazzle\\a.txt"), "product file");
    EXPECT_EQ(ReadRegistryText(kProductSetupKey, "Directory"),
              std::optional<std::string>(orv + "\\Trazzle"));
    // This folder lies outside the fixture's own folders, so the test has to remove it.
    RemoveTree(orv);
}

TEST_F(CommandLineTest, GameFolderStoredWithoutItsTerminator) {
    std::string installer = TwoFileInstaller();
    // Registry text need not end in a null. The installer has to go by the stored size, or stray
    // characters would follow the path.
    ScopedRegistryValue unterminated =
        ScopedRegistryValue::Bytes(kGameKey, "Path", REG_SZ, m_game.Path());
    InstallSilently(installer);
    EXPECT_EQ(FileText(m_game / "Orv\\b.txt"), "receiver file");
    // Compared without Lower: a path from the game key keeps its case, unlike one from
    // -receivedir.
    EXPECT_EQ(ReadRegistryText(kReceiverSetupKey, "Directory"),
              std::optional<std::string>(m_game.Path() + "\\Orv"));
}

} // namespace
