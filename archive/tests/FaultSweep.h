// What a fault sweep needs: the files of a folder as they are, the temporary files of ours that
// a crash may leave, and a program run with a fault plan for its file calls.
#pragma once

#include <map>
#include <string>
#include <vector>

// Every file below folder, by its path relative to folder, with its bytes.
using FolderState = std::map<std::string, std::vector<unsigned char>>;
FolderState ReadFolderState(const std::string& folder);

// True for the names our temporary files get ("<prefix><hex>.tmp", prefix "ozf").
bool IsOurTemporary(const std::string& relativePath);

// state without our temporary files.
FolderState WithoutTemporaries(const FolderState& state);

// A readable list of what differs between two states, for failure messages.
std::string Difference(const FolderState& got, const FolderState& want);

struct ChildRun {
    unsigned long exitCode = 0;
    bool fired = false;      // the planned fault was reached
    unsigned long calls = 0; // with the plan "count": the calls the module made
};

// Runs commandLine (its program's path first) with the fault plan "module plan" for the file
// calls of module, in the folder workingDir (empty: this one), and waits for it to end (at most
// 60 s). plan is "count", "fail N" or "crash N".
ChildRun RunWithFaultPlan(const std::string& commandLine, const std::string& module,
                          const std::string& plan, const std::string& workingDir = "");
