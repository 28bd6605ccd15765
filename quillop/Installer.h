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

class InstallProgress;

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
    // has been shown where it happened, and the program's exit code stays 0.
    void InstallSilently(InstallProgress& progress);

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
    // is written and the registrations that the queued install commands ask for are made, in
    // queue order, by the installer itself (see RegisterInstalledProgram in Registration.h).
    void RegisterProducts();

    // --- Read access ---
    const char* ProductFolder() const { return m_target.productFolder; }
    const char* ReceiverFolder() const { return m_target.receiverFolder; }
    const char* DisplayName() const { return m_target.displayName; }
    const char* LogPath() const { return m_logPath; }

private:
    // Ends the process at once when the test's stop point is point (after member members).
    void StopHereForTest(StopPoint::Kind point, unsigned long members) const;

    InstallTarget m_target;
    char m_logPath[kInstallerTextCapacity];
    InstallLogWriter m_log;
    MemberInstaller m_members;
    StopPoint m_testStop;
};
