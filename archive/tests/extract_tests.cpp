// Extraction to files and folders, the read-only policy with its prompt, and hostile names.
#include "HostileNames.h"
#include "OrvZipFile.h"
#include "OzfBytes.h"
#include "TestFiles.h"
#include "Win32Owners.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The two halves differ, 0x01D61234 above and 0x56789ABC below, so a swap of the low and high
// words of the FILETIME fails the stamp checks.
constexpr unsigned long long kStoredTime = 0x01D6123456789ABCull;

// Copies by range, not as a C string, so zero bytes inside gzip data survive. The tests use it to
// feed compressed data to OzfBytes and to compare extracted bytes with text.
std::string AsString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// An archive made by hand: each member's data is the gzip file of its text.
struct Member {
    std::string name;
    std::string text;
    // 0x20 is FILE_ATTRIBUTE_ARCHIVE. Tests that need a read-only member pass 0x21, which adds
    // FILE_ATTRIBUTE_READONLY.
    uint32_t attributes = 0x20;
};

// Builds header, members and trailer in that order. The size recorded for a member and the running
// total both count decoded text, not gzip bytes: members "r" and "p" give a total of 2, however
// long their gzip data is.
Bytes ArchiveOf(const std::vector<Member>& members) {
    OzfBytes b;
    b.Header();
    uint32_t total = 0;
    for (const Member& m : members) {
        Bytes gz = GzipFileBytes(Bytes(m.text.begin(), m.text.end()));
        b.Member(m.name, AsString(gz), static_cast<uint32_t>(m.text.size()),
                 static_cast<uint32_t>(kStoredTime), static_cast<uint32_t>(kStoredTime >> 32),
                 m.attributes);
        total += static_cast<uint32_t>(m.text.size());
    }
    return b.Trailer(static_cast<uint32_t>(members.size()), total).Bytes();
}

// Gives each test its own folder for archives and output, plus a watched temp folder that has to
// be empty again at the end.
class ExtractTest : public ::testing::Test {
protected:
    // Writes to the same a.ozf on each call, so a later archive replaces the earlier one and the
    // object that read the earlier one must be gone first. It uses EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::string Archive(const std::vector<Member>& members) {
        std::string path = m_dir / "a.ozf";
        EXPECT_TRUE(WriteBytes(path, ArchiveOf(members)));
        return path;
    }
    // Runs after the test body has returned, when its local OrvZipFile objects are already
    // destroyed, and before m_temp itself goes. A temp file that outlives its archive object
    // therefore fails the test.
    void TearDown() override { EXPECT_TRUE(m_temp.Files().empty()); }

    PrivateTemp m_temp;
    TestDir m_dir;
};

TEST_F(ExtractTest, DestinationsWithoutAGivenPath) {
    std::string elsewhere = m_dir / "elsewhere";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    // This string serves both as the stored member name and as the expected destination, so the
    // member carries a full path of its own.
    std::string full = elsewhere + "\\y.txt";
    OrvZipFile zip(Archive({{"readme.txt", "read me"}, {full, "full path"}}).c_str(),
                   OZF_MODE_READ);
    ASSERT_EQ(zip.GetLastError(), OZF_ERROR_NONE);
    // With no destination given, the member's own name decides: a bare name lands in m_dir, the
    // folder that holds the archive. The lookup ignores case, since the member is stored as
    // "readme.txt".
    ASSERT_TRUE(zip.ExtractFile("README.TXT", nullptr));
    EXPECT_EQ(AsString(ReadBytes(m_dir / "readme.txt")), "read me");
    ASSERT_TRUE(zip.ExtractFile(full.c_str(), nullptr));
    EXPECT_EQ(AsString(ReadBytes(full)), "full path");
    // A name that is not in the archive makes the call return false but leaves the last error at
    // OZF_ERROR_NONE. Callers have to look at the return value to notice it.
    EXPECT_FALSE(zip.ExtractFile("absent.txt", nullptr));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_NONE);
}

TEST_F(ExtractTest, TimeStampRestoredAndFoldersCreated) {
    OrvZipFile zip(Archive({{"sub\\deeper\\a.bmp", "pixels"}, {"b.txt", "b"}}).c_str(),
                   OZF_MODE_READ);
    // Neither Game nor skins exists yet, and the member name adds sub and deeper, so the
    // extraction has to create four levels of folders.
    std::string skins = m_dir / "Game\\skins";
    // A count of 0 with a null list means the whole archive. ListsStopAtTheFirstFailure shows that
    // 0 with a real list extracts nothing.
    ASSERT_TRUE(zip.ExtractFilesToDir(skins.c_str(), 0, nullptr));
    std::string a = skins + "\\sub\\deeper\\a.bmp";
    EXPECT_EQ(AsString(ReadBytes(a)), "pixels");
    FILETIME t = LastWriteTime(a);
    EXPECT_EQ(t.dwLowDateTime, static_cast<DWORD>(kStoredTime));
    EXPECT_EQ(t.dwHighDateTime, static_cast<DWORD>(kStoredTime >> 32));

    // b.txt is already there with the stored stamp from the extraction above, so this second
    // extraction has to replace it and leave it with a current time.
    zip.SetRestoreTimeStamp(false);
    ASSERT_TRUE(zip.ExtractFileToDir(skins.c_str(), "b.txt", nullptr));
    // Comparing the high word is enough: it advances once in 2^32 steps of 100 ns, about seven
    // minutes, so a file written now cannot share the stored value.
    EXPECT_NE(LastWriteTime(skins + "\\b.txt").dwHighDateTime,
              static_cast<DWORD>(kStoredTime >> 32));
}

TEST_F(ExtractTest, AttributesRestoredOnlyWhenAsked) {
    OrvZipFile zip(Archive({{"ro.txt", "r", 0x21}, {"plain.txt", "p", 0x20}}).c_str(),
                   OZF_MODE_READ);
    ASSERT_TRUE(zip.ExtractFileToDir(m_dir.Path().c_str(), "ro.txt", nullptr));
    // GetFileAttributesA returns all bits set when it fails, so this check for a clear bit also
    // fails if the file was not written.
    EXPECT_EQ(GetFileAttributesA((m_dir / "ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

    zip.SetRestoreAttributes(true);
    // A fresh folder keeps the writable ro.txt from the first extraction out of the way, so the
    // attributes seen below come from this call alone.
    std::string out = m_dir / "restored";
    ASSERT_TRUE(zip.ExtractFilesToDir(out.c_str(), 0, nullptr));
    DWORD ro = GetFileAttributesA((out + "\\ro.txt").c_str());
    EXPECT_NE(ro & FILE_ATTRIBUTE_READONLY, 0u);
    DWORD plain = GetFileAttributesA((out + "\\plain.txt").c_str());
    EXPECT_EQ(plain & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              0u);
}

// Answers the read-only prompt of this process from a second thread: finds the message box,
// keeps its caption and text, and presses the button.
class PromptAnswerer {
public:
    // The thread starts inside the initialiser list and uses the other fields at once. That works
    // because m_thread is declared last, after the flags and strings it touches.
    explicit PromptAnswerer(int button) : m_button(button), m_thread([this] { Run(); }) {}
    // Raising m_stop first lets the thread leave its loop at the next poll, so a prompt that never
    // appears does not hold the join for the full kDefaultWaitMs.
    ~PromptAnswerer() {
        m_stop = true;
        m_thread.join();
    }
    // The caption and text are stored before this flag is set, so once it reads true both strings
    // are complete and the thread no longer changes them.
    bool Seen() const { return m_seen; }
    const std::string& Caption() const { return m_caption; }
    const std::string& Text() const { return m_text; }

private:
    void Run() {
        DWORD start = GetTickCount();
        // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, or 32 ms.
        while (!m_stop && GetTickCount() - start < kDefaultWaitMs) {
            for (HWND box : ProcessWindows(GetCurrentProcessId(), kDialogClass)) {
                // A box can be found before it is shown. Skipping it leaves it for a later poll
                // instead of reading or pressing it half built.
                if (!IsWindowVisible(box))
                    continue;
                // Caption and text must be read before the button is pressed, because the press
                // closes the box.
                m_caption = WindowCaption(box);
                m_text = MessageBoxText(box);
                m_seen = true;
                PressButton(box, m_button);
                return;
            }
            // A thread's handle is not signalled while the thread runs, so this wait on itself
            // always ends by the 20 ms timeout.
            WaitForSingleObject(GetCurrentThread(), 20); // poll interval, not synchronisation
        }
    }

    int m_button;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_seen{false};
    std::string m_caption, m_text;
    // Must stay the last field: fields are built in declaration order, and Run() would otherwise
    // use flags and strings that do not exist yet.
    std::thread m_thread;
};

// One row of the policy table: the state of the destination beforehand, the button to press, and
// whether the new content is expected to win.
struct PolicyCase {
    const char* label;
    OZF_EXTRACT_READONLY_OVERWRITE policy;
    bool readOnly;
    // Otherwise the button id, IDYES or IDNO, handed to PromptAnswerer.
    int answer; // 0: no prompt expected
    bool replaced;
};

TEST_F(ExtractTest, ReadOnlyPolicy) {
    // The policy matters just for a read-only destination: a writable one is replaced even under
    // "never", and "prompt" then shows no box. The value 7 matches none of the policies named here
    // and is expected to overwrite without asking.
    const PolicyCase cases[] = {
        {"always, read-only", OZF_READONLY_ALWAYS, true, 0, true},
        {"never, read-only", OZF_READONLY_NEVER, true, 0, false},
        {"never, writable", OZF_READONLY_NEVER, false, 0, true},
        {"prompt, No", OZF_READONLY_PROMPT, true, IDNO, false},
        {"prompt, Yes", OZF_READONLY_PROMPT, true, IDYES, true},
        {"prompt, writable", OZF_READONLY_PROMPT, false, 0, true},
        {"other value acts like always", static_cast<OZF_EXTRACT_READONLY_OVERWRITE>(7), true, 0,
         true},
    };
    OrvZipFile zip(Archive({{"a.txt", "new"}}).c_str(), OZF_MODE_READ);
    std::string dest = m_dir / "dest.txt";
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The case before may have left dest.txt read-only, which would make the WriteText below
        // fail. On the first round the file does not exist yet, so the result of this call is not
        // checked.
        SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteText(dest, "old"));
        if (c.readOnly)
            SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_READONLY);
        zip.SetExtractReadOnlyOverWrite(c.policy);
        bool ok = false;
        if (c.answer != 0) {
            // The answerer has to run before the extraction starts, because the message box blocks
            // this thread until somebody presses a button.
            PromptAnswerer answerer(c.answer);
            ok = zip.ExtractFile("a.txt", dest.c_str());
            EXPECT_TRUE(answerer.Seen());
            EXPECT_EQ(answerer.Caption(), "Replace File?");
            EXPECT_EQ(answerer.Text(),
                      "Attempting to overwrite Read-Only file " + dest + ".  Replace?");
        } else {
            ok = zip.ExtractFile("a.txt", dest.c_str());
        }
        EXPECT_EQ(ok, c.replaced);
        // A refusal, whether by policy or by the No button, is reported with the same code as bad
        // data.
        EXPECT_EQ(zip.GetLastError(), c.replaced ? OZF_ERROR_NONE : OZF_ERROR_DECOMPRESS);
        EXPECT_EQ(AsString(ReadBytes(dest)), c.replaced ? "new" : "old");
        DWORD attributes = GetFileAttributesA(dest.c_str());
        // The bit survives just where the old file does. For "never, read-only" the right side is
        // true && !false, so the file must still be read-only; for "prompt, Yes" it is true &&
        // !true, so the new file must be writable.
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly && !c.replaced);
    }
}

TEST_F(ExtractTest, PromptUsesTheStoredMessage) {
    OrvZipFile zip(Archive({{"a.txt", "new"}}).c_str(), OZF_MODE_READ);
    std::string dest = m_dir / "dest.txt";
    ASSERT_TRUE(WriteText(dest, "old"));
    SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_READONLY);
    zip.SetExtractReadOnlyOverWrite(OZF_READONLY_PROMPT);
    // The %s in the custom message is filled with the destination path, as the check on the text
    // below shows.
    zip.SetOverWritePrompt("Really replace %s now?");
    PromptAnswerer answerer(IDNO);
    EXPECT_FALSE(zip.ExtractFile("a.txt", dest.c_str()));
    EXPECT_EQ(answerer.Text(), "Really replace " + dest + " now?");
}

TEST_F(ExtractTest, HostileNamesAreRefusedAndNothingIsWritten) {
    for (const char* name : kHostileNames) {
        SCOPED_TRACE(name);
        // A new root for each name means that a stray file from one round cannot affect the
        // listings of the next.
        TestDir root;
        std::string game = root / "game";
        std::string path = root / "in.ozf";
        // The hostile member sits between two harmless ones, to show both that earlier work is
        // kept and that the extraction does not go on past the refusal.
        ASSERT_TRUE(WriteBytes(
            path, ArchiveOf({{"good.txt", "g"}, {name, "evil"}, {"after.txt", "late"}})));
        OrvZipFile zip(path.c_str(), OZF_MODE_READ);
        // Opening accepts the archive and reports no error; the name is refused when it is about
        // to be extracted.
        ASSERT_EQ(zip.GetLastError(), OZF_ERROR_NONE);
        EXPECT_FALSE(zip.ExtractFilesToDir(game.c_str(), 0, nullptr));
        EXPECT_EQ(zip.GetLastError(), OZF_ERROR_DECOMPRESS);
        // good.txt was written before the refusal and stays, while after.txt is never reached.
        EXPECT_EQ(SortedNames(game), std::vector<std::string>{"good.txt"});
        // A name that climbs out of the target folder would show up here as a third entry next to
        // game.
        EXPECT_EQ(SortedNames(root.Path()), (std::vector<std::string>{"game", "in.ozf"}));
        // Listing root cannot reveal a file written through an absolute path, so that is checked
        // separately.
        EXPECT_FALSE(FileExists("C:\\a.dll"));
    }
}

TEST_F(ExtractTest, ListsStopAtTheFirstFailure) {
    OrvZipFile zip(Archive({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}).c_str(),
                   OZF_MODE_READ);
    std::string out = m_dir / "out";
    const char* names[] = {"c.txt", "missing.txt", "a.txt"};
    // A count of 0 with a list given is an empty request: it succeeds and does not even create the
    // folder.
    EXPECT_TRUE(zip.ExtractFilesToDir(out.c_str(), 0, names));
    EXPECT_FALSE(FileExists(out));
    // c.txt is extracted, missing.txt stops the call, and a.txt is not tried although the archive
    // holds it. As with a single file, a missing name leaves no error code.
    EXPECT_FALSE(zip.ExtractFilesToDir(out.c_str(), 3, names));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_NONE);
    EXPECT_EQ(SortedNames(out), std::vector<std::string>{"c.txt"});

    std::string d1 = m_dir / "one.txt", d2 = m_dir / "two.txt";
    // Names and destinations are paired by index, so b.txt goes to one.txt and a.txt to two.txt.
    // The pointers borrow from d1 and d2, which must outlive the call.
    const char* dests[] = {d1.c_str(), d2.c_str()};
    const char* pair[] = {"b.txt", "a.txt"};
    ASSERT_TRUE(zip.ExtractFiles(2, pair, dests));
    EXPECT_EQ(AsString(ReadBytes(d1)), "b");
    EXPECT_EQ(AsString(ReadBytes(d2)), "a");
}

TEST_F(ExtractTest, EmptyFolderMeansTheCurrentFolder) {
    OrvZipFile zip(Archive({{"a.txt", "here"}}).c_str(), OZF_MODE_READ);
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    std::string here = m_dir / "here";
    ASSERT_TRUE(CreateDirectoryA(here.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(here.c_str()));
    // The result is kept and checked after the current folder is restored. A failing ASSERT
    // returns at once, and would leave the process standing in a folder that TestDir has to
    // remove.
    bool ok = zip.ExtractFileToDir("", "a.txt", nullptr);
    SetCurrentDirectoryA(saved);
    ASSERT_TRUE(ok);
    EXPECT_EQ(AsString(ReadBytes(here + "\\a.txt")), "here");
}

// One row of the damage table. The data and the two recorded sizes are set independently, so a
// record can disagree with what follows it.
struct DamageCase {
    const char* label;
    Bytes data;        // member data as stored
    uint32_t size;     // recorded compressed size (data.size() when 0)
    uint32_t recorded; // recorded decoded size
    bool ok;
    OZF_ERROR error;
    std::string result;
};

TEST_F(ExtractTest, DamagedMemberData) {
    std::string text(20000, 'z');
    // Changes each seventh letter so that the text is not one long run: position 0 becomes 'a', 7
    // becomes 'h' and 14 becomes 'b'.
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = static_cast<char>('a' + i % 13);
    Bytes gz = GzipFileBytes(Bytes(text.begin(), text.end()));
    Bytes cut(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
    // A gzip file ends in eight bytes, four of CRC and four of length, so this keeps the whole
    // deflate stream and drops only the means to check it.
    Bytes noTrailer(gz.begin(), gz.end() - 8);
    Bytes flipped = gz;
    flipped[gz.size() / 2] ^= 0x55;
    Bytes badCrc = gz;
    // The CRC fills the bytes from size - 8 to size - 5, so size - 6 is its third byte. The stream
    // still decodes, and only the comparison can fail.
    badCrc[gz.size() - 6] ^= 0x01;
    // Data that is not gzip is taken as it stands, provided its length equals the recorded one:
    // "plain" passes with 5 and "plain!" fails. Data that runs past the end of the file has its
    // own code, OZF_ERROR_WRITE_TEMP_FILE, while the other failures give OZF_ERROR_DECOMPRESS.
    const DamageCase cases[] = {
        {"whole", gz, 0, 20000, true, OZF_ERROR_NONE, text},
        {"cut in the deflate stream", cut, 0, 20000, false, OZF_ERROR_DECOMPRESS, ""},
        {"no CRC and length", noTrailer, 0, 20000, false, OZF_ERROR_DECOMPRESS, ""},
        {"flipped byte", flipped, 0, 20000, false, OZF_ERROR_DECOMPRESS, ""},
        {"wrong CRC", badCrc, 0, 20000, false, OZF_ERROR_DECOMPRESS, ""},
        {"plain bytes", Bytes{'p', 'l', 'a', 'i', 'n'}, 0, 5, true, OZF_ERROR_NONE, "plain"},
        {"plain bytes of another length than recorded", Bytes{'p', 'l', 'a', 'i', 'n', '!'}, 0,
         5, false, OZF_ERROR_DECOMPRESS, ""},
        {"data past the end of the file", gz, 1000000, 20000, false, OZF_ERROR_WRITE_TEMP_FILE,
         ""},
        {"decodes to more than recorded", gz, 0, 100, false, OZF_ERROR_DECOMPRESS, ""},
        {"decodes to less than recorded", gz, 0, 20001, false, OZF_ERROR_DECOMPRESS, ""},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.label);
        OzfBytes b;
        uint32_t size = c.size ? c.size : static_cast<uint32_t>(c.data.size());
        // The record is written field by field because its sizes may be untrue. Its length is 31:
        // 25 for the length, the type and five 32-bit fields, plus 6 for "a.txt" and its zero. The
        // member data is not counted in it.
        b.Header().U32(25 + 6).U8(2).U32(size).U32(c.recorded).U32(0).U32(0).U32(0x20);
        b.Text("a.txt");
        b.U8(0).Raw(c.data);
        std::string path = m_dir / "d.ozf";
        ASSERT_TRUE(WriteBytes(path, b.Bytes()));
        OrvZipFile zip(path.c_str(), OZF_MODE_READ);
        ASSERT_EQ(zip.GetNumFiles(), 1u); // no trailer: a format error, yet listed
        std::string dest = m_dir / "out.txt";
        // Removes the output of the previous round, so that the size and existence checks below
        // see this case alone.
        DeleteFileA(dest.c_str());
        EXPECT_EQ(zip.ExtractFile("a.txt", dest.c_str()), c.ok);
        EXPECT_EQ(zip.GetLastError(), c.error);
        if (c.ok) {
            EXPECT_EQ(AsString(ReadBytes(dest)), c.result);
        }
        // Never more than the member records reaches its destination, and a member whose
        // data lies about its length leaves none.
        EXPECT_LE(ReadBytes(dest).size(), c.recorded);
        // The label takes part in the test: its wording selects the three rows whose decoded
        // length disagrees with the record. Rewording such a label would silently drop this check.
        if (std::string(c.label).find("than recorded") != std::string::npos) {
            EXPECT_FALSE(FileExists(dest));
        }
    }
}

// The installer's case: the archive starts inside a larger file, and each member's data runs
// right up to the next record (the last one's to the trailer). An empty file's member, a member
// of no bytes at all and a member whose data the next member's gzip data follows all come out
// exactly.
TEST_F(ExtractTest, MembersOfAnArchiveInsideALargerFile) {
    const std::string big = AsString(MixedBytes(90000, 3));
    const std::vector<std::pair<std::string, std::string>> members = {
        {"first.txt", "first"},
        {"big.bin", big},
        {"empty.txt", ""},
        {"last.txt", "the last member, right before the trailer"},
    };
    const std::string program(4321, 'M');
    OzfBytes b;
    // The header starts at offset 4321, behind the program bytes, so positions counted from the
    // start of the file and of the archive differ.
    b.Text(program).Header();
    uint32_t total = 0;
    for (const auto& [name, text] : members) {
        Bytes gz = GzipFileBytes(Bytes(text.begin(), text.end()));
        b.Member(name, AsString(gz), static_cast<uint32_t>(text.size()));
        total += static_cast<uint32_t>(text.size());
    }
    b.Member("nothing.dat", "", 0); // no data at all: taken as plain bytes, none of them
    // The count is 5, the four listed members and nothing.dat, which adds nothing to the total.
    // The last argument tells Trailer how many bytes stand before the archive.
    b.Trailer(static_cast<uint32_t>(members.size() + 1), total,
              static_cast<uint32_t>(program.size()));
    std::string path = m_dir / "setup.exe";
    ASSERT_TRUE(WriteBytes(path, b.Bytes()));

    OrvZipFile zip;
    // The offset has to be set before Open, which reads the records from there. That is why the
    // object is built without a path here.
    zip.SetHeaderOffset(static_cast<unsigned long>(program.size()));
    ASSERT_TRUE(zip.Open(path.c_str(), OZF_MODE_READ));
    std::string out = m_dir / "out";
    ASSERT_TRUE(zip.ExtractFilesToDir(out.c_str(), 0, nullptr));
    for (const auto& [name, text] : members) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AsString(ReadBytes(out + "\\" + name)), text);
    }
    // Existence is checked apart from the content, because the member must still produce a file
    // although it has no bytes.
    EXPECT_TRUE(FileExists(out + "\\nothing.dat"));
    EXPECT_TRUE(ReadBytes(out + "\\nothing.dat").empty());
}

// Only the member's own bytes are decoded: data cut short stays cut short although the rest of
// its gzip stream follows in the file, and a damaged gzip trailer is caught.
TEST_F(ExtractTest, DataIsReadOnlyToTheMembersEnd) {
    std::string text = AsString(MixedBytes(40000, 4));
    Bytes gz = GzipFileBytes(Bytes(text.begin(), text.end()));
    Bytes lengthFlipped = gz;
    // The length fills the last four bytes, low byte first, so size - 3 is its second byte. The
    // flip turns 40000 (0x9C40) into 38976 (0x9840), while the CRC stays right.
    lengthFlipped[gz.size() - 3] ^= 0x04;
    struct Case {
        const char* label;
        Bytes data;        // the bytes in the file
        uint32_t recorded; // the member's compressed size
        bool ok;
    };
    // In the three short cases the file still holds the full gzip stream. A reader that ran past
    // the recorded size would succeed, so a failure proves that it stopped.
    const Case cases[] = {
        {"whole", gz, static_cast<uint32_t>(gz.size()), true},
        {"recorded one byte short", gz, static_cast<uint32_t>(gz.size() - 1), false},
        {"recorded without the gzip trailer", gz, static_cast<uint32_t>(gz.size() - 8), false},
        {"recorded half", gz, static_cast<uint32_t>(gz.size() / 2), false},
        {"length in the gzip trailer flipped", lengthFlipped, static_cast<uint32_t>(gz.size()),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OzfBytes b;
        b.Header().U32(25 + 6).U8(2).U32(c.recorded).U32(40000).U32(0).U32(0).U32(0x20);
        b.Text("a.txt").U8(0).Raw(c.data);
        std::string path = m_dir / "d.ozf";
        ASSERT_TRUE(WriteBytes(path, b.Bytes()));
        OrvZipFile zip(path.c_str(), OZF_MODE_READ);
        ASSERT_EQ(zip.GetNumFiles(), 1u);
        std::string dest = m_dir / "out.txt";
        EXPECT_EQ(zip.ExtractFile("a.txt", dest.c_str()), c.ok);
        EXPECT_EQ(zip.GetLastError(), c.ok ? OZF_ERROR_NONE : OZF_ERROR_DECOMPRESS);
        // out.txt from the "whole" case stays in the folder during the later failing cases, so its
        // content is compared only on success.
        if (c.ok) {
            EXPECT_EQ(AsString(ReadBytes(dest)), text);
        }
    }
}

// Data that the file does not hold whole is found missing before the destination is touched.
TEST_F(ExtractTest, MissingDataLeavesAnExistingDestinationAlone) {
    OzfBytes b;
    Bytes gz = GzipFileBytes(Bytes(5000, 'q'));
    // The record claims one byte more than the file holds, since the file ends with the last byte
    // of gz. Even this smallest shortage has to be noticed.
    b.Header().U32(25 + 6).U8(2).U32(static_cast<uint32_t>(gz.size() + 1)).U32(5000);
    b.U32(0).U32(0).U32(0x20).Text("a.txt").U8(0).Raw(gz);
    std::string path = m_dir / "d.ozf";
    ASSERT_TRUE(WriteBytes(path, b.Bytes()));
    std::string dest = m_dir / "keep.txt";
    ASSERT_TRUE(WriteText(dest, "old"));
    OrvZipFile zip(path.c_str(), OZF_MODE_READ);
    EXPECT_FALSE(zip.ExtractFile("a.txt", dest.c_str()));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_WRITE_TEMP_FILE);
    EXPECT_EQ(AsString(ReadBytes(dest)), "old");
}

// A member that cannot be written whole never costs the player the file that was there: the new
// bytes go to a file beside it, which replaces it only when they all tested good, and goes
// otherwise. Nothing but the archive and the old file is left in the folder.
TEST_F(ExtractTest, FailedExtractionKeepsTheOldFileAndLeavesNothingElse) {
    std::string text = AsString(MixedBytes(30000, 9));
    Bytes gz = GzipFileBytes(Bytes(text.begin(), text.end()));
    Bytes corrupt = gz;
    corrupt[gz.size() / 2] ^= 0x55;
    const struct {
        const char* label;
        Bytes data;
        uint32_t recordedLength;
    } cases[] = {
        {"cut in the deflate stream", Bytes(gz.begin(), gz.begin() + 200), 30000},
        {"corrupt", corrupt, 30000},
        {"good data, other length than recorded", gz, 30001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        OzfBytes b;
        b.Header().Member("keep.txt", AsString(c.data), c.recordedLength).Trailer(1, 30000);
        // The archive lies in the folder it is extracted to, so the listing at the end should name
        // just it and the old file.
        std::string path = m_dir / "a.ozf";
        ASSERT_TRUE(WriteBytes(path, b.Bytes()));
        std::string dest = m_dir / "keep.txt";
        ASSERT_TRUE(WriteText(dest, "the player's own file"));
        OrvZipFile zip(path.c_str(), OZF_MODE_READ);
        EXPECT_FALSE(zip.ExtractFilesToDir(m_dir.Path().c_str(), 0, nullptr));
        EXPECT_EQ(zip.GetLastError(), OZF_ERROR_DECOMPRESS);
        EXPECT_EQ(AsString(ReadBytes(dest)), "the player's own file");
        EXPECT_EQ(SortedNames(m_dir.Path()), (std::vector<std::string>{"a.ozf", "keep.txt"}));
    }
}

struct StampCase {
    const char* label;
    uint32_t stored; // attributes in the member record
    bool restoreAttributes;
    bool restoreTimeStamp;
    bool readOnly; // the new file is read-only
};

// Opens without sharing and with OPEN_EXISTING, so it fails rather than creates a missing file.
// The handle is released on return, and nothing is written that could change the time stamp.
bool CanOpenForWriting(const std::string& path) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid();
}

// The stored time stamp goes onto every new file when asked for; a file made read-only gets it
// only when it can still be opened for writing, which Windows refuses (Wine run by root allows
// it).
TEST_F(ExtractTest, TimeStampAndReadOnlyAttributeRestored) {
    const StampCase cases[] = {
        {"plain, both restored", 0x20, true, true, false},
        {"read-only, both restored", 0x21, true, true, true},
        {"read-only, time stamp only", 0x21, false, true, false},
        {"read-only, attributes only", 0x21, true, false, true},
        {"plain, neither", 0x20, false, false, false},
    };
    int n = 0;
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Rewrites a.ozf in each round, which works because the archive object of the round before
        // has gone out of scope.
        OrvZipFile zip(Archive({{"m.txt", "stamped", c.stored}}).c_str(), OZF_MODE_READ);
        zip.SetRestoreAttributes(c.restoreAttributes);
        zip.SetRestoreTimeStamp(c.restoreTimeStamp);
        // Each case gets its own output name, so no case meets a file left by an earlier one.
        std::string dest = m_dir / ("out" + std::to_string(n++) + ".txt");
        ASSERT_TRUE(zip.ExtractFile("m.txt", dest.c_str()));
        EXPECT_EQ(AsString(ReadBytes(dest)), "stamped");
        DWORD attributes = GetFileAttributesA(dest.c_str());
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly);
        FILETIME t = LastWriteTime(dest);
        bool stamped = t.dwLowDateTime == static_cast<DWORD>(kStoredTime) &&
                       t.dwHighDateTime == static_cast<DWORD>(kStoredTime >> 32);
        // For "read-only, both restored" on Windows the file cannot be opened for writing, so the
        // expected value is true && (false || false) and the stamp must be missing. For
        // "read-only, time stamp only" the file is writable and must carry it.
        EXPECT_EQ(stamped, c.restoreTimeStamp && (!c.readOnly || CanOpenForWriting(dest)));
        // Windows refuses to delete a read-only file, so the bit is cleared before the test folder
        // is cleaned up.
        SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(ExtractTest, AfterCloseTheDataCannotBeReached) {
    OrvZipFile zip(Archive({{"a.txt", "a"}}).c_str(), OZF_MODE_READ);
    zip.Close();
    EXPECT_FALSE(zip.ExtractFile("a.txt", (m_dir / "x.txt").c_str()));
    // The read error sets this apart from an unknown name, which would have left OZF_ERROR_NONE.
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_READ);
}

TEST_F(ExtractTest, RoundTripThroughTheWriter) {
    Bytes big = MixedBytes(300000, 77);
    std::string src = m_dir / "big.bin";
    ASSERT_TRUE(WriteBytes(src, big));
    std::string path = m_dir / "rt.ozf";
    {
        // The inner scope destroys the writing object before the archive is opened again for
        // reading.
        OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
        // The stored name differs from the source name, so the file found in out must have been
        // named from the record.
        ASSERT_TRUE(zip.AddFile(src.c_str(), "stored.bin"));
    }
    OrvZipFile zip(path.c_str(), OZF_MODE_READ);
    std::string out = m_dir / "out";
    ASSERT_TRUE(zip.ExtractFilesToDir(out.c_str(), 0, nullptr));
    EXPECT_EQ(ReadBytes(out + "\\stored.bin"), big);
}

} // namespace
