// The embedded archive: opening it at the end of the program's own file, installing its members
// where their tags say, and the progress shown meanwhile.
#include "Installer.h"

#include "BoundedText.h"
#include "FileVersion.h"
#include "OzfWin32.h"
#include "TemporaryFile.h"
#include "Win32Owners.h"
#include "core/LogEntries.h"
#include "core/VersionText.h"
#include "res/resource.h"

#include <cstdio>

namespace {

// The wait cursor's nesting and the cursor it replaced.
int g_busyDepth = 0;
HCURSOR g_cursorBeforeBusy = nullptr;

constexpr DWORD kPumpMilliseconds = 20;

} // namespace

void BeginBusy() {
    if (g_busyDepth++ == 0)
        g_cursorBeforeBusy = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

void EndBusy() {
    if (g_busyDepth == 0)
        return;
    if (--g_busyDepth == 0)
        SetCursor(g_cursorBeforeBusy);
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The quit request belongs to the loop that runs the program: give it back.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool Installer::OpenOwnArchive(const char* path) {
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

void Installer::CloseArchive() {
    m_archive.Close();
}

bool Installer::InstallMembers(bool interactive) {
    char ownPath[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, ownPath, sizeof ownPath);
    if (length == 0 || length >= sizeof ownPath || !OpenOwnArchive(ownPath))
        return false;

    BeginBusy();
    bool result = true;
    unsigned long count = m_archive.GetNumFiles();
    m_bytesTotal = 0;
    for (unsigned long i = 0; i < count; ++i)
        m_bytesTotal += m_archive.GetFileSize(i);
    m_bytesDone = 0;

    char knownFolder[kInstallerTextCapacity] = "";
    for (unsigned long i = 0; i < count; ++i) {
        if (!InstallMember(i, interactive, knownFolder, sizeof knownFolder))
            result = false;
        if (interactive) {
            m_bytesDone += m_archive.GetFileSize(i);
            EndBusy();
            UpdateProgress(m_bytesDone, m_bytesTotal);
            BeginBusy();
        }
    }
    CloseArchive();
    EndBusy();
    return result;
}

bool Installer::InstallMember(unsigned long index, bool interactive, char* knownFolder,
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

    if (member.installArgument[0] != '\0') {
        char command[kInstallerTextCapacity];
        FormatInstallCommand(destination, member.installArgument, command, sizeof command);
        QueueInstallCommand(command);
    }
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

    const char* lastBackslash = strrchr(destination, '\\');
    if (lastBackslash != nullptr) {
        char folder[kInstallerTextCapacity];
        CopyText(folder, sizeof folder, "");
        AppendTextN(folder, sizeof folder, destination,
                    static_cast<size_t>(lastBackslash - destination));
        // The members of one folder come one after another: the folder that the member before
        // found or made is there, and looking again would log nothing.
        if (!EqualsNoCase(folder, knownFolder)) {
            if (CreateFolderLogged(folder, dirsSection, m_logPath))
                CopyText(knownFolder, knownFolderCap, folder);
            else
                CopyText(knownFolder, knownFolderCap, "");
        }
    }

    if (interactive) {
        char format[kAppStringCapacity];
        LoadAppString(m_instance, IDS_EXTRACTING_MEMBER, format, sizeof format);
        char text[kAppStringCapacity + kInstallerTextCapacity];
        std::snprintf(text, sizeof text, format, storedName);
        SetProgressText(text);
    }

    if (FileExists(destination))
        return ReplaceExisting(storedName, destination);

    bool extracted = m_archive.ExtractFile(storedName, destination);
    WriteLogEntry(m_logPath, filesSection, destination, "");
    return extracted;
}

bool Installer::ReplaceExisting(const char* name, const char* destination) {
    TemporaryFile temporary;
    if (!temporary.CreateInTemporaryFolder(kTemporaryFilePrefix) ||
        !m_archive.ExtractFile(name, temporary.Path()))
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
    if (!CopyFileA(temporary.Path(), destination, FALSE)) {
        char text[64 + kInstallerTextCapacity];
        std::snprintf(text, sizeof text, "Unable to copy file: %s", destination);
        MessageBoxA(m_dialogWindow, text, "Installation Error", MB_OK | MB_ICONSTOP);
    }
    return true;
}

void Installer::SetProgressText(const char* text) {
    if (m_dialogWindow != nullptr)
        SetDlgItemTextA(m_dialogWindow, IDC_PROGRESS_TEXT, text);
}

void Installer::UpdateProgress(unsigned long done, unsigned long total) {
    m_bytesDone = done;
    m_bytesTotal = total;
    if (m_dialogWindow != nullptr)
        InvalidateRect(m_dialogWindow, nullptr, FALSE);
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        DWORD waited = GetTickCount() - start;
        if (waited >= kPumpMilliseconds)
            break;
        // Sleep until a message comes or the time is up instead of spinning.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpMilliseconds - waited, QS_ALLINPUT);
    }
}
