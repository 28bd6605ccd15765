#include "Uninstaller.h"

#include "BoundedText.h"
#include "SelfRemoval.h"
#include "Win32Owners.h"

#include <windows.h>

#include <memory>
#include <new>
#include <set>

namespace {

std::string ErrorReason(DWORD error) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "in use";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_DIR_NOT_EMPTY:
        return "not empty";
    default:
        return "error " + std::to_string(error);
    }
}

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The long form of path, expanding short names of the levels that exist.
std::string LongForm(const std::string& full) {
    std::string head = full;
    std::string tail;
    while (!head.empty()) {
        char expanded[MAX_PATH];
        const DWORD length = GetLongPathNameA(head.c_str(), expanded, sizeof expanded);
        if (length > 0 && length < sizeof expanded) {
            std::string result(expanded, length);
            if (!tail.empty() && result.back() != '\\')
                result += '\\';
            result += tail;
            return result.size() < MAX_PATH ? result : full;
        }
        const size_t slash = head.rfind('\\');
        if (slash == std::string::npos || slash == 0)
            break;
        tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "\\" + tail;
        head.resize(slash);
        if (head.size() == 2 && head[1] == ':')
            head += '\\';
    }
    return full;
}

} // namespace

std::string NormalisePath(const std::string& path) {
    if (path.empty() || path.size() >= MAX_PATH)
        return std::string();
    char full[MAX_PATH];
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &filePart);
    if (length == 0 || length >= sizeof full)
        return std::string();
    std::string result = LongForm(std::string(full, length));
    while (result.size() > 3 && result.back() == '\\')
        result.pop_back();
    return result;
}

namespace {

// The bytes of the file at path, when it can be read whole and holds 1 to kMaxLogBytes bytes.
bool ReadLogBytes(const std::string& path, std::unique_ptr<char[]>* bytes, DWORD* length) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file.Get(), &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size == 0 || size > kMaxLogBytes)
        return false;
    std::unique_ptr<char[]> data(new (std::nothrow) char[size]);
    if (!data)
        return false;
    DWORD read = 0;
    if (!ReadFile(file.Get(), data.get(), size, &read, nullptr) || read != size)
        return false;
    *bytes = std::move(data);
    *length = read;
    return true;
}

} // namespace

bool ReadInstallLog(const std::string& path, InstallLog* log) {
    std::unique_ptr<char[]> data;
    DWORD size = 0;
    if (!ReadLogBytes(path, &data, &size))
        return false;
    *log = ParseInstallLog(data.get(), size);
    return true;
}

bool ReadInstallJournal(const std::string& path, InstallLog* journal) {
    std::unique_ptr<char[]> data;
    DWORD size = 0;
    if (!ReadLogBytes(path, &data, &size))
        return false;
    *journal = ParseInstallJournal(data.get(), size);
    return true;
}

bool NothingAt(const std::string& path) {
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && IsGone(GetLastError());
}

Uninstaller::Uninstaller(const UninstallSetting& setting, const InstallLog& log,
                         const ProductScope& scope)
    : m_setting(setting), m_log(log), m_scope(scope), m_done(log.entries.size(), false) {}

bool Uninstaller::ThroughLink(const std::string& path) const {
    for (const std::string& level : LevelsBelowFolder(m_scope, path)) {
        const DWORD attributes = GetFileAttributesA(level.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
    }
    return false;
}

void Uninstaller::Failed(const std::string& what, const std::string& reason) {
    m_outcome.failed.push_back(what + " (" + reason + ")");
}

RemovalOutcome Uninstaller::Run(const RemovalPlan& plan) {
    for (const RefusedEntry& refused : plan.refused)
        m_outcome.refused.push_back(refused.what);
    for (const PlannedStep& step : plan.commands)
        RunCommand(step);
    for (const PlannedStep& step : plan.files)
        RemoveFile(step);
    for (const PlannedStep& step : plan.values)
        RemoveValue(step);
    for (const PlannedStep& step : plan.keys)
        RemoveKey(step);
    std::vector<PlannedStep> kept;
    for (const PlannedStep& step : plan.folders)
        if (!RemoveFolder(step))
            kept.push_back(step);
    for (size_t entry : plan.bookkeeping)
        Done(entry);
    FinishLog(plan, kept);
    return m_outcome;
}

void Uninstaller::RunCommand(const PlannedStep& step) {
    if (GetFileAttributesA(step.target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Done(step.entry); // the program is gone already: nothing to undo
        return;
    }
    const std::string shown = step.target + (step.arguments.empty() ? "" : " " + step.arguments);
    const DWORD programAttributes = GetFileAttributesA(step.target.c_str());
    if (ThroughLink(step.target) || (programAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        Failed(shown, "reached through a link; not run");
        return;
    }
    std::string commandLine = "\"" + step.target + "\"";
    if (!step.arguments.empty())
        commandLine += " " + step.arguments;
    std::unique_ptr<char[]> line(new (std::nothrow) char[commandLine.size() + 1]);
    if (!line) {
        Failed(shown, "out of memory");
        return;
    }
    CopyText(line.get(), commandLine.size() + 1, commandLine.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    // The program is named on its own, so that the command line cannot select another one.
    if (!CreateProcessA(step.target.c_str(), line.get(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        Failed(shown, "cannot be started, " + ErrorReason(GetLastError()));
        return;
    }
    StartedProcess child(process);
    if (WaitForSingleObject(child.process.Get(), kCommandTimeoutMs) != WAIT_OBJECT_0) {
        Failed(shown, "did not finish within " + std::to_string(kCommandTimeoutMs / 1000) +
                          " seconds");
        return;
    }
    DWORD exitCode = 0;
    if (GetExitCodeProcess(child.process.Get(), &exitCode) && exitCode != 0) {
        Failed(shown, "ended with exit code " + std::to_string(static_cast<long>(exitCode)));
        return;
    }
    ++m_outcome.commandsRun;
    Done(step.entry);
}

void Uninstaller::RemoveFile(const PlannedStep& step) {
    const char* path = step.target.c_str();
    if (EqualsNoCase(path, m_setting.logPath.c_str()))
        return; // the log goes last
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (IsGone(error))
            Done(step.entry);
        else
            Failed(step.target, ErrorReason(error));
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        Failed(step.target, "a folder, not a file");
        return;
    }
    if (ThroughLink(step.target)) {
        Failed(step.target, "reached through a link; left alone");
        return;
    }
    if (EqualsNoCase(path, m_setting.ownFile.c_str())) {
        if (MoveOwnFileAway()) {
            ++m_outcome.filesRemoved;
            Done(step.entry);
        } else {
            Failed(step.target, "in use; it goes when Windows restarts");
        }
        return;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (DeleteFileA(path) || IsGone(GetLastError())) {
        ++m_outcome.filesRemoved;
        Done(step.entry);
        return;
    }
    const DWORD error = GetLastError();
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(path, attributes);
    Failed(step.target, ErrorReason(error));
}

bool Uninstaller::MoveOwnFileAway() {
    if (!m_movedOwnFile.empty())
        return true;
    m_movedOwnFile = MoveRunningFileToTemp(m_setting.ownFile);
    return !m_movedOwnFile.empty();
}

void Uninstaller::RemoveValue(const PlannedStep& step) {
    std::string key, name;
    SplitValueItem(step.target, &key, &name);
    const std::string shown = "HKEY_LOCAL_MACHINE\\" + step.target;
    RegistryKey handle;
    LONG opened = ERROR_SUCCESS;
    handle.Open(HKEY_LOCAL_MACHINE, key.c_str(), KEY_SET_VALUE, &opened);
    if (opened == ERROR_FILE_NOT_FOUND) {
        Done(step.entry); // no key, no value
        return;
    }
    if (opened != ERROR_SUCCESS) {
        Failed(shown, ErrorReason(static_cast<DWORD>(opened)));
        return;
    }
    const LONG result = RegDeleteValueA(handle.Get(), name.c_str());
    handle.Close();
    if (result == ERROR_SUCCESS) {
        ++m_outcome.valuesRemoved;
        Done(step.entry);
    } else if (result == ERROR_FILE_NOT_FOUND) {
        Done(step.entry);
    } else {
        Failed(shown, ErrorReason(static_cast<DWORD>(result)));
    }
}

void Uninstaller::RemoveKey(const PlannedStep& step) {
    const std::string shown = "HKEY_LOCAL_MACHINE\\" + step.target;
    DWORD subKeys = 0, values = 0;
    RegistryKey handle;
    LONG opened = ERROR_SUCCESS;
    handle.Open(HKEY_LOCAL_MACHINE, step.target.c_str(), KEY_READ, &opened);
    if (opened == ERROR_FILE_NOT_FOUND) {
        Done(step.entry);
        return;
    }
    if (opened != ERROR_SUCCESS) {
        Failed(shown, ErrorReason(static_cast<DWORD>(opened)));
        return;
    }
    const LONG queried =
        RegQueryInfoKeyA(handle.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                         &values, nullptr, nullptr, nullptr, nullptr);
    handle.Close(); // the key is deleted below through its parent
    if (queried != ERROR_SUCCESS) {
        Failed(shown, ErrorReason(static_cast<DWORD>(queried)));
        return;
    }
    if (subKeys != 0 || values != 0)
        return; // holds what was not installed (another product's key): it stays, and its
                // entry stays in a log that stays
    const LONG result = RegDeleteKeyA(HKEY_LOCAL_MACHINE, step.target.c_str());
    if (result == ERROR_SUCCESS) {
        ++m_outcome.keysRemoved;
        Done(step.entry);
    } else if (result == ERROR_FILE_NOT_FOUND) {
        Done(step.entry);
    } else {
        Failed(shown, ErrorReason(static_cast<DWORD>(result)));
    }
}

bool Uninstaller::RemoveFolder(const PlannedStep& step) {
    if (ThroughLink(step.target)) {
        Failed(step.target, "reached through a link; left alone");
        return true; // reported: not one of the folders kept for what they hold
    }
    if (RemoveDirectoryA(step.target.c_str())) {
        ++m_outcome.foldersRemoved;
        Done(step.entry);
        return true;
    }
    const DWORD error = GetLastError();
    if (IsGone(error)) {
        Done(step.entry);
        return true;
    }
    if (error != ERROR_DIR_NOT_EMPTY)
        Failed(step.target, ErrorReason(error));
    return false;
}

void Uninstaller::FinishLog(const RemovalPlan& plan, const std::vector<PlannedStep>& keptFolders) {
    const bool wholeGoes = m_setting.mode == RemovalMode::WholeProduct &&
                           m_outcome.failed.empty() && m_log.droppedEntries == 0;
    if (wholeGoes) {
        const bool deleted = DeleteFileA(m_setting.logPath.c_str()) != FALSE;
        if (deleted || IsGone(GetLastError())) {
            if (deleted)
                ++m_outcome.filesRemoved;
            for (const PlannedStep& step : plan.files)
                if (EqualsNoCase(step.target.c_str(), m_setting.logPath.c_str()))
                    Done(step.entry);
            DeleteJournal();
            // The folders that held the log (or the program) may be empty now.
            for (const PlannedStep& step : keptFolders)
                if (!RemoveFolder(step))
                    m_outcome.kept.push_back(step.target);
            return;
        }
        Failed(m_setting.logPath, ErrorReason(GetLastError()));
    }
    for (const PlannedStep& step : keptFolders)
        m_outcome.kept.push_back(step.target);
    // The log stays: what went leaves it, so that a later run works on the rest; what only the
    // journal names and is still there goes into it, and the journal goes.
    std::set<std::string> touchedSections;
    const char* log = m_setting.logPath.c_str();
    for (size_t i = 0; i < m_log.entries.size(); ++i) {
        const LogEntry& entry = m_log.entries[i];
        if (entry.fromJournal) {
            if (!m_done[i])
                WritePrivateProfileStringA(entry.section.c_str(), entry.key.c_str(),
                                           entry.value.c_str(), log);
            continue;
        }
        if (!m_done[i])
            continue;
        WritePrivateProfileStringA(entry.section.c_str(), entry.key.c_str(), nullptr, log);
        touchedSections.insert(entry.section);
    }
    for (const std::string& section : touchedSections) {
        bool left = false;
        for (size_t i = 0; i < m_log.entries.size() && !left; ++i)
            left = !m_done[i] && m_log.entries[i].section == section;
        if (!left)
            WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, log);
    }
    // Flush the system's cache of the file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, log);
    DeleteJournal();
}

void Uninstaller::DeleteJournal() {
    if (!m_setting.journalPath.empty() && !DeleteFileA(m_setting.journalPath.c_str()) &&
        !IsGone(GetLastError()))
        Failed(m_setting.journalPath, ErrorReason(GetLastError()));
}
