/*
 * Tests that a file operation interrupted at one of its file calls leaves its folder in a complete
 * state, not a half-written one. Learn first runs the operation undisturbed to collect the
 * folder's state after each step and the number of file calls. The two sweeps then repeat it once
 * per call, in a fresh folder each time, with that call failing or the process ending there, and
 * look the resulting state up among the learned ones. Failures are injected in this process or,
 * for an operation that is a program of its own, in a child; crashes always need a child.
 * SweepMain must run before the crash sweep, because it records the program path that the children
 * are started from.
 */
#include "FaultSweep.h"

#include "TestFiles.h"
#include "Win32Owners.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Keys are paths relative to the first folder, such as "sub\a.txt". Only files make entries, so an
// empty folder does not show in a state.
void ReadInto(const std::string& folder, const std::string& prefix, FolderState& state) {
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (entry.isFolder)
            ReadInto(folder + "\\" + entry.name, prefix + entry.name + "\\", state);
        else
            state[prefix + entry.name] = ReadBytes(folder + "\\" + entry.name);
    }
}

} // namespace

FolderState ReadFolderState(const std::string& folder) {
    FolderState state;
    ReadInto(folder, "", state);
    return state;
}

bool IsOurTemporary(const std::string& relativePath) {
    size_t slash = relativePath.rfind('\\');
    std::string name = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    // First form: a name, ".~" and exactly four hex digits. In "a.ozf.~1F3C" mark is 5 and the
    // size 11, which is mark + 6.
    const size_t mark = name.rfind(".~");
    if (mark != std::string::npos && mark > 0 && name.size() == mark + 6 &&
        name.find_first_not_of("0123456789ABCDEFabcdef", mark + 2) == std::string::npos)
        return true;
    // Second form: a three-letter prefix, at least one more character and ".tmp", hence the
    // minimum of 8.
    if (name.size() < 8 || name.substr(name.size() - 4) != ".tmp")
        return false;
    std::string prefix = name.substr(0, 3);
    for (char& c : prefix)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return prefix == "ozf" || prefix == "orv";
}

std::vector<std::string> OurFilesInTemporaryFolder() {
    std::vector<std::string> ours;
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(sizeof folder, folder);
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small; both
    // give an empty list.
    if (n == 0 || n >= sizeof folder)
        return ours;
    if (folder[n - 1] == '\\')
        --n; // ListFolder adds the backslash
    for (const FolderEntry& entry : ListFolder(std::string(folder, n))) {
        if (!entry.isFolder && IsOurTemporary(entry.name))
            ours.push_back(entry.name);
    }
    return ours;
}

FolderState WithoutTemporaries(const FolderState& state) {
    FolderState kept;
    for (const auto& [name, bytes] : state) {
        if (!IsOurTemporary(name))
            kept[name] = bytes;
    }
    return kept;
}

// Each entry begins with a blank, so the text can follow a colon in a test message directly.
// "extra" and "changed" are found from got, "missing" from want.
std::string Difference(const FolderState& got, const FolderState& want) {
    std::string text;
    for (const auto& [name, bytes] : got) {
        auto other = want.find(name);
        if (other == want.end())
            text += " extra " + name + " (" + std::to_string(bytes.size()) + " bytes);";
        else if (other->second != bytes)
            text += " changed " + name + " (" + std::to_string(bytes.size()) + " bytes, not " +
                    std::to_string(other->second.size()) + ");";
    }
    for (const auto& [name, bytes] : want) {
        if (got.find(name) == got.end())
            text += " missing " + name + ";";
    }
    return text.empty() ? " the same" : text;
}

ChildRun RunWithFaultPlan(const std::string& commandLine, const std::string& module,
                          const std::string& plan, const std::string& workingDir) {
    ChildRun run;
    char log[MAX_PATH], folder[MAX_PATH];
    // The prefix "flt" keeps the log out of IsOurTemporary, so a sweep does not count it as a file
    // the operation left.
    if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "flt", 0, log) == 0) {
        run.exitCode = 0xFFFFFFFF;
        return run;
    }
    std::string setting = module + " " + plan;
    // The child inherits this process's environment, as CreateProcessA gets no block of its own.
    // The variables must therefore be set before the start.
    SetEnvironmentVariableA("TRAZZLE_FILE_FAULTS", setting.c_str());
    SetEnvironmentVariableA("TRAZZLE_FILE_FAULT_LOG", log);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a writable command line, so it gets a copy.
    std::string line = commandLine;
    BOOL started =
        CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                       workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &process);
    // The child has its own copy of the environment by now. Clearing the variables here keeps the
    // plan from children started later.
    SetEnvironmentVariableA("TRAZZLE_FILE_FAULTS", nullptr);
    SetEnvironmentVariableA("TRAZZLE_FILE_FAULT_LOG", nullptr);
    if (!started) {
        DeleteFileA(log);
        run.exitCode = 0xFFFFFFFF;
        return run;
    }
    {
        const StartedProcess child(process);
        // A child that hangs for 60 seconds is ended with 0xFFFFFFFE, a different code from the
        // 0xFFFFFFFF of one that could not be started.
        if (WaitForSingleObject(child.process.Get(), 60000) != WAIT_OBJECT_0)
            TerminateProcess(child.process.Get(), 0xFFFFFFFE);
        GetExitCodeProcess(child.process.Get(), &run.exitCode);
    }
    std::vector<unsigned char> bytes = ReadBytes(log);
    std::string text(bytes.begin(), bytes.end());
    DeleteFileA(log);
    // The log holds either "fired", the call's number and its kind, or just the number of calls:
    // "fired 12 3" sets kind 3, "57" sets calls to 57. An empty log reads as no calls.
    run.fired = text.rfind("fired", 0) == 0;
    unsigned long n = 0;
    int kind = 0;
    if (!run.fired)
        run.calls = std::strtoul(text.c_str(), nullptr, 10);
    else if (std::sscanf(text.c_str(), "fired %lu %d", &n, &kind) == 2)
        run.kind = static_cast<files::CallKind>(kind);
    return run;
}

namespace {

std::string g_program; // this program's path, for the crash runs
std::string g_module;  // its file name, which names its fault plan

// What one run gave, whether in this process or in a child. For a child, error is its exit code.
struct Outcome {
    bool ok = false;
    long error = 0;
    bool fired = false;
    files::CallKind kind = files::CallKind::Create;
    unsigned long calls = 0;
};

// Runs op's first `steps` steps in dir under the plan (mode, n).
Outcome RunOperation(const SweepOperation& op, const std::string& dir, int steps,
                     files::FaultMode mode, unsigned long n) {
    Outcome outcome;
    if (op.command != nullptr) {
        if (steps == 0) // a program of its own runs all its steps or none
            return Outcome{true};
        // The plan in the child's text form, for example "fail 3" for the third file call.
        std::string plan = mode == files::FaultMode::Count  ? std::string("count")
                           : mode == files::FaultMode::Fail ? "fail " + std::to_string(n)
                                                            : "crash " + std::to_string(n);
        ChildRun run = RunWithFaultPlan(op.command(dir), op.module, plan);
        outcome.ok = run.exitCode == 0;
        outcome.error = static_cast<long>(run.exitCode);
        outcome.fired = run.fired;
        outcome.kind = run.kind;
        outcome.calls = run.calls;
        return outcome;
    }
    files::SetFaultPlan(mode, n);
    outcome.ok = op.run(dir, steps, &outcome.error);
    // The results are read while the plan still stands; it is then set back to None so that it
    // does not reach into the next run.
    outcome.fired = files::FaultFired();
    outcome.kind = files::FiredKind();
    outcome.calls = files::CallsCounted();
    files::SetFaultPlan(files::FaultMode::None, 0);
    return outcome;
}

// For an operation of 2 steps complete has four entries: 0 before it opened anything, 1 after
// opening with no step done, 2 after the first step and 3 after the second. The last index is thus
// steps + 1.
struct Expected {
    std::vector<FolderState> complete; // the state before, then after each step
    unsigned long calls = 0;           // file calls of the whole operation
};

// Each count of steps starts from a newly prepared folder. States are later compared byte for
// byte, so prepare and the operation must give the same bytes on every run.
Expected Learn(const SweepOperation& op) {
    Expected expected;
    {
        TestDir dir; // before the operation opened anything
        op.prepare(dir.Path());
        expected.complete.push_back(ReadFolderState(dir.Path()));
    }
    for (int steps = 0; steps <= op.steps; ++steps) {
        TestDir dir;
        op.prepare(dir.Path());
        Outcome outcome = RunOperation(op, dir.Path(), steps, files::FaultMode::Count, 0);
        EXPECT_TRUE(outcome.ok) << steps << " steps, error " << outcome.error;
        // Only the full run's count matters, since the sweeps interrupt the full operation.
        if (steps == op.steps)
            expected.calls = outcome.calls;
        expected.complete.push_back(ReadFolderState(dir.Path()));
    }
    return expected;
}

// Which of the complete states state is; -1 when none. A state that more than one step leaves
// (Save writing what the file holds already) counts as the later one.
int StateIndex(const Expected& expected, const FolderState& state) {
    // Runs from the last state to the first so that the later of two equal ones is found. The test
    // comes before the decrement because i is unsigned.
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
    // With the states A, A, B, B the result is 2, not 3: the last step changed nothing.
    int first = static_cast<int>(expected.complete.size()) - 1;
    while (first > 0 && expected.complete[first - 1] == expected.complete.back())
        --first;
    return first;
}

// A crash ends the whole process, so an operation without a program of its own is run by starting
// this program again with "--operation", which SweepMain answers.
std::string CrashCommand(const SweepOperation& op, const std::string& dir) {
    if (op.command != nullptr)
        return op.command(dir);
    return "\"" + g_program + "\" --operation " + op.name + " \"" + dir + "\"";
}

} // namespace

void SweepEveryFailedCall(const SweepOperation& op) {
    const Expected expected = Learn(op);
    // Without this a run that counted no calls would skip the loop and pass with nothing tested.
    ASSERT_GT(expected.calls, 0u);
    unsigned long before = 0, part = 0, done = 0, reported = 0;
    for (unsigned long n = 1; n <= expected.calls; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(expected.calls));
        TestDir dir;
        op.prepare(dir.Path());
        Outcome outcome = RunOperation(op, dir.Path(), op.steps, files::FaultMode::Fail, n);
        // The calls before n go as they did in the counted run, so call n must be reached.
        EXPECT_TRUE(outcome.fired);
        FolderState state = ReadFolderState(dir.Path());
        // Only a failed delete may leave one of our temporary files behind.
        if (outcome.kind == files::CallKind::Delete)
            state = WithoutTemporaries(state);
        int index = StateIndex(expected, state);
        EXPECT_NE(index, -1) << "against the end:" << Difference(state, expected.complete.back());
        // The end state is tested first: with no steps its index is 1, which would otherwise count
        // as the state before. With 3 steps the end is 4, and 2 and 3 are completed steps.
        if (IsFinal(expected, index))
            ++done;
        else if (index <= 1)
            ++before;
        else if (index > 1)
            ++part;
        // An operation may get over the failed call and report success, but only with the end
        // state in place.
        if (outcome.ok) {
            EXPECT_TRUE(IsFinal(expected, index)) << "a reported success left an incomplete state";
        } else {
            ++reported;
            // True only when the last step alone makes the end state. If an earlier step already
            // made it, the folder cannot tell whether the last one was finished, and the error is
            // judged as an ordinary failure.
            const bool doneYetFailed =
                IsFinal(expected, index) && FirstFinalIndex(expected) == op.steps + 1;
            EXPECT_TRUE(op.rightError(outcome.error, doneYetFailed))
                << "error " << outcome.error << (doneYetFailed ? " with the end state" : "");
        }
    }
    std::printf("sweep %s: %lu calls failed in turn: %lu left the state before, %lu a completed "
                "step, %lu the end state; %lu reported the failure\n",
                op.name, expected.calls, before, part, done, reported);
}

void SweepACrashAtEveryCall(const SweepOperation& op) {
    if (!op.crashSafe)
        GTEST_SKIP() << "written into a file in place, which a crash can leave cut";
    const Expected expected = Learn(op);
    unsigned long before = 0, part = 0, done = 0, nothingLeft = 0;
    for (unsigned long n = 1; n <= expected.calls; ++n) {
        SCOPED_TRACE("crash at call " + std::to_string(n) + " of " +
                     std::to_string(expected.calls));
        TestDir dir;
        op.prepare(dir.Path());
        // Files already in the shared temporary folder are noted first, so that only new ones are
        // held against this crash.
        const std::vector<std::string> oursBefore = OurFilesInTemporaryFolder();
        ChildRun run = RunWithFaultPlan(CrashCommand(op, dir.Path()),
                                        op.command != nullptr ? op.module : g_module,
                                        "crash " + std::to_string(n));
        // A child that could not be started, or was ended for hanging, shows here by its exit
        // code.
        EXPECT_EQ(run.exitCode, files::kCrashExit);
        EXPECT_TRUE(run.fired);
        // Recovery runs before the state is read, so the state judged is the one it leaves.
        if (op.recover != nullptr)
            op.recover(dir.Path());
        FolderState state = ReadFolderState(dir.Path());
        // After a recovery, temporary files in the folder still count and make the state unknown.
        // Without one they are passed over here, and the check after the next use looks for them.
        if (op.recover == nullptr)
            state = WithoutTemporaries(state);
        int index = StateIndex(expected, state);
        EXPECT_NE(index, -1) << "against the end:" << Difference(state, expected.complete.back());
        if (IsFinal(expected, index))
            ++done;
        else if (index <= 1 && index >= 0)
            ++before;
        else if (index > 1)
            ++part;

        // Comes after the state has been judged, because the next use may change the folder. The
        // folder is then read again for leftovers.
        if (op.nextUse != nullptr)
            op.nextUse(dir.Path());
        std::string left;
        for (const auto& [name, bytes] : ReadFolderState(dir.Path())) {
            if (IsOurTemporary(name))
                left += " " + name;
        }
        for (const std::string& name : OurFilesInTemporaryFolder()) {
            if (std::find(oursBefore.begin(), oursBefore.end(), name) == oursBefore.end())
                left += " (temporary folder) " + name;
        }
        EXPECT_EQ(left, "") << "files of ours left after the next use";
        if (left.empty())
            ++nothingLeft;
    }
    std::printf("sweep %s: a crash at each of %lu calls: %lu left the state before, %lu a "
                "completed step, %lu the end state%s; %lu of %lu left no file of ours after the "
                "next use\n",
                op.name, expected.calls, before, part, done,
                op.recover != nullptr ? ", each after the next run finished it" : "", nothingLeft,
                expected.calls);
}

// GoogleTest allows only letters, digits and underscores in the name of a parameterized test, so
// "save-as" becomes "save_as".
std::string SweepTestName(const SweepOperation& op) {
    std::string name = op.name;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

int SweepMain(int argc, char** argv, const SweepOperation* ops, size_t count) {
    // The child side of a crash run: it performs one operation with all its steps and no tests. It
    // returns 0 for success, 1 for a failed operation and 2 for a name that is not in ops or has
    // no run function.
    if (argc == 4 && std::strcmp(argv[1], "--operation") == 0) {
        for (size_t i = 0; i < count; ++i) {
            if (std::strcmp(ops[i].name, argv[2]) == 0 && ops[i].run != nullptr) {
                long error = 0;
                return ops[i].run(argv[3], ops[i].steps, &error) ? 0 : 1;
            }
        }
        return 2;
    }
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A return of the full buffer size means the path was cut; g_program is then left empty rather
    // than wrong.
    g_program.assign(path, n < sizeof path ? n : 0);
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // taken.
    g_module = g_program.substr(g_program.find_last_of('\\') + 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
