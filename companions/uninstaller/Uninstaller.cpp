/*
 * Carries out a removal plan and then brings the install log into line with what is left. Run
 * hands the planned steps, kind by kind, to the method for that kind. A step that succeeds, or
 * finds its target already gone, is marked with Done, while Failed records a reason in the
 * outcome. FinishLog comes last because it reads both: the failures decide whether the log is
 * deleted or rewritten, the marks which entries leave it. The path and log functions ahead of the
 * class also serve the code that builds the plan.
 */
#include "Uninstaller.h"

#include "BoundedText.h"
#include "ChildProcess.h"
#include "MachineRegistrations.h"
#include "ProgramRegistrations.h"
#include "SelfRemoval.h"
#include "Win32Owners.h"

#include <windows.h>

#include <memory>
#include <new>
#include <set>

namespace {

// Codes without a wording of their own keep their number: 32, a sharing violation, gives "in use",
// while 87 gives "error 87".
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

// An uninstall command as the final box shows it.
std::string CommandShown(const PlannedStep& step) {
    return step.target + (step.arguments.empty() ? "" : " " + step.arguments);
}

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The long form of path, expanding short names of the levels that exist.
std::string LongForm(const std::string& full) {
    // GetLongPathName fails for a path that does not exist, so levels move from the end of head to
    // the front of tail until head can be expanded. With no folder New, "C:\PROGRA~1\New\a.txt"
    // fails twice, leaving head "C:\PROGRA~1" and tail "New\a.txt"; the result is "C:\Program
    // Files\New\a.txt".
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
            // Expanding can push a path over the limit that NormalisePath keeps; the unexpanded
            // form is then the answer.
            return result.size() < MAX_PATH ? result : full;
        }
        const size_t slash = head.rfind('\\');
        if (slash == std::string::npos || slash == 0)
            break;
        tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "\\" + tail;
        head.resize(slash);
        // A bare "C:" means the current folder of that drive, not its root, so the backslash is
        // put back.
        if (head.size() == 2 && head[1] == ':')
            head += '\\';
    }
    return full;
}

} // namespace

// Gives one spelling per path, so that paths can be compared as text: "C:\Games\Old\..\Addon\"
// becomes "C:\Games\Addon". Short names must be expanded too, because CheckedEntry::Open compares
// its argument with the handle's final path and would answer ThroughLink for a short form. The
// result is empty when path is empty, has MAX_PATH characters or more, or cannot be resolved, so
// callers have to allow for an empty path.
std::string NormalisePath(const std::string& path) {
    if (path.empty() || path.size() >= MAX_PATH)
        return std::string();
    char full[MAX_PATH];
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &filePart);
    // When the buffer is too small the call returns the size it needs, not 0, so both cases are
    // tested.
    if (length == 0 || length >= sizeof full)
        return std::string();
    std::string result = LongForm(std::string(full, length));
    // Stops at three characters to keep the backslash of a root such as "C:\".
    while (result.size() > 3 && result.back() == '\\')
        result.pop_back();
    return result;
}

namespace {

// The bytes of the file at path, when it can be read whole and holds 1 to kMaxLogBytes bytes.
bool ReadLogBytes(const std::string& path, std::unique_ptr<char[]>* bytes, DWORD* length) {
    // Sharing for reading only makes the open fail while another process has the file open for
    // writing, and keeps writers out during the read.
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
    // A short read counts as a failure, so a log cut off in the middle is not parsed as if it were
    // whole.
    if (!ReadFile(file.Get(), data.get(), size, &read, nullptr) || read != size)
        return false;
    *bytes = std::move(data);
    *length = read;
    return true;
}

} // namespace

// On failure *log stays as it was. Uninstall relies on this: when only a journal exists, it goes
// on with its still empty log and merges the journal into it.
bool ReadInstallLog(const std::string& path, InstallLog* log) {
    std::unique_ptr<char[]> data;
    DWORD size = 0;
    if (!ReadLogBytes(path, &data, &size))
        return false;
    *log = ParseInstallLog(data.get(), size);
    return true;
}

bool ReadInstallLogJournalFile(const std::string& path, InstallLog* journal) {
    std::unique_ptr<char[]> data;
    DWORD size = 0;
    if (!ReadLogBytes(path, &data, &size))
        return false;
    *journal = ParseInstallLogJournal(data.get(), size);
    return true;
}

// An empty result means that nothing stands in the way: the file was marked for deletion, or there
// was none. Only *deleted tells the two apart, which FinishLog needs for its count. Unlike
// RemoveFile, this does not clear a read-only attribute first.
std::string DeleteCheckedFile(const std::string& path, bool* deleted) {
    *deleted = false;
    CheckedEntry entry;
    switch (entry.Open(path, false)) {
    case EntryOpened::Opened:
        if (!entry.Delete())
            return ErrorReason(entry.Error());
        *deleted = true;
        return std::string();
    case EntryOpened::Gone:
        return std::string();
    case EntryOpened::ThroughLink:
        return "reached through a link; left alone";
    case EntryOpened::WrongKind:
        return "a folder, not a file";
    case EntryOpened::Failed:
        break;
    }
    return ErrorReason(entry.Error());
}

// Only the two "not found" errors count. A log that exists but cannot be reached, for instance
// with access denied, must not pass for a missing one, or Uninstall would work from the journal
// alone.
bool NothingAt(const std::string& path) {
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && IsGone(GetLastError());
}

// m_done holds one flag for each log entry, at the same index; a step's entry number is that
// index.
Uninstaller::Uninstaller(const UninstallSetting& setting, const InstallLog& log,
                         const ProductScope& scope)
    : m_setting(setting), m_log(log), m_scope(scope), m_done(log.entries.size(), false) {}

// Has an effect beyond the message: one failure recorded before FinishLog is enough to keep the
// log from being deleted.
void Uninstaller::Failed(const std::string& what, const std::string& reason) {
    m_outcome.failed.push_back(what + " (" + reason + ")");
}

// The order matters. Registrations and programs come first, while the program files still exist to
// be started and to have their short names expanded. Files go before folders and values before
// keys, since a folder or key is removed only when empty. Outcome and marks add up in the object,
// so it serves for one run.
RemovalOutcome Uninstaller::Run(const RemovalPlan& plan) {
    for (const RefusedEntry& refused : plan.refused)
        m_outcome.refused.push_back(refused.what);
    for (const PlannedStep& step : plan.commands)
        RemoveRegistrations(step);
    for (const PlannedStep& step : plan.programs)
        StartProgram(step);
    // What lies in the game's folder may have been put there by a player since the
    // installation: it is not started, whatever the log says.
    for (const PlannedStep& step : plan.notRun)
        m_outcome.notRun.push_back(CommandShown(step) +
                                   " (in the game's folder, which players may be able to "
                                   "change; not started)");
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
    // These entries need no action here, but must be marked before FinishLog reads the marks, or
    // they would stay in a log that is kept.
    for (size_t entry : plan.bookkeeping)
        Done(entry);
    FinishLog(plan, kept);
    return m_outcome;
}

// A program that cannot be held or does not finish goes into notRun, not failed, so by itself it
// does not keep the log. Its entry stays unmarked and remains in a log that is kept for another
// reason.
void Uninstaller::StartProgram(const PlannedStep& step) {
    HeldProgram held;
    const DWORD error = held.Hold(step.target.c_str());
    if (error != ERROR_SUCCESS) {
        m_outcome.notRun.push_back(CommandShown(step) + " (" + HoldErrorReason(error) + ")");
        return;
    }
    DWORD detail = 0;
    const HeldRun run = held.RunAndWait(step.arguments.c_str(), kHeldProgramWaitMs, &detail);
    if (run != HeldRun::Finished) {
        m_outcome.notRun.push_back(CommandShown(step) + " (" + HeldRunReason(run) + ")");
        return;
    }
    Done(step.entry);
}

// The recorded uninstall command is not run. Its program path only selects which set of
// registrations is removed from within this process; a path that belongs to neither set is a
// failure.
void Uninstaller::RemoveRegistrations(const PlannedStep& step) {
    const std::string shown = CommandShown(step);
    const std::string& program = step.target;
    // A registration names the program as it was started or installed: the same file, whatever
    // the letter case or the short or long form of its path.
    const ProgramMatch isProgram = [&program](const char* registered) {
        // The plain comparison settles the usual case. The second one catches a short form such as
        // "C:\PROGRA~1\...", which NormalisePath can expand only for levels that still exist.
        return EqualsNoCase(registered, program.c_str()) ||
               EqualsNoCase(NormalisePath(registered).c_str(), program.c_str());
    };
    long status = ERROR_SUCCESS;
    switch (RegistrationOfProgram(program.c_str())) {
    case ProgramRegistration::ReceiverDataTypes:
        status = RemoveReceiverRegistrations(isProgram);
        break;
    case ProgramRegistration::DownloaderProtocol:
        status = RemoveProtocolRegistration(isProgram);
        break;
    case ProgramRegistration::None:
        Failed(shown, "not a program of the product; not run");
        return;
    }
    if (status != ERROR_SUCCESS) {
        Failed(shown, "its registrations could not be removed, " +
                          ErrorReason(static_cast<DWORD>(status)));
        return;
    }
    ++m_outcome.registrationsRemoved;
    Done(step.entry);
}

void Uninstaller::RemoveFile(const PlannedStep& step) {
    const char* path = step.target.c_str();
    // Returns without a mark or a count; FinishLog sees to both if it deletes the log.
    if (EqualsNoCase(path, m_setting.logPath.c_str()))
        return; // the log goes last
    CheckedEntry entry;
    switch (entry.Open(step.target, false)) {
    case EntryOpened::Opened:
        break;
    case EntryOpened::Gone:
        Done(step.entry);
        return;
    case EntryOpened::ThroughLink:
        Failed(step.target, "reached through a link; left alone");
        return;
    case EntryOpened::WrongKind:
        Failed(step.target, "a folder, not a file");
        return;
    case EntryOpened::Failed:
        Failed(step.target, ErrorReason(entry.Error()));
        return;
    }
    // Windows does not delete the file of a running program but lets it be renamed, so this file
    // is moved to the temporary folder. The entry counts as done once the move succeeds; Uninstall
    // starts the clean-up copy for the moved file after the final message.
    if (EqualsNoCase(path, m_setting.ownFile.c_str())) {
        if (MoveOwnFileAway(entry)) {
            ++m_outcome.filesRemoved;
            Done(step.entry);
        } else {
            Failed(step.target, "in use; it goes when Windows restarts");
        }
        return;
    }
    const DWORD attributes = entry.Attributes();
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Windows refuses to delete a read-only file, so the attribute has to go first.
    if (readOnly && !entry.SetAttributes(attributes & ~FILE_ATTRIBUTE_READONLY)) {
        Failed(step.target, ErrorReason(entry.Error()));
        return;
    }
    if (entry.Delete()) {
        ++m_outcome.filesRemoved;
        Done(step.entry);
        return;
    }
    // The code is saved first because restoring the attributes can fail too and would then
    // overwrite the error of the delete. The restore leaves a file that could not be deleted as it
    // was found.
    const DWORD error = entry.Error();
    if (readOnly)
        entry.SetAttributes(attributes);
    Failed(step.target, ErrorReason(error));
}

bool Uninstaller::MoveOwnFileAway(CheckedEntry& entry) {
    if (!m_movedOwnFile.empty())
        return true;
    m_movedOwnFile = MoveRunningFileToTemp(m_setting.ownFile, entry);
    return !m_movedOwnFile.empty();
}

// A missing key or value counts as done, since the goal is reached, but only a value deleted here
// adds to valuesRemoved.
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

// Only an empty key is deleted, so the plan has to list a subkey before its parent: a parent met
// first still has a subkey and stays.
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
    // RegDeleteKey refuses a key with subkeys but takes values along with the key, so a key with 0
    // subkeys and 1 foreign value would be lost without this test. Staying is no failure and does
    // not keep the log.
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

// False means that the folder may be tried again: Run collects it and FinishLog makes a second
// attempt once the log is gone. True means settled, which includes folders that were left in place
// and reported.
bool Uninstaller::RemoveFolder(const PlannedStep& step) {
    CheckedEntry entry;
    switch (entry.Open(step.target, true)) {
    case EntryOpened::Opened:
        break;
    case EntryOpened::Gone:
        Done(step.entry);
        return true;
    case EntryOpened::ThroughLink:
        Failed(step.target, "reached through a link; left alone");
        return true; // reported: not one of the folders kept for what they hold
    case EntryOpened::WrongKind:
        Failed(step.target, "a file, not a folder");
        return true;
    case EntryOpened::Failed:
        Failed(step.target, ErrorReason(entry.Error()));
        return true;
    }
    if (entry.Delete()) {
        entry.Close(); // the folder goes now
        ++m_outcome.foldersRemoved;
        Done(step.entry);
        return true;
    }
    // A folder that still holds something is expected, for example the one with the log, so it is
    // not a failure.
    if (entry.Error() != ERROR_DIR_NOT_EMPTY)
        Failed(step.target, ErrorReason(entry.Error()));
    return false;
}

void Uninstaller::FinishLog(const RemovalPlan& plan, const std::vector<PlannedStep>& keptFolders) {
    // Entries dropped in reading were not worked on, so the log that names them is not deleted,
    // even when everything else succeeded. Removing only the receiver keeps the log as well.
    const bool wholeGoes = m_setting.mode == RemovalMode::WholeProduct &&
                           m_outcome.failed.empty() && m_log.droppedEntries == 0;
    if (wholeGoes) {
        bool deleted = false;
        const std::string reason = DeleteCheckedFile(m_setting.logPath, &deleted);
        if (reason.empty()) {
            if (deleted)
                ++m_outcome.filesRemoved;
            for (const PlannedStep& step : plan.files)
                if (EqualsNoCase(step.target.c_str(), m_setting.logPath.c_str()))
                    Done(step.entry);
            // The journal lies beside the log, so it has to go before the folders are tried again,
            // or theirs would still not be empty.
            DeleteJournal();
            // The folders that held the log (or the program) may be empty now.
            for (const PlannedStep& step : keptFolders)
                if (!RemoveFolder(step))
                    m_outcome.kept.push_back(step.target);
            return;
        }
        // A log that cannot be deleted is rewritten below, like one that was meant to stay.
        Failed(m_setting.logPath, reason);
    }
    for (const PlannedStep& step : keptFolders)
        m_outcome.kept.push_back(step.target);
    // The log stays: what went leaves it, so that a later run works on the rest; what only the
    // journal names and is still there goes into it, and the journal goes.
    std::set<std::string> touchedSections;
    const char* log = m_setting.logPath.c_str();
    for (size_t i = 0; i < m_log.entries.size(); ++i) {
        const LogEntry& entry = m_log.entries[i];
        // A journal entry that is done has no line in the log to remove, so it is passed over and
        // does not make its section a touched one.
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
    // A null key name removes a whole section with its heading. If 2 of a section's 3 entries are
    // done, only their lines go; if all 3 are, the section goes. Entries from the journal count
    // here too, so one just written into the section keeps it.
    for (const std::string& section : touchedSections) {
        bool left = false;
        for (size_t i = 0; i < m_log.entries.size() && !left; ++i)
            left = !m_done[i] && m_log.entries[i].section == section;
        if (!left)
            WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, log);
    }
    // Flush the system's cache of the file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, log);
    // Comes after the writes and the flush: until then only the journal names the entries taken
    // over from it.
    DeleteJournal();
}

// A missing journal is no failure. One that cannot be deleted is still reported, but too late to
// change what FinishLog decided about the log.
void Uninstaller::DeleteJournal() {
    if (m_setting.journalPath.empty())
        return;
    bool deleted = false;
    const std::string reason = DeleteCheckedFile(m_setting.journalPath, &deleted);
    if (!reason.empty())
        Failed(m_setting.journalPath, reason);
}
