// Installer: the payload installer of one Quillop run, without any window. It lives inside the
// handling of the start message and carries what the installation needs: the two folders, the
// ids of the build, the embedded archive, the install log's path and the queued install
// commands. What it has to show while it installs it reports to an InstallProgress.
#pragma once

#include "FileSystem.h"
#include "InstallLogWriter.h"
#include "OrvZipFile.h"
#include "core/MemberTags.h"
#include "core/TestStop.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

// Paths and ids hold at most 259 characters.
constexpr size_t kInstallerTextCapacity = 260;
// How many install commands one installation queues at most; later ones are dropped.
constexpr unsigned long kMaxInstallCommands = 20;

// Whoever shows the installation: the setup dialog, or the silent run.
class InstallProgress {
public:
    // Member storedName (as stored, tags included) is about to be installed.
    virtual void MemberStarting(const char* storedName) = 0;
    // A member is done (installed, kept or failed); the installer's byte counters count it.
    virtual void MemberDone() = 0;
    // The newer member could not be copied over the existing file destination.
    virtual void CopyFailed(const char* destination) = 0;

protected:
    ~InstallProgress() = default;
};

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
    // True when the archive object is open on the archive that ends the file at path.
    bool OpenOwnArchive(const char* path);
    void CloseArchive();
    // Extracts every member to the destination its tags select (see MemberTags.h), recording
    // in the log what is new and reporting each member to progress. True when every member was
    // extracted; a failing member does not stop the others.
    bool InstallMembers(InstallProgress& progress);
    // Appends the install command of program with argument; dropped when kMaxInstallCommands
    // are queued.
    void QueueInstallCommand(const char* program, const char* argument);

    // --- Install log ---
    // Sets the log path to folder\TrazzleInstall.inf and creates folder, recording what it
    // created. True when the folder exists afterwards; false, and nothing made, when the log's
    // path would be longer than 259 characters. A log started before is written out first.
    bool StartLog(const char* folder);
    // Writes the log started last and removes its journal.
    void FinishLog() { m_log.Finish(); }
    // Ends the process at once when the test's stop point is point (after member members).
    void StopHereForTest(StopPoint::Kind point, unsigned long members) const;

    // --- Registry ---
    // The setup keys and both uninstall entries (logged), the "Dependents" entry; then the log
    // is written and the registrations that the queued install commands ask for are made, in
    // queue order, by the installer itself (see RegisterProducts in Registration.cpp).
    void RegisterProducts();

    // --- Read access ---
    const char* ProductFolder() const { return m_productFolder; }
    const char* ReceiverFolder() const { return m_receiverFolder; }
    const char* DisplayName() const { return m_displayName; }
    const char* LogPath() const { return m_logPath; }
    // The progress counters of the last InstallMembers; they stay after it.
    unsigned long BytesDone() const { return m_bytesDone; }
    unsigned long BytesTotal() const { return m_bytesTotal; }

private:
    // One member: tags resolved, folders created, extracted or version-checked, logged.
    // knownFolder (capacity knownFolderCap) holds the folder that the member before found or
    // made, empty for none; it is updated for the next member.
    bool InstallMember(unsigned long index, InstallProgress& progress, char* knownFolder,
                       size_t knownFolderCap);
    // True when destination may hold a file already: it lies in a folder that this
    // installation did not make, or an earlier member went to the same place.
    bool MayExist(const char* folder, const char* destination) const;
    // An existing destination: the member goes to a "WI" temporary file first and replaces
    // the destination only when that is not newer.
    bool ReplaceExisting(const char* name, const char* destination, InstallProgress& progress);

    unsigned long m_bytesDone;
    unsigned long m_bytesTotal;
    char m_productFolder[kInstallerTextCapacity];
    char m_receiverFolder[kInstallerTextCapacity];
    char m_receiverId[kInstallerTextCapacity];
    char m_displayName[kInstallerTextCapacity];
    char m_productId[kInstallerTextCapacity];
    char m_productFullName[kInstallerTextCapacity];
    OrvZipFile m_archive;
    char m_logPath[kInstallerTextCapacity];
    InstallLogWriter m_log;
    // Lower case: the folders this installation made, and the destinations of its members.
    std::unordered_set<std::string> m_madeFolders;
    std::unordered_set<std::string> m_destinations;
    StopPoint m_testStop;
    struct InstallCommand {
        char program[kInstallerTextCapacity];
        char argument[kInstallerTextCapacity];
    };
    unsigned long m_installCommandCount;
    InstallCommand m_installCommands[kMaxInstallCommands];
};
