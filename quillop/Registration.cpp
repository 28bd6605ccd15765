#include "Registration.h"

#include "BoundedText.h"
#include "FileSystem.h"
#include "InstallLogWriter.h"
#include "Installer.h"
#include "MachineRegistrations.h"
#include "ProgramRegistrations.h"
#include "Win32Owners.h"
#include "core/LogEntries.h"
#include "core/RegistryEntries.h"

#include <windows.h>

namespace {

// A step cut to fit would store another key's value or a cut one: it is left out, as a value
// whose key cannot be made is.
void SetStepLogged(const RegistrationStep& step, InstallLogWriter& log) {
    if (!step.fits)
        return;
    SetMachineStringLogged(step.key, step.name, step.data, step.keysSection, step.itemsSection,
                           log);
}

} // namespace

bool MachineKeyExists(const char* key) {
    RegistryKey opened;
    return opened.OpenForReading(HKEY_LOCAL_MACHINE, key);
}

bool MachineValueExists(const char* key, const char* name) {
    RegistryKey opened;
    if (!opened.OpenForReading(HKEY_LOCAL_MACHINE, key))
        return false;
    BYTE data[MAX_PATH];
    DWORD size = sizeof data;
    return RegQueryValueExA(opened.Get(), name, nullptr, nullptr, data, &size) == ERROR_SUCCESS;
}

void SetMachineStringLogged(const char* key, const char* name, const char* data,
                            const char* keysSection, const char* itemsSection,
                            InstallLogWriter& log) {
    char level[MAX_PATH];
    const char* cursor = nullptr;
    bool recording = false;
    do {
        NextPathPrefix(key, level, sizeof level, &cursor);
        if (!recording && !MachineKeyExists(level))
            recording = true;
        if (recording)
            log.Write(keysSection, level, "");
    } while (cursor != nullptr);

    RegistryKey opened;
    if (!opened.Create(HKEY_LOCAL_MACHINE, key))
        return;
    if (!MachineValueExists(key, name)) {
        char item[2 * MAX_PATH];
        (void)JoinPath(key, name, item, sizeof item); // a key and a value name: they fit
        log.Write(itemsSection, item, "");
    }
    opened.WriteText(name, data);
}

void WriteSetupKey(const char* id, const char* folder, const char* fullName,
                   const char* keysSection, const char* itemsSection, InstallLogWriter& log) {
    RegistrationStep steps[2];
    ListSetupKeySteps(id, folder, fullName, keysSection, itemsSection, steps);
    for (const RegistrationStep& step : steps)
        SetStepLogged(step, log);
}

void Installer::RegisterProducts() {
    RegistrationInput input = {m_productId,  m_productFullName, m_receiverId,
                               m_displayName, m_productFolder,   m_receiverFolder};
    RegistrationStep steps[kMaxRegistrationSteps];
    size_t count = ListRegistrationSteps(input, steps);
    for (size_t i = 0; i < count; ++i) {
        if (steps[i].isLogEntry && steps[i].fits)
            m_log.Write(steps[i].keysSection, steps[i].name, "");
        else
            SetStepLogged(steps[i], m_log);
    }
    // Every entry is made: the log is written now, before the registrations.
    StopHereForTest(StopPoint::BeforeLog, 0);
    m_log.Finish();
    // The installer runs as administrator, and the receiver's folder lies in the game's, which
    // players may be able to write: it starts none of the programs it installed. What their
    // "-register" would write, it writes itself for the installed file; an install command that
    // asks for no registration of the product's programs is not carried out.
    for (unsigned long i = 0; i < m_installCommandCount; ++i) {
        const InstallCommand& command = m_installCommands[i];
        if (!EqualsNoCase(command.argument, kRegisterArgument))
            continue;
        switch (RegistrationOfProgram(command.program)) {
        case ProgramRegistration::ReceiverDataTypes:
            WriteReceiverRegistrations(command.program);
            break;
        case ProgramRegistration::DownloaderProtocol:
            WriteProtocolRegistration(command.program);
            break;
        case ProgramRegistration::None:
            break;
        }
    }
}
