// The member installing: the archive that ends the program's own file, and each of its members
// installed to the destination its tags select (see MemberTags.h). The folders it makes and the
// new files go into the install log; an existing file is replaced only by a member that is not
// older; the install commands of the members are queued for the registration.
#pragma once

#include "ChildProcess.h"
#include "InstallTarget.h"
#include "OrvZipFile.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

class InstallLogWriter;
class InstallProgress;

// How many install commands one installation queues at most; later ones are dropped.
constexpr unsigned long kMaxInstallCommands = 20;

// The program and the argument of one install command, and for a program that the installer
// starts, its file held from right after it was installed until it has run.
struct InstallCommand {
    char program[kInstallerTextCapacity];
    char argument[kInstallerTextCapacity];
    unsigned long member = 0; // the index of the member that asked for it
    // False for the programs whose registrations the installer writes itself (see
    // RegisterInstalledProgram in Registration.h): those are never started.
    bool started = false;
    HeldProgram held;
    // Why a program to be started is not held (and will not be started); null when it is held.
    const char* notHeld = nullptr;
};

// How many new files' entries go to the journal in one write at most.
constexpr size_t kAnnouncedAtOnce = 64;
// The largest program file that is held and compared with its member; a larger one is not
// started.
constexpr size_t kMaxHeldProgramBytes = 64u * 1024 * 1024;

class MemberInstaller {
public:
    // target: the folders and ids, read as each member is installed; log: where what the members
    // make is recorded. Both outlive the member installer.
    MemberInstaller(const InstallTarget& target, InstallLogWriter& log);
    MemberInstaller(const MemberInstaller&) = delete;
    MemberInstaller& operator=(const MemberInstaller&) = delete;

    // True when the archive object is open on the archive that ends the file at path.
    bool OpenOwnArchive(const char* path);
    void CloseArchive();
    // The members of the open archive, and the size of member index.
    unsigned long MemberCount() { return m_archive.GetNumFiles(); }
    unsigned long MemberSize(unsigned long index) { return m_archive.GetFileSize(index); }

    // Member index: tags resolved, folders created, extracted or version-checked, logged, its
    // install command queued, each step reported to progress. False when it failed.
    bool InstallMember(unsigned long index, InstallProgress& progress);

    // Folders that this installation made before its members (those of the log's folder): a
    // destination in one of them holds no file yet.
    void AddMadeFolders(const std::vector<std::string>& made);

    // When member index queued an install command whose program the installer starts: holds
    // the installed file (see HeldProgram) and checks that it holds the member's own bytes, so
    // that nothing put there between the extraction and the hold is started. A file that cannot
    // be held so, or differs (an existing newer file that was kept, or one replaced meanwhile),
    // is not held and its command says why. Called right after InstallMember(index).
    void HoldInstalledProgram(unsigned long index);

    // The install commands queued, in queue order.
    unsigned long InstallCommandCount() const { return m_installCommandCount; }
    const InstallCommand& InstallCommandAt(unsigned long index) const {
        return m_installCommands[index];
    }
    InstallCommand& InstallCommandAt(unsigned long index) { return m_installCommands[index]; }

private:
    // Appends the install command of program with argument, asked for by member; dropped when
    // kMaxInstallCommands are queued.
    void QueueInstallCommand(unsigned long member, const char* program, const char* argument);
    // True when the file at path holds exactly the bytes of member name.
    bool HoldsMemberBytes(HANDLE file, const char* name);
    // True when destination may hold a file already: it lies in a folder that this
    // installation did not make, or an earlier member went to the same place.
    bool MayExist(const char* folder, const char* destination) const;
    // Announces the new file destination of member index, in folder (made by this
    // installation), and those of the members right after it that go as surely new files into
    // the same folder and section, at most kAnnouncedAtOnce in one journal write; the later
    // ones are remembered as announced.
    void AnnounceNewFiles(unsigned long index, const char* folder, const char* prefix,
                          const char* section, const char* destination);
    // An existing destination: the member goes to a "WI" temporary file first and replaces
    // the destination only when that is not newer.
    bool ReplaceExisting(const char* name, const char* destination, InstallProgress& progress);

    const InstallTarget& m_target;
    InstallLogWriter& m_log;
    OrvZipFile m_archive;
    // The folder that the member before found or made, empty for none.
    char m_knownFolder[kInstallerTextCapacity] = {};
    // Lower case: the folders this installation made, and the destinations of its members.
    std::unordered_set<std::string> m_madeFolders;
    std::unordered_set<std::string> m_destinations;
    // Lower case: destinations of later members whose entries are in the journal already.
    std::unordered_set<std::string> m_announced;
    unsigned long m_installCommandCount = 0;
    InstallCommand m_installCommands[kMaxInstallCommands] = {};
};
