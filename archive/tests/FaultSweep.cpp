#include "FaultSweep.h"

#include "TestFiles.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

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
    if (name.size() < 8 || name.substr(name.size() - 4) != ".tmp")
        return false;
    std::string prefix = name.substr(0, 3);
    for (char& c : prefix)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return prefix == "ozf" || prefix == "orv";
}

FolderState WithoutTemporaries(const FolderState& state) {
    FolderState kept;
    for (const auto& [name, bytes] : state) {
        if (!IsOurTemporary(name))
            kept[name] = bytes;
    }
    return kept;
}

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
    if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "flt", 0, log) == 0) {
        run.exitCode = 0xFFFFFFFF;
        return run;
    }
    std::string setting = module + " " + plan;
    SetEnvironmentVariableA("TRAZZLE_FILE_FAULTS", setting.c_str());
    SetEnvironmentVariableA("TRAZZLE_FILE_FAULT_LOG", log);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string line = commandLine;
    BOOL started =
        CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                       workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &process);
    SetEnvironmentVariableA("TRAZZLE_FILE_FAULTS", nullptr);
    SetEnvironmentVariableA("TRAZZLE_FILE_FAULT_LOG", nullptr);
    if (!started) {
        DeleteFileA(log);
        run.exitCode = 0xFFFFFFFF;
        return run;
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 0xFFFFFFFE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::vector<unsigned char> bytes = ReadBytes(log);
    std::string text(bytes.begin(), bytes.end());
    DeleteFileA(log);
    run.fired = text.rfind("fired", 0) == 0;
    if (!run.fired)
        run.calls = std::strtoul(text.c_str(), nullptr, 10);
    return run;
}
