#include "Installer.h"

#include "BoundedText.h"
#include "FileSystem.h"
#include "InstallProgress.h"
#include "ProgramRegistrations.h"
#include "Registration.h"
#include "core/LogEntries.h"
#include "core/RegistryEntries.h"

#include <windows.h>

#include <cstdlib>

Installer::Installer()
    : m_target(), m_logPath(), m_members(m_target, m_log),
      m_testStop(ParseStopPoint(std::getenv(kTestStopVariable))) {}

// The folders come from buffers of kInstallerTextCapacity and the ids are the build's own short
// constants: none of these copies is ever cut.
void Installer::SetFolders(const char* productFolder, const char* receiverFolder) {
    (void)CopyText(m_target.productFolder, sizeof m_target.productFolder, productFolder);
    (void)CopyText(m_target.receiverFolder, sizeof m_target.receiverFolder, receiverFolder);
}

void Installer::SetIds(const char* receiverId, const char* displayName, const char* productId,
                       const char* productFullName) {
    (void)CopyText(m_target.receiverId, sizeof m_target.receiverId, receiverId);
    (void)CopyText(m_target.displayName, sizeof m_target.displayName, displayName);
    (void)CopyText(m_target.productId, sizeof m_target.productId, productId);
    (void)CopyText(m_target.productFullName, sizeof m_target.productFullName, productFullName);
}

void Installer::SetProductFolder(const char* folder) {
    (void)CopyText(m_target.productFolder, sizeof m_target.productFolder, folder);
}

void Installer::InstallSilently(InstallProgress& progress) {
    if (StartLog(m_target.productFolder) && InstallMembers(progress))
        RegisterProducts();
}

bool Installer::InstallMembers(InstallProgress& progress) {
    char ownPath[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, ownPath, sizeof ownPath);
    if (length == 0 || length >= sizeof ownPath || !m_members.OpenOwnArchive(ownPath))
        return false;

    bool result = true;
    const unsigned long count = m_members.MemberCount();
    unsigned long bytesTotal = 0;
    for (unsigned long i = 0; i < count; ++i)
        bytesTotal += m_members.MemberSize(i);
    progress.Start(bytesTotal);

    for (unsigned long i = 0; i < count; ++i) {
        if (!m_members.InstallMember(i, progress))
            result = false;
        StopHereForTest(StopPoint::AfterMember, i + 1);
        progress.MemberDone(m_members.MemberSize(i));
    }
    m_members.CloseArchive();
    return result;
}

bool Installer::StartLog(const char* folder) {
    // A log whose path would be cut is not started: it would be written under another name.
    if (!JoinPath(folder, kInstallLogName, m_logPath, sizeof m_logPath)) {
        m_logPath[0] = '\0';
        return false;
    }
    if (!m_log.Begin(m_logPath)) {
        m_logPath[0] = '\0';
        return false;
    }
    bool existed = m_log.LogExists();
    char section[kInstallerTextCapacity];
    if (!FormatSectionName(m_target.productId, kDirsWord, section, sizeof section))
        return false;
    std::vector<std::string> made;
    bool result = CreateFolderLogged(folder, section, m_log, &made);
    m_members.AddMadeFolders(made);
    if (result && !existed) {
        if (!FormatSectionName(m_target.productId, kFilesWord, section, sizeof section))
            return false;
        m_log.Write(section, m_logPath, "");
    }
    return result;
}

void Installer::RegisterProducts() {
    const RegistrationInput input = {m_target.productId,   m_target.productFullName,
                                     m_target.receiverId,  m_target.displayName,
                                     m_target.productFolder, m_target.receiverFolder};
    WriteProductEntries(input, m_log);
    // Every entry is made: the log is written now, before the registrations.
    StopHereForTest(StopPoint::BeforeLog, 0);
    m_log.Finish();
    // The installer runs as administrator, and the receiver's folder lies in the game's, which
    // players may be able to write: it starts none of the programs it installed. What their
    // "-register" would write, it writes itself for the installed file; an install command that
    // asks for no registration of the product's programs is not carried out.
    for (unsigned long i = 0; i < m_members.InstallCommandCount(); ++i) {
        const InstallCommand& command = m_members.InstallCommandAt(i);
        if (EqualsNoCase(command.argument, kRegisterArgument))
            RegisterInstalledProgram(command.program);
    }
}

void Installer::StopHereForTest(StopPoint::Kind point, unsigned long members) const {
    if (m_testStop.kind == point && (point != StopPoint::AfterMember || m_testStop.member == members))
        TerminateProcess(GetCurrentProcess(), kTestStopExitCode);
}
