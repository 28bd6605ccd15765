// What a fault sweep needs: the files of a folder as they are, the temporary files of ours that
// a crash may leave, a program run with a fault plan for its file calls, and the sweep itself.
//
// A sweep takes an operation that starts from a prepared folder and runs in steps, each of which
// leaves a state that counts as complete. It learns those states and the number of file calls
// the whole operation makes, then fails each call in turn (and, in a second test, ends the
// process at each call in turn) and checks that the folder holds the state before or a
// completed one, never anything cut, and nothing of ours but our temporary files under their
// own names where a failed delete or a crash left them; that a failure says so with the right
// error; and that after a crash and the next use of the files no file of ours is left anywhere.
#pragma once

#include "FileCalls.h"

#include <map>
#include <string>
#include <vector>

// Every file below folder, by its path relative to folder, with its bytes.
using FolderState = std::map<std::string, std::vector<unsigned char>>;
FolderState ReadFolderState(const std::string& folder);

// True for the names our temporary files get: "<prefix><hex>.tmp" with the prefix "ozf" or
// "orv", and "<file>.~<4 hex digits>" for a copy named after the file it is to replace.
bool IsOurTemporary(const std::string& relativePath);

// The names of the files of ours (IsOurTemporary) directly in the system's temporary folder.
std::vector<std::string> OurFilesInTemporaryFolder();

// state without our temporary files.
FolderState WithoutTemporaries(const FolderState& state);

// A readable list of what differs between two states, for failure messages.
std::string Difference(const FolderState& got, const FolderState& want);

struct ChildRun {
    unsigned long exitCode = 0;
    bool fired = false;      // the planned fault was reached
    files::CallKind kind = files::CallKind::Create; // the call that failed, when fired
    unsigned long calls = 0; // with the plan "count": the calls the module made
};

// Runs commandLine (its program's path first) with the fault plan "module plan" for the file
// calls of module, in the folder workingDir (empty: this one), and waits for it to end (at most
// 60 s). plan is "count", "fail N" or "crash N".
ChildRun RunWithFaultPlan(const std::string& commandLine, const std::string& module,
                          const std::string& plan, const std::string& workingDir = "");

// One operation of a sweep.
struct SweepOperation {
    const char* name;
    int steps;
    // False where the operation writes into a file in place: a failure there puts the old bytes
    // back, a crash can leave the file cut. Such an operation is not crashed at.
    bool crashSafe;
    void (*prepare)(const std::string& dir);
    // Runs the first `steps` steps in this process; false at the first that fails, with its
    // error code in *error.
    bool (*run)(const std::string& dir, int steps, long* error);
    // Whether error is what a failure must report. doneYetFailed: the failure left the end state,
    // which only the last step makes.
    bool (*rightError)(long error, bool doneYetFailed);
    // Null for an operation of this process. Otherwise the operation is a program of its own:
    // the command line that runs all its steps in dir, and the module whose calls are swept;
    // its error is its exit code, and run is not used.
    std::string (*command)(const std::string& dir) = nullptr;
    const char* module = nullptr;
    // For an operation whose next run finishes what a crash cut short: run after each crash,
    // after which the folder must hold exactly a complete state, with no temporary file left.
    void (*recover)(const std::string& dir) = nullptr;
    // What the next use of the folder's files does after a crash (opening the archive again, the
    // next run of the program), after which no file of ours may be left, in the folder or in the
    // system's temporary folder. Null: nothing runs, and the same holds right after the crash.
    void (*nextUse)(const std::string& dir) = nullptr;
};

// The GoogleTest checks of the two sweeps, and what they found.
void SweepEveryFailedCall(const SweepOperation& op);
void SweepACrashAtEveryCall(const SweepOperation& op);

// The main of a sweep program: "--operation NAME FOLDER" runs that operation of ops in FOLDER
// for a crash run and ends; anything else runs the tests.
int SweepMain(int argc, char** argv, const SweepOperation* ops, size_t count);

// A test name made of an operation's name ('-' becomes '_').
std::string SweepTestName(const SweepOperation& op);
