// The embedded archive: opening it at the end of the program's own file and installing its
// members where their tags say, each reported to the installation's progress.
#include "MemberInstaller.h"

#include "BoundedText.h"
#include "FileSystem.h"
#include "FileVersion.h"
#include "InstallLogWriter.h"
#include "InstallProgress.h"
#include "OzfWin32.h"
#include "FileCalls.h"
#include "ProgramRegistrations.h"
#include "TemporaryFile.h"
#include "Win32Owners.h"
#include "core/LogEntries.h"
#include "core/MemberTags.h"
#include "core/VersionText.h"

#include <cstring>

MemberInstaller::MemberInstaller(const InstallTarget& target, InstallLogWriter& log)
    : m_target(target), m_log(log), m_archive(nullptr) {}

bool MemberInstaller::OpenOwnArchive(const char* path) {
    ClearText(m_knownFolder, sizeof m_knownFolder);
    uint32_t headerOffset = 0;
    {
        FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file.IsValid())
            return false;
        ozf::HandleByteSource source(file.Get());
        uint64_t size = 0;
        uint32_t archiveLength = 0;
        if (!ozf::ReadSizeAndLastFour(source, &size, &archiveLength) || size < 4)
            return false;
        // 0: the file is no longer than the archive it names, so none is appended to it.
        headerOffset = ozf::HeaderOffsetFromEnd(size, archiveLength);
        if (headerOffset == 0)
            return false;
    }
    m_archive.SetHeaderOffset(headerOffset);
    if (!m_archive.Open(path, OZF_MODE_READ)) {
        m_archive.Close();
        return false;
    }
    return true;
}

void MemberInstaller::CloseArchive() {
    m_archive.Close();
}

void MemberInstaller::AddMadeFolders(const std::vector<std::string>& made) {
    for (const std::string& level : made)
        m_madeFolders.insert(FoldedPath(level.c_str()));
}

void MemberInstaller::QueueInstallCommand(unsigned long member, const char* program,
                                          const char* argument) {
    if (m_installCommandCount >= kMaxInstallCommands)
        return;
    InstallCommand& queued = m_installCommands[m_installCommandCount];
    // Both come from a member whose whole command fits: neither is cut.
    (void)CopyText(queued.program, sizeof queued.program, program);
    (void)CopyText(queued.argument, sizeof queued.argument, argument);
    queued.member = member;
    queued.started = RegistrationOfProgram(program) == ProgramRegistration::None;
    ++m_installCommandCount;
}

void MemberInstaller::HoldInstalledProgram(unsigned long index) {
    if (m_installCommandCount == 0)
        return;
    InstallCommand& command = m_installCommands[m_installCommandCount - 1];
    if (command.member != index || !command.started || command.held.IsHeld() ||
        command.notHeld != nullptr)
        return;
    const DWORD error = command.held.Hold(command.program);
    if (error != ERROR_SUCCESS) {
        command.notHeld = HoldErrorReason(error);
        return;
    }
    const char* storedName = m_archive.GetFileName(index);
    if (storedName == nullptr || !HoldsMemberBytes(command.held.File(), storedName)) {
        command.held.Release();
        command.notHeld = "its file is not the installed member; not started";
    }
}

bool MemberInstaller::HoldsMemberBytes(HANDLE file, const char* name) {
    // The member is decoded once more, beside nothing of the installation, and compared byte
    // for byte with what the held handle reads.
    TemporaryFile decoded;
    if (!decoded.CreateInTemporaryFolder(kTemporaryFilePrefix) ||
        !m_archive.ExtractFile(name, decoded.Path()))
        return false;
    std::string expected;
    std::string found;
    {
        FileHandle copy(CreateFileA(decoded.Path(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!copy.IsValid() || !files::ReadWhole(copy.Get(), kMaxHeldProgramBytes, expected))
            return false;
    }
    return files::ReadWhole(file, kMaxHeldProgramBytes, found) && found == expected;
}

bool MemberInstaller::InstallMember(unsigned long index, InstallProgress& progress) {
    const char* storedName = m_archive.GetFileName(index);
    if (storedName == nullptr)
        return false;
    MemberDestination member;
    ResolveMemberName(storedName, m_target.productFolder, m_target.receiverFolder, &member);
    // A destination that does not fit a path is refused whole: nothing is made for it.
    if (!member.fits)
        return false;
    const char* destination = member.path;

    const char* prefix = MemberSectionPrefix(member, m_target.productId, m_target.receiverId);
    char dirsSection[kInstallerTextCapacity];
    char filesSection[kInstallerTextCapacity];
    if (!FormatSectionName(prefix, kDirsWord, dirsSection, sizeof dirsSection) ||
        !FormatSectionName(prefix, kFilesWord, filesSection, sizeof filesSection))
        return false;

    // A command that does not fit is refused with its member, never cut; both are made before
    // either is queued or logged.
    char installCommand[kInstallerTextCapacity] = "";
    char uninstallCommand[kInstallerTextCapacity] = "";
    if (member.installArgument[0] != '\0' &&
        !FormatInstallCommand(destination, member.installArgument, installCommand,
                              sizeof installCommand))
        return false;
    if (member.uninstallArgument[0] != '\0' &&
        !(CopyText(uninstallCommand, sizeof uninstallCommand, destination) &&
          AppendText(uninstallCommand, sizeof uninstallCommand, " ") &&
          AppendText(uninstallCommand, sizeof uninstallCommand, member.uninstallArgument)))
        return false;
    if (installCommand[0] != '\0')
        QueueInstallCommand(index, destination, member.installArgument);
    if (uninstallCommand[0] != '\0')
        m_log.Write(kUninstallCommandSection, destination, uninstallCommand);

    char folder[kInstallerTextCapacity] = "";
    const char* lastBackslash = strrchr(destination, '\\');
    if (lastBackslash != nullptr) {
        // A part of destination, which fits a path: never cut.
        (void)AppendTextN(folder, sizeof folder, destination,
                          static_cast<size_t>(lastBackslash - destination));
        // The members of one folder come one after another: the folder that the member before
        // found or made is there, and looking again would log nothing.
        if (!EqualsNoCase(folder, m_knownFolder)) {
            std::vector<std::string> made;
            // m_knownFolder is a buffer of kInstallerTextCapacity, as folder is: never cut.
            if (CreateFolderLogged(folder, dirsSection, m_log, &made))
                (void)CopyText(m_knownFolder, sizeof m_knownFolder, folder);
            else
                ClearText(m_knownFolder, sizeof m_knownFolder);
            AddMadeFolders(made);
        }
    }

    progress.MemberStarting(storedName);

    const bool mayExist = MayExist(folder, destination);
    m_destinations.insert(FoldedPath(destination));
    if (mayExist && FileExists(destination))
        return ReplaceExisting(storedName, destination, progress);

    // A new file is announced before it is made, with the new files of the members that follow
    // it into the same folder: one journal write for the lot.
    if (m_announced.erase(FoldedPath(destination)) == 0) {
        if (mayExist)
            m_log.Announce(filesSection, destination, "");
        else
            AnnounceNewFiles(index, folder, prefix, filesSection, destination);
    }
    m_log.Keep(filesSection, destination, "");
    return m_archive.ExtractFile(storedName, destination);
}

void MemberInstaller::AnnounceNewFiles(unsigned long index, const char* folder,
                                       const char* prefix, const char* section,
                                       const char* destination) {
    std::vector<std::string> keys{destination};
    const size_t folderLength = std::strlen(folder);
    const unsigned long count = m_archive.GetNumFiles();
    for (unsigned long next = index + 1; next < count && keys.size() < kAnnouncedAtOnce; ++next) {
        const char* storedName = m_archive.GetFileName(next);
        if (storedName == nullptr)
            break;
        MemberDestination member;
        ResolveMemberName(storedName, m_target.productFolder, m_target.receiverFolder, &member);
        // Only a plain member straight in the same folder, under the same sections, whose file
        // is surely new: the very entry that its own turn would announce.
        const char* lastBackslash = strrchr(member.path, '\\');
        if (!member.fits || member.installArgument[0] != '\0' ||
            member.uninstallArgument[0] != '\0' || lastBackslash == nullptr ||
            static_cast<size_t>(lastBackslash - member.path) != folderLength ||
            !EqualsNoCaseN(member.path, folder, folderLength) ||
            std::strcmp(MemberSectionPrefix(member, m_target.productId, m_target.receiverId),
                        prefix) != 0 ||
            MayExist(folder, member.path) || !m_announced.insert(FoldedPath(member.path)).second)
            break;
        keys.push_back(member.path);
    }
    m_log.AnnounceKeys(section, keys);
}

bool MemberInstaller::MayExist(const char* folder, const char* destination) const {
    // Only plain ASCII names are compared here; any other goes the careful way.
    for (const char* p = destination; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return true;
    return folder[0] == '\0' || m_madeFolders.count(FoldedPath(folder)) == 0 ||
           m_destinations.count(FoldedPath(destination)) != 0;
}

bool MemberInstaller::ReplaceExisting(const char* name, const char* destination,
                                      InstallProgress& progress) {
    // The member is decoded under a name of the reservation's, in the temporary folder: while it
    // is decoded only files that go with this process are there (the reservation and the
    // archive's own file that is being written), whenever it is killed.
    char folder[MAX_PATH + 1];
    HeldTemporaryFile reservation;
    if (!GetTemporaryFolder(folder, sizeof folder) ||
        !reservation.Create(folder, kTemporaryFilePrefix))
        return false;
    char decoded[MAX_PATH];
    const size_t stem = std::strlen(reservation.Path()) - (sizeof ".tmp" - 1);
    decoded[0] = '\0';
    if (!AppendTextN(decoded, sizeof decoded, reservation.Path(), stem) ||
        !AppendText(decoded, sizeof decoded, kDecodedMemberExtension))
        return false;
    TemporaryFile temporary;
    if (!m_archive.ExtractFile(name, decoded) || !temporary.Adopt(decoded))
        return false;
    char oldVersion[32];
    char newVersion[32];
    GetFileVersionText(destination, oldVersion, sizeof oldVersion);
    GetFileVersionText(temporary.Path(), newVersion, sizeof newVersion);
    if (CompareVersionText(oldVersion, newVersion) > 0)
        return true; // the existing file is newer: it stays

    DWORD attributes = GetFileAttributesA(destination);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesA(destination, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!CopyFileA(temporary.Path(), destination, FALSE))
        progress.CopyFailed(destination);
    // True all the same, on purpose: the member was extracted, and the failed copy was reported.
    return true;
}
