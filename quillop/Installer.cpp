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
#include <string>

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

int Installer::InstallSilently(InstallProgress& progress) {
    if (StartLog(m_target.productFolder) && InstallMembers(progress))
        RegisterProducts(progress);
    return m_commandsNotRun.empty() ? 0 : kCommandNotRunExitCode;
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
        m_members.HoldInstalledProgram(i);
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

void Installer::RegisterProducts(InstallProgress& progress) {
    const RegistrationInput input = {m_target.productId,   m_target.productFullName,
                                     m_target.receiverId,  m_target.displayName,
                                     m_target.productFolder, m_target.receiverFolder};
    WriteProductEntries(input, m_log);
    // Every entry is made: the log is written now, before the registrations.
    StopHereForTest(StopPoint::BeforeLog, 0);
    m_log.Finish();
    RunInstallCommands();
    if (m_commandsNotRun.empty())
        return;
    // What did not run is added to the log that is written already (begun again on it), and
    // shown.
    const bool logged = m_log.Begin(m_logPath);
    std::string listed;
    for (const CommandNotRun& notRun : m_commandsNotRun) {
        const std::string why = notRun.argument + " (" + notRun.reason + ")";
        if (logged)
            m_log.Write(kCommandsNotRunSection, notRun.program.c_str(), why.c_str());
        listed += "\n    \"" + notRun.program + "\" " + why;
    }
    m_log.Finish();
    progress.CommandsNotRun(listed.c_str());
}

void Installer::RunInstallCommands() {
    for (unsigned long i = 0; i < m_members.InstallCommandCount(); ++i) {
        InstallCommand& command = m_members.InstallCommandAt(i);
        if (!command.started) {
            // Zendrel's and the downloader's "-register" are not started: they would write the
            // very values that the installer writes itself for the installed file, and started
            // from this elevated installer, Zendrel would run from the game's folder, which
            // players may be able to write. Any other install command of theirs is not carried
            // out.
            if (EqualsNoCase(command.argument, kRegisterArgument))
                RegisterInstalledProgram(command.program);
            continue;
        }
        if (!command.held.IsHeld()) {
            m_commandsNotRun.push_back({command.program, command.argument,
                                        command.notHeld != nullptr
                                            ? command.notHeld
                                            : "its file could not be held; not started"});
            continue;
        }
        DWORD detail = 0;
        const HeldRun run = command.held.RunAndWait(command.argument, kHeldProgramWaitMs, &detail);
        // A program that the system refuses to start (a member that is no program) is not
        // reported, as the commands' results never are; one still running after the wait is.
        if (run == HeldRun::StillRunning)
            m_commandsNotRun.push_back({command.program, command.argument, HeldRunReason(run)});
    }
}

void Installer::StopHereForTest(StopPoint::Kind point, unsigned long members) const {
    if (m_testStop.kind == point && (point != StopPoint::AfterMember || m_testStop.member == members))
        TerminateProcess(GetCurrentProcess(), kTestStopExitCode);
}
