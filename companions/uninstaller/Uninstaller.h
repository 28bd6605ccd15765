// The uninstaller's Win32 layer: where the product lives, reading its install log, and carrying
// out a removal plan step by step.
#pragma once

#include "CheckedEntry.h"
#include "InstallLog.h"
#include "InstallLogJournal.h"
#include "RemovalPlan.h"
#include "RemovalReport.h"
#include "RemovalRules.h"

#include <string>
#include <vector>

// The full, long form of a path with backslashes and no trailing backslash (except a root):
// what the scope checks compare. Short names are expanded as far as the path exists. Empty when
// the path is empty or too long.
std::string NormalisePath(const std::string& path);

// Reads the install log at path. False when it cannot be read, is empty or is larger than
// kMaxLogBytes: log is then not changed.
bool ReadInstallLog(const std::string& path, InstallLog* log);
// Reads the journal at path (see InstallLogJournal.h), with the same limits. False when there is
// none or it cannot be read: journal is then not changed.
bool ReadInstallLogJournalFile(const std::string& path, InstallLog* journal);
// Deletes the file at path through a handle checked as CheckedEntry checks it. Empty when it went
// (*deleted true) or nothing was there (*deleted false); else the reason it stays, as the final
// box lists it.
std::string DeleteCheckedFile(const std::string& path, bool* deleted);
// True when nothing is at path (neither file nor folder).
bool NothingAt(const std::string& path);

// What a run works on.
struct UninstallSetting {
    RemovalMode mode = RemovalMode::WholeProduct;
    std::string productFolder;  // normalised
    std::string receiverFolder; // normalised; empty when the receiver's setup key is missing
    std::string logPath;        // normalised
    std::string journalPath;    // the log's journal, normalised
    std::string ownFile;        // the running program's file, normalised
};

class Uninstaller {
public:
    // scope: the folders and keys the plan was checked against.
    Uninstaller(const UninstallSetting& setting, const InstallLog& log, const ProductScope& scope);

    // Runs the plan: the registrations that the logged commands name, the logged programs of
    // the product folder (started and waited for), the commands not run (listed), files,
    // values, keys, folders; in a whole run then the log and the folders that held it; last the
    // log entries of what went, when the log stays.
    RemovalOutcome Run(const RemovalPlan& plan);

    // The program's own file when the run moved it into the temporary folder (it was one of the
    // logged files): it is to be deleted once the process has ended. Empty otherwise.
    const std::string& MovedOwnFile() const { return m_movedOwnFile; }

private:
    // A logged uninstall command: what the program's "-unregister" would remove is removed here,
    // for the logged program's path, without starting it.
    void RemoveRegistrations(const PlannedStep& step);
    // A logged uninstall command of a program in the product folder: started from its file held
    // against change (see HeldProgram), by its full path, and waited for.
    void StartProgram(const PlannedStep& step);
    void RemoveFile(const PlannedStep& step);
    void RemoveValue(const PlannedStep& step);
    void RemoveKey(const PlannedStep& step);
    // True when the folder is gone (or could not be, which is reported); false for a folder left
    // because it is not empty.
    bool RemoveFolder(const PlannedStep& step);
    bool MoveOwnFileAway(CheckedEntry& entry);
    void FinishLog(const RemovalPlan& plan, const std::vector<PlannedStep>& keptFolders);
    void DeleteJournal();
    void Done(size_t entry) { m_done[entry] = true; }
    void Failed(const std::string& what, const std::string& reason);

    const UninstallSetting& m_setting;
    const InstallLog& m_log;
    const ProductScope& m_scope;
    std::vector<bool> m_done; // per log entry: handled, its entry may leave the log
    RemovalOutcome m_outcome;
    std::string m_movedOwnFile;
};
