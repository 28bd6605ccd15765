// The embedded archive: opening it at the end of the program's own file and installing its
// members where their tags say, each reported to the installation's progress.
#include "Installer.h"

#include "BoundedText.h"
#include "FileVersion.h"
#include "Win32Owners.h"
#include "core/LogEntries.h"
#include "core/VersionText.h"

namespace {

// Owns one temporary file: deleted when the owner goes.
class TemporaryFile {
public:
    TemporaryFile() : m_path() {}
    // The path is empty until Make fills it, so an owner that never got a file deletes nothing.
    ~TemporaryFile() {
        if (m_path[0] != '\0')
            DeleteFileA(m_path);
    }
    // A copy would delete the same file a second time.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Make(const char* prefix) { return MakeTempFileName(prefix, m_path, sizeof m_path); }
    const char* Path() const { return m_path; }

private:
    char m_path[MAX_PATH];
};

} // namespace

// Finds the archive from the end of the file: the last four bytes hold its length, counted back
// from the file's end and so including those four bytes. A file of 500000 bytes with length 120000
// has its archive at offset 380000.
bool Installer::OpenOwnArchive(const char* path) {
    DWORD size = 0;
    DWORD archiveLength = 0;
    {
        // The handle lives only in this block, so it is closed before m_archive opens the same
        // file.
        FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file.IsValid())
            return false;
        size = ::GetFileSize(file.Get(), nullptr);
        if (size == INVALID_FILE_SIZE || size < 4)
            return false;
        BYTE last[4];
        DWORD read = 0;
        if (SetFilePointer(file.Get(), -4, nullptr, FILE_END) == INVALID_SET_FILE_POINTER ||
            !ReadFile(file.Get(), last, sizeof last, &read, nullptr) || read != sizeof last)
            return false;
        // The length is stored low byte first: C0 D4 01 00 gives 0x0001D4C0, which is 120000.
        archiveLength = static_cast<DWORD>(last[0]) | static_cast<DWORD>(last[1]) << 8 |
                        static_cast<DWORD>(last[2]) << 16 | static_cast<DWORD>(last[3]) << 24;
    }
    // Keeps the subtraction below from wrapping, and requires something in front of the archive.
    if (size <= archiveLength)
        return false;
    m_archive.SetHeaderOffset(size - archiveLength);
    if (!m_archive.Open(path, OZF_MODE_READ)) {
        m_archive.Close();
        return false;
    }
    return true;
}

void Installer::CloseArchive() {
    m_archive.Close();
}

// Runs over the archive twice: once to add up the sizes, so the total is known before the first
// member, and once to install. A member that fails makes the result false but does not stop those
// after it.
bool Installer::InstallMembers(InstallProgress& progress) {
    char ownPath[MAX_PATH];
    // A path cut to fit returns the full buffer size, so that length is refused as well.
    DWORD length = GetModuleFileNameA(nullptr, ownPath, sizeof ownPath);
    if (length == 0 || length >= sizeof ownPath || !OpenOwnArchive(ownPath))
        return false;

    bool result = true;
    unsigned long count = m_archive.GetNumFiles();
    m_bytesTotal = 0;
    for (unsigned long i = 0; i < count; ++i)
        m_bytesTotal += m_archive.GetFileSize(i);
    m_bytesDone = 0;

    // Carried from member to member by InstallMember; empty means that no folder is known to
    // exist.
    char knownFolder[kInstallerTextCapacity] = "";
    for (unsigned long i = 0; i < count; ++i) {
        if (!InstallMember(i, progress, knownFolder, sizeof knownFolder))
            result = false;
        // Failed members count too, so the bytes done reach the total at the end.
        m_bytesDone += m_archive.GetFileSize(i);
        progress.MemberDone();
    }
    CloseArchive();
    return result;
}

bool Installer::InstallMember(unsigned long index, InstallProgress& progress, char* knownFolder,
                              size_t knownFolderCap) {
    const char* storedName = m_archive.GetFileName(index);
    if (storedName == nullptr)
        return false;
    MemberDestination member;
    ResolveMemberName(storedName, m_productFolder, m_receiverFolder, &member);
    // A destination that does not fit a path is refused whole: nothing is made for it.
    if (!member.fits)
        return false;
    const char* destination = member.path;

    // Queued before the member is extracted; a failure further down does not take the command
    // back.
    if (member.installArgument[0] != '\0') {
        char command[kInstallerTextCapacity];
        FormatInstallCommand(destination, member.installArgument, command, sizeof command);
        QueueInstallCommand(command);
    }
    // The logged command is the destination, a space and the argument: C:\App\tool.exe with /u
    // becomes "C:\App\tool.exe /u".
    if (member.uninstallArgument[0] != '\0') {
        char command[kInstallerTextCapacity];
        CopyText(command, sizeof command, destination);
        AppendText(command, sizeof command, " ");
        AppendText(command, sizeof command, member.uninstallArgument);
        WriteLogEntry(m_logPath, kUninstallCommandSection, destination, command);
    }

    const char* prefix = MemberSectionPrefix(member, m_productId, m_receiverId);
    char dirsSection[kInstallerTextCapacity];
    char filesSection[kInstallerTextCapacity];
    FormatSectionName(prefix, kDirsWord, dirsSection, sizeof dirsSection);
    FormatSectionName(prefix, kFilesWord, filesSection, sizeof filesSection);

    // Splits off the folder without its backslash: C:\App\bin\tool.exe gives the ten characters
    // C:\App\bin. A destination without a backslash needs no folder.
    const char* lastBackslash = strrchr(destination, '\\');
    if (lastBackslash != nullptr) {
        char folder[kInstallerTextCapacity];
        CopyText(folder, sizeof folder, "");
        AppendTextN(folder, sizeof folder, destination,
                    static_cast<size_t>(lastBackslash - destination));
        // The members of one folder come one after another: the folder that the member before
        // found or made is there, and looking again would log nothing.
        if (!EqualsNoCase(folder, knownFolder)) {
            // After a failure the known folder is cleared, so the next member tries to create it
            // again. This member still goes on, and its extraction decides the result.
            if (CreateFolderLogged(folder, dirsSection, m_logPath))
                CopyText(knownFolder, knownFolderCap, folder);
            else
                CopyText(knownFolder, knownFolderCap, "");
        }
    }

    progress.MemberStarting(storedName);

    // A file that was already there returns here and gets no entry in the files section.
    if (FileExists(destination))
        return ReplaceExisting(storedName, destination, progress);

    bool extracted = m_archive.ExtractFile(storedName, destination);
    // Written whatever extracted says, so the entry is there after a failed extraction too.
    WriteLogEntry(m_logPath, filesSection, destination, "");
    return extracted;
}

// Extracts to a temporary file first because the new version can only be read from a file on disk.
// The destination stays untouched until the versions have been compared.
bool Installer::ReplaceExisting(const char* name, const char* destination,
                                InstallProgress& progress) {
    TemporaryFile temporary;
    if (!temporary.Make(nullptr) || !m_archive.ExtractFile(name, temporary.Path()))
        return false;
    char oldVersion[32];
    char newVersion[32];
    GetFileVersionText(destination, oldVersion, sizeof oldVersion);
    GetFileVersionText(temporary.Path(), newVersion, sizeof newVersion);
    if (CompareVersionText(oldVersion, newVersion) > 0)
        return true; // the existing file is newer: it stays

    // CopyFileA fails on a read-only destination, so that one bit is cleared and the others stay.
    // INVALID_FILE_ATTRIBUTES has every bit set and must be ruled out before the bit test.
    DWORD attributes = GetFileAttributesA(destination);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesA(destination, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!CopyFileA(temporary.Path(), destination, FALSE))
        progress.CopyFailed(destination);
    // True all the same, on purpose: the member was extracted, and the failed copy was reported.
    return true;
}
