// The install log's writer held against the system's profile-string writes, on the real (Wine)
// file system: the same entries, after the same log, leave the same bytes; the journal holds
// every entry while the installation runs and is gone once the log is written.
#include "InstallLogLayout.h"
#include "InstallLogWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// One line of the log, key=value, below its section. Most entries carry their information in the
// key and leave the value empty, which gives "key=".
struct Entry {
    std::string section;
    std::string key;
    std::string value;
};

std::string Text(const std::string& path) {
    const std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The log as the profile-string function leaves it: before (when not null) then every entry.
std::string ThroughProfile(const std::string& path, const char* before,
                           const std::vector<Entry>& entries) {
    // Null and "" are different starts: null leaves no file at all, while "" makes an empty one.
    if (before != nullptr) {
        EXPECT_TRUE(WriteText(path, before));
    }
    for (const Entry& e : entries)
        WritePrivateProfileStringA(e.section.c_str(), e.key.c_str(), e.value.c_str(),
                                   path.c_str());
    // With all three names null the function flushes its cached copy of the file, so that the read
    // below sees every write.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    // The marker keeps a missing log apart from an empty one, which would both read as empty text.
    return FileExists(path) ? Text(path) : std::string("(no log)");
}

// Sends the entries through the writer and returns the finished log in the same form as
// ThroughProfile, so the two results can be compared directly. On the way it checks the journal
// and that the log is not touched early.
std::string ThroughWriter(const std::string& path, const char* before,
                          const std::vector<Entry>& entries) {
    if (before != nullptr) {
        EXPECT_TRUE(WriteText(path, before));
    }
    // Taken before Begin, to show below that neither Begin nor Write changes the log.
    const std::string unchanged = FileExists(path) ? Text(path) : std::string("(no log)");
    {
        InstallLogWriter writer;
        EXPECT_TRUE(writer.Begin(path.c_str()));
        std::string journal;
        for (const Entry& e : entries) {
            writer.Write(e.section.c_str(), e.key.c_str(), e.value.c_str());
            // The journal does not group entries: two of section A give two [A] lines. Each entry
            // can therefore be read without those before it.
            journal += "[" + e.section + "]\r\n" + e.key + "=" + e.value + "\r\n";
        }
        // While it runs the log is as it was and the journal names every entry, in order.
        EXPECT_EQ(FileExists(path) ? Text(path) : std::string("(no log)"), unchanged);
        EXPECT_EQ(Text(path + kInstallJournalSuffix), journal);
        // Only here do the entries reach the log; the journal must be gone afterwards.
        writer.Finish();
    }
    EXPECT_FALSE(FileExists(path + kInstallJournalSuffix));
    return FileExists(path) ? Text(path) : std::string("(no log)");
}

// These constants build on one another and on into kFirstInstall. They are initialised from top to
// bottom, so their order must stay.
const std::string kProduct = "C:\\Program Files\\Orv\\Trazzle";
const std::string kLog = kProduct + "\\TrazzleInstall.inf";
const std::string kZendrel = "C:\\kelbrin\\gorvath\\Orv\\Zendrel.exe";

// What a first installation on a clean machine records, in its order.
const std::vector<Entry> kFirstInstall = {
    {"Trazzle Dirs", "C:\\Program Files\\Orv", ""},
    {"Trazzle Dirs", kProduct, ""},
    {"Trazzle Files", kLog, ""},
    {"Trazzle Files", kProduct + "\\TrazzleUninstall.exe", ""},
    {"Uninstall Command Line", kZendrel, kZendrel + " -unregister"},
    {"Zendrel Dirs", "C:\\kelbrin\\gorvath\\Orv", ""},
    {"Zendrel Files", kZendrel, ""},
    {"Trazzle Registry Keys", "Software\\Quenlar\\Setup\\Trazzle", ""},
    {"Trazzle Registry Items", "Software\\Quenlar\\Setup\\Trazzle\\Directory", ""},
    {"Dependents", "Zendrel", ""},
};

struct WriterCase {
    const char* name;
    const char* before; // the log there before, or null
    std::vector<Entry> entries;
};

// The expected bytes are not written down: each case runs through the system's function and
// through the writer, from the same start, and the results must be equal. A new case needs only a
// start and its entries.
TEST(InstallLogWriter, LeavesTheBytesTheProfileWritesLeave) {
    // The cases cover matching without regard to case, as "trazzle dirs" against an existing
    // "Trazzle Dirs", and starts of no file, an empty file and an empty section.
    const WriterCase cases[] = {
        {"a first installation", nullptr, kFirstInstall},
        {"a reinstallation over the log of the first",
         "[Trazzle Dirs]\r\nC:\\Program Files\\Orv=\r\n[Trazzle Files]\r\n"
         "C:\\Program Files\\Orv\\Trazzle\\TrazzleInstall.inf=\r\n",
         {{"Trazzle Files", kProduct + "\\New.txt", ""},
          {"trazzle dirs", "c:\\program files\\orv", ""},
          {"Uninstall Command Line", kZendrel, kZendrel + " -unregister"}}},
        {"a key named again with another value and case",
         "[Uninstall Command Line]\r\nC:\\a.exe=C:\\a.exe -x\r\n",
         {{"UNINSTALL COMMAND LINE", "c:\\A.EXE", "C:\\a.exe -unregister"}}},
        {"an empty section there before", "[Trazzle Files]\r\n", {{"Trazzle Files", "C:\\b", ""}}},
        {"an empty log file", "", {{"Dependents", "Zendrel", ""}}},
        {"nothing to record", nullptr, {}},
        // Logs and entries outside the plain form go the profile function's own way.
        {"a log with comments and blank lines",
         "; kept by hand\r\n\r\n[Trazzle Files]\r\nC:\\a=\r\n\r\n", {{"Trazzle Files", "C:\\b", ""}}},
        {"a log with LF line ends", "[Trazzle Files]\nC:\\a=\n", {{"Trazzle Files", "C:\\b", ""}}},
        {"a log without its last line end", "[Trazzle Files]\r\nC:\\a=",
         {{"Trazzle Files", "C:\\b", ""}}},
        {"blanks around a key and a value", "[A]\r\n k = v \r\n", {{"A", "k", "w"}}},
        {"a value with a leading blank", nullptr, {{"A", "k", " v"}, {"A", "k2", "x"}}},
        {"a key holding =", nullptr, {{"A", "k=1", ""}}},
        {"a name above ASCII", nullptr, {{"Trazzle Files", "C:\\Spiele\\M\xfc" "de.txt", ""}}},
    };
    TestDir dir;
    int n = 0;
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own pair, old0.inf and new0.inf, then old1.inf and new1.inf, so no
        // log of an earlier case is there at its start.
        const std::string old = dir / ("old" + std::to_string(n) + ".inf");
        const std::string now = dir / ("new" + std::to_string(n) + ".inf");
        ++n;
        EXPECT_EQ(ThroughWriter(now, c.before, c.entries), ThroughProfile(old, c.before, c.entries));
    }
}

// Announce writes to the journal alone. An entry without a later Keep, such as a folder that was
// never made, is left out when the log is written.
TEST(InstallLogWriter, AnnouncedButNotKeptStaysOutOfTheLog) {
    TestDir dir;
    const std::string log = dir / "TrazzleInstall.inf";
    InstallLogWriter writer;
    ASSERT_TRUE(writer.Begin(log.c_str()));
    writer.Announce("Zendrel Dirs", "C:\\unmade", "");
    writer.Write("Trazzle Files", "C:\\made", "");
    EXPECT_EQ(Text(log + kInstallJournalSuffix),
              "[Zendrel Dirs]\r\nC:\\unmade=\r\n[Trazzle Files]\r\nC:\\made=\r\n");
    writer.Finish();
    EXPECT_EQ(Text(log), "[Trazzle Files]\r\nC:\\made=\r\n");
    EXPECT_FALSE(FileExists(log + kInstallJournalSuffix));
}

// The journal lies beside the log, in a folder that does not exist yet when Begin and Announce are
// called. Begin must succeed all the same, and the announced entry must be held until the folder
// is there.
TEST(InstallLogWriter, EntriesWaitForTheJournalsFolder) {
    TestDir dir;
    const std::string folder = dir / "Made";
    const std::string log = folder + "\\TrazzleInstall.inf";
    InstallLogWriter writer;
    ASSERT_TRUE(writer.Begin(log.c_str()));
    writer.Announce("Trazzle Dirs", folder.c_str(), "");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // Keep marks the announced entry for the log without a second journal line: the journal below
    // names the folder once.
    writer.Keep("Trazzle Dirs", folder.c_str(), "");
    writer.Write("Trazzle Files", log.c_str(), "");
    EXPECT_EQ(Text(log + kInstallJournalSuffix), "[Trazzle Dirs]\r\n" + folder + "=\r\n" +
                                                      "[Trazzle Files]\r\n" + log + "=\r\n");
    writer.Finish();
    EXPECT_EQ(Text(log), "[Trazzle Dirs]\r\n" + folder + "=\r\n[Trazzle Files]\r\n" + log + "=\r\n");
}

// Begin takes over what an interrupted run left. The whole entry C:\first survives, while C:\tor,
// which has neither "=" nor a line end, is dropped.
TEST(InstallLogWriter, AJournalLeftBehindGoesIntoTheLogFirst) {
    TestDir dir;
    const std::string log = dir / "TrazzleInstall.inf";
    // An earlier installation was killed in the middle of an append.
    ASSERT_TRUE(WriteText(log + kInstallJournalSuffix,
                          "[Trazzle Files]\r\nC:\\first=\r\n[Trazzle Files]\r\nC:\\tor"));
    {
        // Finish is not called in this block: the end of the writer's life has to write the log
        // and remove the journal.
        InstallLogWriter writer;
        ASSERT_TRUE(writer.Begin(log.c_str()));
        // True although only a journal was there before Begin, so its entries count as an existing
        // log.
        EXPECT_TRUE(writer.LogExists());
        writer.Write("Trazzle Files", "C:\\second", "");
        // The torn line is cut off before the new entry follows; its whole section line stays
        // and names nothing.
        EXPECT_EQ(Text(log + kInstallJournalSuffix),
                  "[Trazzle Files]\r\nC:\\first=\r\n[Trazzle Files]\r\n"
                  "[Trazzle Files]\r\nC:\\second=\r\n");
    }
    // The repeated section lines of the journal come together as one section, with the older entry
    // first.
    EXPECT_EQ(Text(log), "[Trazzle Files]\r\nC:\\first=\r\nC:\\second=\r\n");
    EXPECT_FALSE(FileExists(log + kInstallJournalSuffix));
}

} // namespace
