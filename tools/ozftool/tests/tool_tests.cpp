// Runs the real ozftool.exe as a child process, as a person at a console would, and checks its
// exit code, what it printed and the files it made.
#include "ChildProcess.h"
#include "OzfBytes.h"
#include "OzfFormat.h"
#include "OzfTypes.h"
#include "TestFiles.h"
#include "Win32Owners.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// ozftool.exe lies in the folder above this test program's.
std::string ToolPath() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // Takes the length from the call's result and not from a terminator.
    std::string p(path, n);
    p = p.substr(0, p.find_last_of('\\')); // the tests folder
    // From x\tests\t.exe the first cut leaves x\tests and this one x, where the tool lies.
    p = p.substr(0, p.find_last_of('\\'));
    return p + "\\ozftool.exe";
}

// One argument quoted so that the child's C runtime reads it back unchanged.
std::string Quote(const std::string& arg) {
    std::string out = "\"";
    // Backslashes are counted and held back, because what they mean to the reader depends on the
    // character after them.
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1: each is doubled and one more escapes the
        // quote, so that one backslash and a quote come out as three backslashes and a quote.
        // Before other characters they stand for themselves and go out as they were.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// What one run of the tool left behind. The starting exit code is none of the 0, 1 and 2 that the
// tests expect, so a run that never started cannot pass for a result.
struct ToolRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output; // stdout and stderr together
    // Set once the process has ended and its exit code has been read. That includes a child ended
    // at the deadline, whose exit code is then 99.
    bool finished = false;

    std::vector<std::string> Lines() const { return NonEmptyLines(output); }
    bool Printed(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Starts ozftool.exe with args, reads everything it prints until it ends, and waits for its exit
// code. Polls the pipe and the process with a deadline; a child that outlives it is ended.
ToolRun RunTool(const std::vector<std::string>& args) {
    ToolRun run;
    // The TRUE makes the handles created with it inheritable, which the child needs for its
    // standard handles.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return run;
    UniqueHandle<KernelHandleTraits> reader(readEnd), writer(writeEnd);
    // Takes the read end back out of inheritance: it belongs to this process alone, and a copy in
    // the child would keep the pipe open for reading after this side had closed it.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // With NUL as its input, a child that reads gets the end of the file at once and does not wait
    // for a person at the console.
    FileHandle nul(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr));

    std::string commandLine = Quote(ToolPath());
    for (const std::string& a : args)
        commandLine.append(1, ' ').append(Quote(a));
    StandardHandles standard;
    standard.input = nul.Get();
    // Output and errors share one pipe, so that a test counting lines sees everything the tool
    // said, wherever it said it.
    standard.output = writeEnd;
    standard.error = writeEnd;
    StartedProcess child;
    if (!StartWithOnlyHandles(nullptr, commandLine.data(), nullptr, 0, 0, &child, standard)) {
        ADD_FAILURE() << "cannot start " << commandLine;
        return run;
    }
    writer.Close(); // only the child writes now, so the pipe breaks when it ends

    // The later subtraction is unsigned, so the elapsed time comes out right even when the tick
    // count wraps to 0 during the run.
    const DWORD started = GetTickCount();
    for (;;) {
        DWORD available = 0;
        // Looking first keeps the loop in charge of its time: ReadFile on an empty pipe would
        // block until the child wrote or ended, and the deadline would not be checked.
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr))
            break; // every writer has gone and the pipe is empty
        if (available > 0) {
            char chunk[4096];
            DWORD got = 0;
            // What does not fit into chunk stays in the pipe for the next round, which comes at
            // once through the continue.
            DWORD want = available < sizeof chunk ? available : sizeof chunk;
            if (!ReadFile(readEnd, chunk, want, &got, nullptr))
                break;
            run.output.append(chunk, got);
            continue;
        }
        if (GetTickCount() - started > 60000) {
            TerminateProcess(child.process.Get(), 99);
            ADD_FAILURE() << "ozftool did not end within 60 s: " << commandLine;
            break;
        }
        // Pauses for at most 20 ms, so that the loop does not spin while the child runs without
        // printing. Output written in the meantime is found by the next look at the pipe.
        WaitForSingleObject(child.process.Get(),
                            20); // the child's end, or more output, ends the wait
    }
    // The pipe can break a moment before the process has ended, and the exit code read then would
    // be STILL_ACTIVE (259). This wait closes that gap and also covers a child that was just
    // terminated.
    if (WaitForSingleObject(child.process.Get(), 10000) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(child.process.Get(), &run.exitCode))
        run.finished = true;
    return run;
}

using Bytes = std::vector<unsigned char>;

// a is taken by value and extended, so the caller's own bytes stay as they were.
Bytes Concatenate(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The members of archive bytes as the record walk finds them.
class MemberList final : public ozf::CatalogueSink {
public:
    bool AddMember(const ozf::MemberRecord& m, const char* name) override {
        // The name goes into a std::string, so the list does not depend on the buffer behind the
        // pointer.
        members.push_back({m, name});
        return true;
    }
    void SetFormatVersion(uint32_t) override {}
    void SetTrailerPosition(uint32_t) override {}
    struct Member {
        ozf::MemberRecord record;
        std::string name;
    };
    std::vector<Member> members;
};

// Reads the archive with the library's record walk and not through the tool, so that the tests
// have a second opinion on what the tool wrote. A failed walk is reported but still returns the
// members found so far; callers therefore assert the count before they index.
std::vector<MemberList::Member> Walk(const Bytes& bytes, uint32_t offset = 0) {
    ozf::MemoryByteSource source(bytes.data(), bytes.size());
    MemberList list;
    EXPECT_EQ(ozf::WalkCatalogue(source, offset, list), OZF_ERROR_NONE);
    return list.members;
}

// A folder of files to pack: relative path and content.
struct SourceFile {
    // Relative to the test folder, with backslashes. It also serves as the stored name expected in
    // the archive and as the path below the extraction folder.
    std::string path;
    Bytes content;
};

// Covers a short text, a file of no bytes, and larger data one and two folders further down. The
// order matters: the round trip test looks for src\sub\red.bmp on a fixed line of the listing.
std::vector<SourceFile> SampleFiles() {
    std::string text = "Trazzle skin readme\r\nline two\r\n";
    return {{"src\\readme.txt", Bytes(text.begin(), text.end())},
            {"src\\empty.dat", {}},
            {"src\\sub\\red.bmp", MixedBytes(200000, 1)},
            {"src\\sub\\deeper\\noise.bin", MixedBytes(70001, 2)}};
}

void WriteSources(const TestDir& dir, const std::vector<SourceFile>& files) {
    for (const SourceFile& f : files) {
        std::string full = dir / f.path;
        // Creates each parent folder from the top down, because CreateDirectoryA makes one level
        // at a time: for src\sub\deeper\noise.bin that is src, src\sub and src\sub\deeper. The
        // search starts beyond the test folder's own path. The result is not looked at, since
        // later files find their folders already there; a folder that is really lacking makes the
        // write below fail.
        for (size_t at = full.find('\\', dir.Path().size() + 1); at != std::string::npos;
             at = full.find('\\', at + 1))
            CreateDirectoryA(full.substr(0, at).c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(full, f.content)) << full;
    }
}

// A number as it stands in a column of the member list, with the blanks around it.
std::string Column(size_t n) {
    // The blanks keep a number from matching inside a longer one: " 0 " for the empty file is not
    // found in 200000.
    return std::string(1, ' ').append(std::to_string(n)).append(1, ' ');
}

// Holds a failed run to the tool's form of report: the given exit code and a single line, on
// either output, that starts with "ozftool: " and contains both subject and reason. The two are
// looked for separately, so their order and the words between them are not checked.
void ExpectOneFailureLine(const ToolRun& run, DWORD exitCode, const std::string& subject,
                          const std::string& reason) {
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exitCode) << run.output;
    std::vector<std::string> lines = run.Lines();
    // Stops here on any other count, since the checks below index the first line.
    ASSERT_EQ(lines.size(), 1u) << run.output;
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // the prefix.
    EXPECT_EQ(lines[0].rfind("ozftool: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(subject), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
}

TEST(OzfTool, HelpExplainsEveryCommand) {
    ToolRun run = RunTool({"--help"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    for (const char* usage :
         {"list ARCHIVE", "create ARCHIVE", "add ARCHIVE", "remove ARCHIVE", "extract ARCHIVE",
          "test ARCHIVE", "append EXE ARCHIVE OUT", "--offset N", "--name STORED"}) {
        SCOPED_TRACE(usage);
        EXPECT_TRUE(run.Printed(usage)) << run.output;
    }
    // Help for one command has to leave the others out, hence the check that append's usage is
    // absent.
    ToolRun one = RunTool({"test", "--help"});
    EXPECT_EQ(one.exitCode, 0u);
    EXPECT_TRUE(one.Printed("CRC-32"));
    EXPECT_FALSE(one.Printed("append EXE"));
}

// Takes the same files through create, list, test and extract, and compares each stage with the
// sources or with the record walk.
TEST(OzfTool, RoundTripsAFolderOfFiles) {
    TestDir dir;
    std::vector<SourceFile> files = SampleFiles();
    WriteSources(dir, files);
    ASSERT_TRUE(WriteText(dir / "other.txt", "given a name of its own"));
    const FILETIME stamp = MakeFileTime(126939964280000000ull); // 2003-04-05 06:07:08 UTC
    // Must come before create, which takes the time stamp from the file. The stamp is a whole
    // number of seconds, so the listing can show it without loss.
    ASSERT_TRUE(SetLastWriteTime(dir / "src\\sub\\red.bmp", stamp));
    const std::string archive = dir / "pack.ozf";

    std::vector<std::string> create = {"create", archive};
    for (const SourceFile& f : files)
        create.push_back(dir / f.path);
    // The name is given with a forward slash and expected back with a backslash. It applies to
    // other.txt only; the files before it get their default names.
    create.insert(create.end(), {"--name", "named/other.txt", dir / "other.txt"});
    ToolRun created = RunTool(create);
    ASSERT_EQ(created.exitCode, 0u) << created.output;
    EXPECT_EQ(created.Lines().size(), 1u) << created.output;

    // The stored names are the paths below the archive's folder.
    files.push_back({"named\\other.txt", ReadBytes(dir / "other.txt")});
    std::vector<MemberList::Member> members = Walk(ReadBytes(archive));
    ASSERT_EQ(members.size(), files.size());
    // Members stand in the order in which the command line gave the files.
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(members[i].name, files[i].path);

    ToolRun listed = RunTool({"list", archive});
    ASSERT_EQ(listed.exitCode, 0u) << listed.output;
    std::vector<std::string> lines = listed.Lines();
    // Five files make seven lines.
    ASSERT_EQ(lines.size(), files.size() + 2) << listed.output; // heading, members, totals
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].path);
        const std::string& line = lines[i + 1];
        // The stored name is the last column, so the end of the line is compared with it.
        EXPECT_EQ(line.substr(line.size() - files[i].path.size()), files[i].path);
        EXPECT_NE(line.find(Column(files[i].content.size())), std::string::npos) << line;
        // The expected compressed size comes from the walk above, as the test cannot know it
        // beforehand.
        EXPECT_NE(line.find(Column(members[i].record.compressedSize)), std::string::npos) << line;
    }
    EXPECT_NE(lines[3].find("2003-04-05 06:07:08"), std::string::npos) << lines[3];
    EXPECT_EQ(lines.back().rfind("5 members", 0), 0u) << lines.back();

    ToolRun tested = RunTool({"test", archive});
    EXPECT_EQ(tested.exitCode, 0u) << tested.output;
    EXPECT_TRUE(tested.Printed("5 members, all good")) << tested.output;

    // Nothing has made this folder yet; extract has to create it along with the folders below it.
    const std::string out = dir / "out";
    ToolRun extracted = RunTool({"extract", archive, out});
    ASSERT_EQ(extracted.exitCode, 0u) << extracted.output;
    for (const SourceFile& f : files) {
        SCOPED_TRACE(f.path);
        ASSERT_TRUE(FileExists(out + "\\" + f.path));
        EXPECT_EQ(ReadBytes(out + "\\" + f.path), f.content);
    }
    // Compared in both halves, so the stamp has to survive to the last 100 nanoseconds and not
    // just to the second shown by list.
    FILETIME restored = LastWriteTime(out + "\\src\\sub\\red.bmp");
    EXPECT_EQ(restored.dwLowDateTime, stamp.dwLowDateTime);
    EXPECT_EQ(restored.dwHighDateTime, stamp.dwHighDateTime);
}

// Stored names are matched without regard to letter case, both when a file replaces a member and
// when names are removed.
TEST(OzfTool, AddReplacesAndRemoveTakesOut) {
    TestDir dir;
    ASSERT_TRUE(WriteText(dir / "a.txt", "first a"));
    ASSERT_TRUE(WriteText(dir / "b.txt", "b"));
    const std::string archive = dir / "ab.ozf";
    ASSERT_EQ(RunTool({"create", archive, dir / "a.txt", dir / "b.txt"}).exitCode, 0u);

    ASSERT_TRUE(WriteText(dir / "a2.txt", "second a, longer"));
    ASSERT_TRUE(WriteText(dir / "c.txt", "c"));
    // A.TXT replaces a.txt although the case differs, and the name is then kept as given here. The
    // archive goes from a.txt, b.txt to b.txt, A.TXT, c.txt.
    ToolRun added = RunTool({"add", archive, "--name", "A.TXT", dir / "a2.txt", dir / "c.txt"});
    ASSERT_EQ(added.exitCode, 0u) << added.output;
    std::vector<MemberList::Member> members = Walk(ReadBytes(archive));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].name, "b.txt");
    EXPECT_EQ(members[1].name, "A.TXT"); // replaced, and moved to the end
    // "second a, longer" has 16 characters, so this is the new content and not the 7 characters of
    // the first.
    EXPECT_EQ(members[1].record.uncompressedSize, 16u);
    EXPECT_EQ(members[2].name, "c.txt");

    // Neither name is written as it is stored, and both must still be found.
    ToolRun removed = RunTool({"remove", archive, "B.txt", "c.TXT"});
    ASSERT_EQ(removed.exitCode, 0u) << removed.output;
    members = Walk(ReadBytes(archive));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "A.TXT");

    ASSERT_EQ(RunTool({"extract", archive, dir / "out"}).exitCode, 0u);
    EXPECT_EQ(ReadBytes(dir / "out\\A.TXT"), ReadBytes(dir / "a2.txt"));
}

// Flips one bit at a time in different parts of a gzip member and expects the same error line for
// each.
TEST(OzfTool, TestCatchesAFlippedByteInMemberData) {
    TestDir dir;
    // Comes first in the archive, so that the single expected line also shows that an intact
    // member is not reported.
    ASSERT_TRUE(WriteText(dir / "first.txt", "an undamaged member before the damaged one"));
    ASSERT_TRUE(WriteBytes(dir / "skin.bmp", MixedBytes(50000, 7)));
    const std::string archive = dir / "skin.ozf";
    ASSERT_EQ(RunTool({"create", archive, dir / "first.txt", dir / "skin.bmp"}).exitCode, 0u);
    const Bytes good = ReadBytes(archive);
    std::vector<MemberList::Member> members = Walk(good);
    ASSERT_EQ(members.size(), 2u);
    const ozf::MemberRecord& skin = members[1].record;

    struct Case {
        const char* label;
        uint32_t at; // position in the file
    };
    // The data is a 10-byte gzip header, the deflate stream, then 4 bytes of CRC-32 and 4 of
    // length. So +10 is the first deflate byte, -8 the first CRC byte and -1 the highest length
    // byte. With the magic gone the data counts as plain bytes (see the next test), and its length
    // then differs from the recorded size.
    const Case cases[] = {
        {"deflate data", skin.dataOffset + skin.compressedSize / 2},
        {"first deflate byte", skin.dataOffset + 10},
        {"CRC-32", skin.dataOffset + skin.compressedSize - 8},
        {"length", skin.dataOffset + skin.compressedSize - 1},
        {"gzip magic", skin.dataOffset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts from the intact bytes each time, so that the damage of one case does not carry
        // over into the next.
        Bytes damaged = good;
        damaged[c.at] ^= 0x01;
        ASSERT_TRUE(WriteBytes(archive, damaged));
        ToolRun run = RunTool({"test", archive});
        ExpectOneFailureLine(run, 1, archive + ": skin.bmp: ", OzfErrorText(OZF_ERROR_DECOMPRESS));
    }
    // With the intact bytes back the test passes again, so the failures came from the flipped
    // bits.
    ASSERT_TRUE(WriteBytes(archive, good));
    EXPECT_EQ(RunTool({"test", archive}).exitCode, 0u);
}

// The archive is built by hand to hold uncompressed data. For such a member the recorded size is
// what test can compare.
TEST(OzfTool, TestTakesDataWithoutGzipMagicAsPlainBytes) {
    TestDir dir;
    struct Case {
        const char* label;
        uint32_t recordedSize;
        DWORD exitCode;
    };
    // "plain bytes" has 11 characters, so a recorded size of 12 must fail.
    const Case cases[] = {{"size as recorded", 11, 0}, {"size differs", 12, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OzfBytes bytes;
        bytes.Header().Member("plain.txt", "plain bytes", c.recordedSize).Trailer(1, 11);
        const std::string archive = dir / "plain.ozf";
        ASSERT_TRUE(WriteBytes(archive, bytes.Bytes()));
        ToolRun run = RunTool({"test", archive});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(run.Lines().size(), 1u) << run.output;
    }
}

// Puts an archive behind a program and reads it there with both forms of --offset.
TEST(OzfTool, AppendedArchiveIsReadAtItsOffset) {
    TestDir dir;
    std::vector<SourceFile> files = SampleFiles();
    WriteSources(dir, files);
    const std::string archive = dir / "payload.ozf";
    std::vector<std::string> create = {"create", archive};
    for (const SourceFile& f : files)
        create.push_back(dir / f.path);
    ASSERT_EQ(RunTool(create).exitCode, 0u);

    // Two letters and 5000 bytes, so the archive starts at byte 5002.
    Bytes program = Concatenate(Bytes{'M', 'Z'}, MixedBytes(5000, 9));
    ASSERT_TRUE(WriteBytes(dir / "setup.exe", program));
    const std::string out = dir / "setup-with-payload.exe";
    ToolRun appended = RunTool({"append", dir / "setup.exe", archive, out});
    ASSERT_EQ(appended.exitCode, 0u) << appended.output;
    const Bytes payload = ReadBytes(archive);
    // The output is the program followed by the archive, with nothing before, between or after
    // them.
    ASSERT_EQ(ReadBytes(out), Concatenate(program, payload));

    // auto has to find the same position from the file's last four bytes that the number states
    // outright.
    for (const std::string& offset : {std::string("auto"), std::to_string(program.size())}) {
        SCOPED_TRACE(offset);
        ToolRun listed = RunTool({"list", out, "--offset", offset});
        ASSERT_EQ(listed.exitCode, 0u) << listed.output;
        for (const SourceFile& f : files)
            EXPECT_TRUE(listed.Printed(f.path)) << listed.output;
        // The listing names the position in both cases, which shows what auto worked out.
        EXPECT_TRUE(listed.Printed("archive at byte " + std::to_string(program.size())));

        ToolRun tested = RunTool({"test", out, "--offset", offset});
        EXPECT_EQ(tested.exitCode, 0u) << tested.output;

        // Each form gets a folder of its own, out-auto and out-5002, so that files from the first
        // round cannot stand in for those of the second.
        std::string target = dir / ("out-" + offset);
        ToolRun extracted = RunTool({"extract", out, target, "--offset", offset});
        ASSERT_EQ(extracted.exitCode, 0u) << extracted.output;
        for (const SourceFile& f : files)
            EXPECT_EQ(ReadBytes(target + "\\" + f.path), f.content) << f.path;
    }
}

// Work that fails exits with 1 and names the file concerned; a command line that cannot be
// understood exits with 2 and points to the help.
TEST(OzfTool, BadInputGivesOneLineAndAFailingExitCode) {
    TestDir dir;
    const std::string good = dir / "good.ozf";
    ASSERT_TRUE(WriteText(dir / "a.txt", "a"));
    ASSERT_EQ(RunTool({"create", good, dir / "a.txt"}).exitCode, 0u);
    const std::string text = dir / "notes.txt";
    ASSERT_TRUE(WriteText(text, "hello world, this is not an archive"));
    const std::string cut = dir / "cut.ozf";
    Bytes goodBytes = ReadBytes(good);
    // Loses its last ten bytes, so reading runs into the end of the file before the archive is
    // complete.
    ASSERT_TRUE(WriteBytes(cut, Bytes(goodBytes.begin(), goodBytes.end() - 10)));
    const std::string hostile = dir / "hostile.ozf";
    OzfBytes evil;
    // From the destination folder inside, this name would lead up into the test folder; the check
    // for evil.txt after the loop looks exactly there.
    evil.Header().Member("..\\evil.txt", "plain", 5).Trailer(1, 5);
    ASSERT_TRUE(WriteBytes(hostile, evil.Bytes()));
    const std::string missing = dir / "missing.ozf";

    struct Case {
        std::vector<std::string> args;
        DWORD exitCode;
        std::string subject;
        std::string reason;
    };
    // In the failed create the subject is the archive and the reason names the input that was
    // lacking. The remove case pairs a member that exists with one that does not: the whole
    // command is refused, and a.txt must stay too.
    const Case cases[] = {
        {{"list", missing}, 1, missing, OzfErrorText(OZF_ERROR_OPEN_FILE)},
        {{"list", text}, 1, text, OzfErrorText(OZF_ERROR_BAD_FORMAT)},
        {{"test", cut}, 1, cut, OzfErrorText(OZF_ERROR_READ)},
        {{"extract", cut, dir / "x"}, 1, cut, OzfErrorText(OZF_ERROR_READ)},
        {{"extract", hostile, dir / "inside"},
         1,
         hostile + ": ..\\evil.txt: ",
         OzfErrorText(OZF_ERROR_DECOMPRESS)},
        {{"create", dir / "new.ozf", dir / "none.txt"},
         1,
         dir / "new.ozf",
         "none.txt: " + std::string(OzfErrorText(OZF_ERROR_COMPRESS))},
        {{"add", good, dir / "none.txt"}, 1, good, OzfErrorText(OZF_ERROR_COMPRESS)},
        {{"remove", good, "a.txt", "nope.txt"}, 1, good, "nope.txt: no member of that name"},
        {{"remove", text, "a.txt"}, 1, text, OzfErrorText(OZF_ERROR_BAD_FORMAT)},
        {{"remove", missing, "a.txt"}, 1, missing, OzfErrorText(OZF_ERROR_OPEN_FILE)},
        {{"append", dir / "a.txt", text, dir / "out.exe"},
         1,
         text,
         OzfErrorText(OZF_ERROR_BAD_FORMAT)},
        {{"append", dir / "none.exe", good, dir / "out.exe"},
         1,
         dir / "none.exe",
         "cannot be opened"},
        {{"list", good, "--offset", "999999"}, 1, good, "beyond the end of the file"},
        {{"list", good, "--offset", "12x"}, 2, "--offset", "see ozftool --help"},
        {{"frobnicate", good}, 2, "unknown command 'frobnicate'", "see ozftool --help"},
        {{}, 2, "no command given", "see ozftool --help"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& a : c.args)
            words += a + " ";
        // Shows the arguments of the failing case, since the table has no labels.
        SCOPED_TRACE(words);
        ExpectOneFailureLine(RunTool(c.args), c.exitCode, c.subject, c.reason);
    }
    // Only the commands in the table could have made this file, as the test itself never writes
    // it.
    EXPECT_FALSE(FileExists(missing)) << "remove made no archive";
    // Refused and failed work leaves nothing behind.
    EXPECT_FALSE(FileExists(dir / "evil.txt"));
    // Neither output may be left half made: new.ozf belongs to the create whose input is lacking,
    // out.exe to both append cases.
    EXPECT_FALSE(FileExists(dir / "new.ozf"));
    EXPECT_FALSE(FileExists(dir / "out.exe"));
    // These bytes were read before the cases ran, so the failed add and remove have changed
    // nothing.
    EXPECT_EQ(ReadBytes(good), goodBytes);
}

// add works on one copy of the archive beside it, without the library's work copy, which replaces
// the archive only when every file is in; when one of its files fails half-way, the archive is
// byte for byte what it was and the copy is gone.
TEST(OzfTool, FailedAddLeavesTheArchiveByteIdentical) {
    TestDir dir;
    // The inputs lie in a folder of their own, so that the listing of the test folder shows the
    // archive and any copy beside it.
    const std::string sources = dir / "src";
    ASSERT_TRUE(CreateDirectoryA(sources.c_str(), nullptr));
    std::vector<std::string> inputs;
    for (int i = 0; i < 6; ++i) {
        // Six files of 20000 to 25000 bytes: the first two go into the archive now, the others are
        // for the adds below.
        inputs.push_back(sources + "\\f" + std::to_string(i) + ".dat");
        ASSERT_TRUE(WriteBytes(inputs.back(), MixedBytes(20000 + 1000 * i, 40 + i)));
    }
    const std::string locked = sources + "\\locked.dat";
    ASSERT_TRUE(WriteBytes(locked, MixedBytes(3000, 50)));
    const std::string folder = sources + "\\folder.dat";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));

    const std::string archive = dir / "pack.ozf";
    ASSERT_EQ(RunTool({"create", archive, inputs[0], inputs[1]}).exitCode, 0u);
    const Bytes before = ReadBytes(archive);
    // Compared after each run; a copy left beside the archive would appear as an extra name.
    const std::vector<std::string> namesBefore = SortedNames(dir.Path());

    struct Case {
        const char* label;
        std::string bad; // the input that fails, after two that succeed
    };
    // Three ways for an input to be unreadable, each of which must end in the same error and the
    // same untouched archive.
    const Case cases[] = {
        {"a file held open without sharing for reading", locked},
        {"a folder", folder},
        {"a file that is not there", sources + "\\none.dat"},
    };
    // The file stays unreadable for the whole run of the tool.
    FileHandle hold(CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    // Without this handle locked.dat would be readable, and the add that is meant to fail would
    // succeed.
    ASSERT_NE(hold.Get(), INVALID_HANDLE_VALUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The bad input is third of four: two files have gone in before it and one is still to
        // come, so there is finished work to throw away.
        ToolRun run = RunTool({"add", archive, inputs[2], inputs[3], c.bad, inputs[4]});
        ExpectOneFailureLine(run, 1, archive, OzfErrorText(OZF_ERROR_COMPRESS));
        EXPECT_EQ(ReadBytes(archive), before);
        EXPECT_EQ(SortedNames(dir.Path()), namesBefore);
    }

    // The same add into an archive that was not there leaves none.
    const std::string fresh = dir / "fresh.ozf";
    ToolRun run = RunTool({"add", fresh, inputs[2], folder, inputs[4]});
    // The subject is the archive and not the folder that could not be read.
    ExpectOneFailureLine(run, 1, fresh, OzfErrorText(OZF_ERROR_COMPRESS));
    EXPECT_FALSE(FileExists(fresh));
    EXPECT_EQ(SortedNames(dir.Path()), namesBefore);

    // An archive that another program holds is reported as one that cannot be opened.
    {
        // Sharing mode 0 keeps others from opening the archive. The handle lives only to the end
        // of this block, because the comparison below has to open the file again.
        FileHandle busy(CreateFileA(archive.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(busy.Get(), INVALID_HANDLE_VALUE);
        ToolRun held = RunTool({"add", archive, inputs[2]});
        ExpectOneFailureLine(held, 1, archive, OzfErrorText(OZF_ERROR_OPEN_FILE));
    }
    EXPECT_EQ(ReadBytes(archive), before);
    EXPECT_EQ(SortedNames(dir.Path()), namesBefore);

    // With every file readable the same command adds them all and leaves no copy behind.
    ToolRun added = RunTool({"add", archive, inputs[2], inputs[3], inputs[4], inputs[5]});
    ASSERT_EQ(added.exitCode, 0u) << added.output;
    // Two members from create and four from this add.
    EXPECT_EQ(Walk(ReadBytes(archive)).size(), 6u);
    EXPECT_EQ(SortedNames(dir.Path()), namesBefore);
}

// create on an existing archive replaces it, so a run that fails must not have touched the old
// one.
TEST(OzfTool, FailedCreateKeepsTheOldArchive) {
    TestDir dir;
    ASSERT_TRUE(WriteText(dir / "a.txt", "a"));
    const std::string archive = dir / "keep.ozf";
    ASSERT_EQ(RunTool({"create", archive, dir / "a.txt"}).exitCode, 0u);
    const Bytes before = ReadBytes(archive);
    // a.txt can be packed and gone.txt does not exist, so the failure comes after the new archive
    // has been started.
    ToolRun run = RunTool({"create", archive, dir / "a.txt", dir / "gone.txt"});
    // Here the reason looked for is the input's name, which must appear in the line next to the
    // archive's.
    ExpectOneFailureLine(run, 1, archive, "gone.txt");
    // Byte for byte the same, so the old archive is not merely present but was never rewritten
    // with other content.
    EXPECT_EQ(ReadBytes(archive), before);
    // Only the archive and its source are left: the new archive's temporary file went too.
    EXPECT_EQ(SortedNames(dir.Path()).size(), 2u);
}

} // namespace
