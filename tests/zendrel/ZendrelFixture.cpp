/*
 * Prepares what the program under test finds when it starts, and checks the boxes it shows and its
 * exit code. The fixture's constructor sets the game path and library folder in the registry and
 * removes the language setting, so that all three are in place before Start launches the program.
 * The free functions build the archives and info files that tests feed to it.
 */
#include "ZendrelFixture.h"

#include "MetaDataRecord.h"
#include "OrvZipFile.h"
#include "TestFiles.h"

#include <cstring>

const std::string kSetupKey = kProductSetupKey;
const std::string kSettingsKey = "SOFTWARE\\Orv\\Trazzle\\Downloader\\Settings";

std::string ZendrelPath() {
    return BuildPath(ZENDREL_EXE);
}
std::string LibraryFolder() {
    return BuildPath(ORVFFTP_DIR);
}
std::string IncompleteLibraryFolder() {
    return BuildPath(ORVFFTP_INCOMPLETE_DIR);
}

unsigned long long StampOf(int n) {
    // 2004-06-01 plus n days and n seconds, in 100 ns ticks since 1601.
    const unsigned long long kSecond = 10000000ull;
    // 86401 s is a day and a second, so n = 2 lies 172802 s after the base and successive stamps
    // differ in both date and time of day. n is widened before the multiplication because one step
    // alone exceeds 32 bits.
    return 127304064000000000ull + static_cast<unsigned long long>(n) * (86401ull * kSecond);
}

bool MakeArchive(const std::string& path, const std::vector<TestMember>& members,
                 const std::string& scratch) {
    DeleteFileA(path.c_str()); // the archive holds these members only
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    for (size_t i = 0; i < members.size(); ++i) {
        // Each member gets a source file of its own, so none is overwritten before Save. The time
        // is set after the writing, which would otherwise change it again.
        std::string source = scratch + "\\source" + std::to_string(i);
        if (!WriteText(source, members[i].content) ||
            !SetLastWriteTime(source, MakeFileTime(members[i].time)) ||
            !zip.AddFile(source.c_str(), members[i].name.c_str()))
            return false;
    }
    bool saved = zip.Save();
    zip.Close();
    return saved;
}

bool MakeInfoFile(const std::string& path, const char* dataType) {
    exchange::MetaDataRecord record;
    // The size counts the terminating zero: 11 characters plus 1. The data type below is measured
    // the same way, and a null dataType leaves its key out.
    record.Set("AUTHNAME", "Test Author", 12);
    if (dataType != nullptr)
        record.Set("FileDataType", dataType, std::strlen(dataType) + 1);
    std::vector<uint8_t> raw;
    if (!exchange::MakeRawMetaData(record, raw))
        return false;
    const char header[] = "Downloaded: red.ozf\r\n\r\n\0\0\0\0";
    // The explicit length keeps the four zero bytes, at which a plain C string would end, and
    // drops only the literal's own terminator: 28 - 1 = 27 bytes. The raw record follows directly.
    std::string bytes(header, sizeof header - 1);
    bytes.append(raw.begin(), raw.end());
    return WriteText(path, bytes);
}

std::string FileText(const std::string& path) {
    std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The game path is read from m_game, which must therefore be declared before m_gamePath: members
// are initialised in the order of their declaration.
ZendrelTest::ZendrelTest()
    : m_gamePath(ScopedRegistryValue::Text(kGameKey, "Path", m_game.Path())),
      m_library(ScopedRegistryValue::Text(kSetupKey, "Directory", LibraryFolder())),
      m_language(ScopedRegistryValue::Absent(kSettingsKey, "Language")) {}

void ZendrelTest::Start(const std::string& arguments) {
    ASSERT_TRUE(m_run.Start(ZendrelPath(), arguments)) << ZendrelPath();
}

void ZendrelTest::ExpectBox(const char* caption, const char* text, int button) {
    BoxSeen box = AnswerBox(m_run, button);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.text, text);
    // Questions have Yes and No, every other box only OK; none has an icon.
    bool question = button == IDYES || button == IDNO;
    // The vectors are compared in order, so Yes must come before No and an extra button fails the
    // check.
    const std::vector<int> buttons =
        question ? std::vector<int>{IDYES, IDNO} : std::vector<int>{IDOK};
    EXPECT_EQ(box.buttons, buttons);
    EXPECT_FALSE(box.icon);
}

void ZendrelTest::ExpectEndWithoutBox(DWORD exitCode) {
    // Null is the result wanted here. The caption and text in the message are read only when the
    // check fails, so they are never asked of a null window.
    HWND box = m_run.WaitForWindow(kDialogClass);
    EXPECT_EQ(box, nullptr) << "unexpected box: " << WindowCaption(box) << " / "
                            << MessageBoxText(box);
    DWORD code = 0;
    ASSERT_TRUE(m_run.WaitForExit(&code));
    EXPECT_EQ(code, exitCode);
}
