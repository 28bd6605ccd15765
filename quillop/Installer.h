// Installer: the payload installer of one Quillop run, without any window. It lives inside the
// handling of the start message and runs the installation in its order: the install log begun
// in the product folder, the members of the embedded archive (MemberInstaller.h), the registry
// entries (Registration.h), the log written, then the registrations that the members' install
// commands ask for. It carries what that needs: the folders and ids (InstallTarget.h), the install
// log and the test's stop point. What it has to show while it installs it reports to an
// InstallProgress.
#pragma once

#include "InstallLogWriter.h"
#include "InstallTarget.h"
#include "MemberInstaller.h"
#include "core/TestStop.h"

#include <string>
#include <vector>

class InstallProgress;

// The exit code of a silent installation in which an install command was not carried out (its
// program could not be held against change) or did not end in time.
constexpr int kCommandNotRunExitCode = 2;

class Installer {
public:
    Installer();
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // Copies the folders and ids in, each cut to 259 characters.
    void SetFolders(const char* productFolder, const char* receiverFolder);
    void SetIds(const char* receiverId, const char* displayName, const char* productId,
                const char* productFullName);
    // The product folder the user chose, cut to 259 characters.
    void SetProductFolder(const char* folder);

    // The installation without the dialog: the log, the members, then the registry. Nothing
    // more is done once the log cannot be started or a member failed; either way the failure
    // has been shown where it happened. The program's exit code: kCommandNotRunExitCode when an
    // install command was not carried out (the log lists it), else 0.
    int InstallSilently(InstallProgress& progress);

    // --- Embedded archive and members ---
    // Extracts every member of the archive that ends the program's own file to the destination
    // its tags select (see MemberTags.h), recording in the log what is new and reporting each
    // member to progress. True when every member was extracted; a failing member does not stop
    // the others.
    bool InstallMembers(InstallProgress& progress);

    // --- Install log ---
    // Sets the log path to folder\TrazzleInstall.inf and creates folder, recording what it
    // created. True when the folder exists afterwards; false, and nothing made, when the log's
    // path would be longer than 259 characters. A log started before is written out first.
    bool StartLog(const char* folder);
    // Writes the log started last and removes its journal.
    void FinishLog() { m_log.Finish(); }

    // --- Registry ---
    // The setup keys and both uninstall entries (logged), the "Dependents" entry; then the log
    // is written and the queued install commands are carried out in queue order: the
    // registrations of Zendrel and the downloader by the installer itself (see
    // RegisterInstalledProgram in Registration.h), every other program started from its held
    // file and waited for (see RunInstallCommands). A command not carried out is added to the
    // log and reported to progress.
    void RegisterProducts(InstallProgress& progress);

    // --- Read access ---
    const char* ProductFolder() const { return m_target.productFolder; }
    const char* ReceiverFolder() const { return m_target.receiverFolder; }
    const char* DisplayName() const { return m_target.displayName; }
    const char* LogPath() const { return m_logPath; }

private:
    // Carries out the queued install commands; those not carried out go to m_commandsNotRun.
    void RunInstallCommands();
    // Ends the process at once when the test's stop point is point (after member members).
    void StopHereForTest(StopPoint::Kind point, unsigned long members) const;

    InstallTarget m_target;
    char m_logPath[kInstallerTextCapacity];
    InstallLogWriter m_log;
    MemberInstaller m_members;
    StopPoint m_testStop;
    // The install commands not carried out, as shown, and why.
    struct CommandNotRun {
        std::string program;
        std::string argument;
        std::string reason;
    };
    std::vector<CommandNotRun> m_commandsNotRun;
};
