/*
 * Writes strings below HKEY_LOCAL_MACHINE and records in the install log which keys and values
 * were new. WriteSetupKey and WriteProductEntries have a listing function fill an array of steps
 * and pass the registry steps on to SetMachineStringLogged. That function looks for keys and
 * values before it changes the registry, because afterwards a new one could not be told from an
 * old one. RegisterInstalledProgram stands apart: it picks the writer that fits the program and
 * hands it no log.
 */
#include "Registration.h"

#include "BoundedText.h"
#include "FileSystem.h"
#include "InstallLogWriter.h"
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
        // Once one level is missing, the levels below it are missing too, so the test is not
        // repeated. With Software present and Software\A absent, the key Software\A\B records
        // Software\A and then Software\A\B.
        if (!recording && !MachineKeyExists(level))
            recording = true;
        if (recording)
            log.Write(keysSection, level, "");
    } while (cursor != nullptr);

    RegistryKey opened;
    if (!opened.Create(HKEY_LOCAL_MACHINE, key))
        return;
    // This has to come before WriteText, which would make the value exist. A value found here is
    // overwritten without a log entry.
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

void WriteProductEntries(const RegistrationInput& input, InstallLogWriter& log) {
    RegistrationStep steps[kMaxRegistrationSteps];
    size_t count = ListRegistrationSteps(input, steps);
    for (size_t i = 0; i < count; ++i) {
        // A log entry only adds its line and leaves the registry alone. One that does not fit
        // takes the other branch, where SetStepLogged drops it.
        if (steps[i].isLogEntry && steps[i].fits)
            log.Write(steps[i].keysSection, steps[i].name, "");
        else
            SetStepLogged(steps[i], log);
    }
}

void RegisterInstalledProgram(const char* program) {
    switch (RegistrationOfProgram(program)) {
    case ProgramRegistration::ReceiverDataTypes:
        WriteReceiverRegistrations(program);
        break;
    case ProgramRegistration::DownloaderProtocol:
        WriteProtocolRegistration(program);
        break;
    case ProgramRegistration::None:
        break;
    }
}
