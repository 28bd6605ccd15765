// Every file call of the archive's changes and of extraction, failed in turn and then crashed at
// in turn: whatever call goes wrong, the folder afterwards holds the state before the operation
// or one it completed, never a cut archive or a cut file, and nothing of ours but (after a crash)
// temporary files under their own names. The crash runs start this program again with
// "--operation NAME FOLDER" and a fault plan; it then runs that one operation and ends.
#include "FaultSweep.h"
#include "FileCalls.h"
#include "OrvZipFile.h"
#include "OzfBytes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr const char* kModule = "archive_sweep_tests.exe";
const char* g_program = nullptr; // this program's path, for the crash runs

void Source(const std::string& dir, const std::string& name, size_t size, unsigned seed) {
    std::string path = dir + "\\" + name;
    WriteBytes(path, MixedBytes(size, seed));
    SetLastWriteTime(path, MakeFileTime(0x01D5000012345678ull + seed));
}

// An archive of a.txt, b.txt and c.txt with a record of an unknown type between a and b.
Bytes ThreeMembersAndAnUnknownRecord(const std::string& dir) {
    OzfBytes b;
    b.Header();
    uint32_t total = 0;
    const char* names[] = {"a.txt", "b.txt", "c.txt"};
    for (int i = 0; i < 3; ++i) {
        Bytes data = ReadBytes(dir + "\\" + names[i]);
        Bytes gz = GzipFileBytes(data);
        b.Member(names[i], std::string(gz.begin(), gz.end()), static_cast<uint32_t>(data.size()));
        total += static_cast<uint32_t>(data.size());
        if (i == 0)
            b.U32(40).U8(7).Raw(Bytes(35, 7));
    }
    return b.Trailer(3, total).Bytes();
}

// One operation of the sweep: the folder it starts from, and its steps, each of which leaves a
// state that counts as complete.
struct Operation {
    const char* name;
    int steps;
    // False where the operation writes into the archive itself (the work copy off): a failure
    // there puts the old bytes back, a crash can leave the archive cut.
    bool crashSafe;
    void (*prepare)(const std::string& dir);
    // Runs the first `steps` steps; false (error in *error) at the first that fails.
    bool (*run)(const std::string& dir, int steps, OZF_ERROR* error);
};

bool AddAndSave(const std::string& dir, int steps, OZF_ERROR* error, bool workCopy) {
    OrvZipFile zip((dir + "\\new.ozf").c_str(), OZF_MODE_READWRITE);
    zip.SetUseBackupFile(workCopy);
    bool ok = zip.IsOpen();
    if (ok && steps >= 1)
        ok = zip.AddFile((dir + "\\a.txt").c_str(), "a.txt");
    if (ok && steps >= 2)
        ok = zip.AddFile((dir + "\\b.txt").c_str(), "b.txt");
    if (ok && steps >= 3)
        ok = zip.Save();
    *error = zip.GetLastError();
    return ok;
}

const Operation kOperations[] = {
    {"add-and-save", 3, true,
     [](const std::string& dir) {
         Source(dir, "a.txt", 3000, 1);
         Source(dir, "b.txt", 40000, 2);
     },
     [](const std::string& dir, int steps, OZF_ERROR* error) {
         return AddAndSave(dir, steps, error, true);
     }},
    {"add-and-save-without-work-copy", 3, false,
     [](const std::string& dir) {
         Source(dir, "a.txt", 3000, 1);
         Source(dir, "b.txt", 40000, 2);
     },
     [](const std::string& dir, int steps, OZF_ERROR* error) {
         return AddAndSave(dir, steps, error, false);
     }},
    {"add-to-existing", 1, true,
     [](const std::string& dir) {
         Source(dir, "a.txt", 3000, 1);
         Source(dir, "b.txt", 30000, 2);
         Source(dir, "c.txt", 20000, 3);
         WriteBytes(dir + "\\old.ozf", ThreeMembersAndAnUnknownRecord(dir));
         Source(dir, "d.txt", 50000, 4);
     },
     [](const std::string& dir, int steps, OZF_ERROR* error) {
         OrvZipFile zip((dir + "\\old.ozf").c_str(), OZF_MODE_READWRITE);
         bool ok = zip.GetLastError() == OZF_ERROR_NONE;
         if (ok && steps >= 1)
             ok = zip.AddFile((dir + "\\d.txt").c_str(), "d.txt");
         *error = zip.GetLastError();
         return ok;
     }},
    {"remove", 1, true,
     [](const std::string& dir) {
         Source(dir, "a.txt", 3000, 1);
         Source(dir, "b.txt", 30000, 2);
         Source(dir, "c.txt", 20000, 3);
         WriteBytes(dir + "\\old.ozf", ThreeMembersAndAnUnknownRecord(dir));
     },
     [](const std::string& dir, int steps, OZF_ERROR* error) {
         OrvZipFile zip((dir + "\\old.ozf").c_str(), OZF_MODE_READWRITE);
         bool ok = zip.GetLastError() == OZF_ERROR_NONE;
         if (ok && steps >= 1)
             ok = zip.RemoveFile("a.txt");
         *error = zip.GetLastError();
         return ok;
     }},
    {"extract", 3, true,
     [](const std::string& dir) {
         Source(dir, "a.txt", 3000, 1);
         Source(dir, "b.txt", 30000, 2);
         Source(dir, "c.txt", 20000, 3);
         WriteBytes(dir + "\\old.ozf", ThreeMembersAndAnUnknownRecord(dir));
         CreateDirectoryA((dir + "\\out").c_str(), nullptr);
         WriteText(dir + "\\out\\a.txt", "the old a");
         WriteText(dir + "\\out\\c.txt", "the old c");
     },
     [](const std::string& dir, int steps, OZF_ERROR* error) {
         OrvZipFile zip((dir + "\\old.ozf").c_str(), OZF_MODE_READ);
         const char* names[] = {"a.txt", "b.txt", "c.txt"};
         bool ok = zip.GetLastError() == OZF_ERROR_NONE && zip.IsOpen() &&
                   zip.ExtractFilesToDir((dir + "\\out").c_str(), static_cast<unsigned long>(steps),
                                         names);
         *error = zip.GetLastError();
         return ok;
     }},
};

const Operation* FindOperation(const char* name) {
    for (const Operation& op : kOperations) {
        if (std::strcmp(op.name, name) == 0)
            return &op;
    }
    return nullptr;
}

struct Expected {
    std::vector<FolderState> complete; // the state before, then after each step
    unsigned long calls = 0;           // file calls of the whole operation
};

Expected Learn(const Operation& op) {
    Expected expected;
    {
        TestDir dir; // before the operation opened anything
        op.prepare(dir.Path());
        expected.complete.push_back(ReadFolderState(dir.Path()));
    }
    for (int steps = 0; steps <= op.steps; ++steps) {
        TestDir dir;
        op.prepare(dir.Path());
        OZF_ERROR error = OZF_ERROR_NONE;
        files::SetFaultPlan(files::FaultMode::Count, 0);
        EXPECT_TRUE(op.run(dir.Path(), steps, &error)) << steps << " steps";
        if (steps == op.steps)
            expected.calls = files::CallsCounted();
        files::SetFaultPlan(files::FaultMode::None, 0);
        expected.complete.push_back(ReadFolderState(dir.Path()));
    }
    return expected;
}

// Which of the complete states state is; -1 when none. A state that more than one step leaves
// (Save writing what the file holds already) counts as the later one.
int StateIndex(const Expected& expected, const FolderState& state) {
    for (size_t i = expected.complete.size(); i-- > 0;) {
        if (expected.complete[i] == state)
            return static_cast<int>(i);
    }
    return -1;
}

bool IsFinal(const Expected& expected, int index) {
    return index == static_cast<int>(expected.complete.size()) - 1;
}

// The earliest step whose state equals the final one: a failure may leave it only from there.
int FirstFinalIndex(const Expected& expected) {
    int first = static_cast<int>(expected.complete.size()) - 1;
    while (first > 0 && expected.complete[first - 1] == expected.complete.back())
        --first;
    return first;
}

class FaultSweep : public ::testing::TestWithParam<Operation> {};

TEST_P(FaultSweep, EveryFailedCallLeavesACompleteStateAndTheRightError) {
    const Operation& op = GetParam();
    const Expected expected = Learn(op);
    ASSERT_GT(expected.calls, 0u);
    unsigned long before = 0, part = 0, done = 0, reported = 0;
    for (unsigned long n = 1; n <= expected.calls; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(expected.calls));
        TestDir dir;
        op.prepare(dir.Path());
        OZF_ERROR error = OZF_ERROR_NONE;
        files::SetFaultPlan(files::FaultMode::Fail, n);
        bool ok = op.run(dir.Path(), op.steps, &error);
        bool fired = files::FaultFired();
        files::CallKind kind = files::FiredKind();
        files::SetFaultPlan(files::FaultMode::None, 0);
        EXPECT_TRUE(fired);
        FolderState state = ReadFolderState(dir.Path());
        // Only a failed delete may leave one of our temporary files behind.
        if (kind == files::CallKind::Delete)
            state = WithoutTemporaries(state);
        int index = StateIndex(expected, state);
        EXPECT_NE(index, -1) << "against the end:" << Difference(state, expected.complete.back());
        if (IsFinal(expected, index))
            ++done;
        else if (index <= 1)
            ++before;
        else if (index > 1)
            ++part;
        if (!ok)
            ++reported;
        if (ok) {
            EXPECT_TRUE(IsFinal(expected, index)) << "a reported success left an incomplete state";
        } else {
            EXPECT_NE(error, OZF_ERROR_NONE);
            // Done and yet failed: only when the archive, replaced, could not be opened again.
            if (IsFinal(expected, index) && FirstFinalIndex(expected) == op.steps + 1) {
                EXPECT_EQ(error, OZF_ERROR_OPEN_FILE);
            }
        }
    }
    std::printf("sweep %s: %lu calls failed in turn: %lu left the state before, %lu a completed "
                "step, %lu the end state; %lu reported the failure\n",
                op.name, expected.calls, before, part, done, reported);
}

TEST_P(FaultSweep, ACrashAtEveryCallLeavesACompleteState) {
    const Operation& op = GetParam();
    if (!op.crashSafe)
        GTEST_SKIP() << "written into the archive itself, which a crash can leave cut";
    const Expected expected = Learn(op);
    for (unsigned long n = 1; n <= expected.calls; ++n) {
        SCOPED_TRACE("crash at call " + std::to_string(n) + " of " +
                     std::to_string(expected.calls));
        TestDir dir;
        op.prepare(dir.Path());
        std::string line =
            std::string("\"") + g_program + "\" --operation " + op.name + " \"" + dir.Path() + "\"";
        ChildRun run = RunWithFaultPlan(line, kModule, "crash " + std::to_string(n));
        EXPECT_EQ(run.exitCode, files::kCrashExit);
        EXPECT_TRUE(run.fired);
        FolderState state = WithoutTemporaries(ReadFolderState(dir.Path()));
        EXPECT_NE(StateIndex(expected, state), -1)
            << "against the end:" << Difference(state, expected.complete.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Archive, FaultSweep, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace

// "--operation NAME FOLDER": runs one operation in FOLDER for a crash run; else the tests.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--operation") == 0) {
        const Operation* op = FindOperation(argv[2]);
        OZF_ERROR error = OZF_ERROR_NONE;
        return op != nullptr && op->run(argv[3], op->steps, &error) ? 0 : 1;
    }
    g_program = argv[0];
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
