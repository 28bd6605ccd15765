#include "Installer.h"

#include "BoundedText.h"
#include "core/LogEntries.h"

#include <cstdlib>

Installer::Installer()
    : m_bytesDone(0), m_bytesTotal(0), m_productFolder(), m_receiverFolder(), m_receiverId(),
      m_displayName(), m_productId(), m_productFullName(), m_archive(nullptr), m_logPath(),
      m_testStop(ParseStopPoint(std::getenv(kTestStopVariable))), m_installCommandCount(0),
      m_installCommands() {}

// The folders come from buffers of kInstallerTextCapacity and the ids are the build's own short
// constants: none of these copies is ever cut.
void Installer::SetFolders(const char* productFolder, const char* receiverFolder) {
    (void)CopyText(m_productFolder, sizeof m_productFolder, productFolder);
    (void)CopyText(m_receiverFolder, sizeof m_receiverFolder, receiverFolder);
}

void Installer::SetIds(const char* receiverId, const char* displayName, const char* productId,
                       const char* productFullName) {
    (void)CopyText(m_receiverId, sizeof m_receiverId, receiverId);
    (void)CopyText(m_displayName, sizeof m_displayName, displayName);
    (void)CopyText(m_productId, sizeof m_productId, productId);
    (void)CopyText(m_productFullName, sizeof m_productFullName, productFullName);
}

void Installer::SetProductFolder(const char* folder) {
    (void)CopyText(m_productFolder, sizeof m_productFolder, folder);
}

void Installer::InstallSilently(InstallProgress& progress) {
    if (StartLog(m_productFolder) && InstallMembers(progress))
        RegisterProducts();
}

void Installer::QueueInstallCommand(const char* program, const char* argument) {
    if (m_installCommandCount >= kMaxInstallCommands)
        return;
    InstallCommand& queued = m_installCommands[m_installCommandCount];
    // Both come from a member whose whole command fits: neither is cut.
    (void)CopyText(queued.program, sizeof queued.program, program);
    (void)CopyText(queued.argument, sizeof queued.argument, argument);
    ++m_installCommandCount;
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
    if (!FormatSectionName(m_productId, kDirsWord, section, sizeof section))
        return false;
    std::vector<std::string> made;
    bool result = CreateFolderLogged(folder, section, m_log, &made);
    for (const std::string& level : made)
        m_madeFolders.insert(FoldedPath(level.c_str()));
    if (result && !existed) {
        if (!FormatSectionName(m_productId, kFilesWord, section, sizeof section))
            return false;
        m_log.Write(section, m_logPath, "");
    }
    return result;
}

void Installer::StopHereForTest(StopPoint::Kind point, unsigned long members) const {
    if (m_testStop.kind == point && (point != StopPoint::AfterMember || m_testStop.member == members))
        TerminateProcess(GetCurrentProcess(), kTestStopExitCode);
}
