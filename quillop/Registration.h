// The registration: setup keys and uninstall entries below HKEY_LOCAL_MACHINE, each new key and
// value recorded in the install log, and the registrations of the installed programs.
#pragma once

class InstallLogWriter;
struct RegistrationInput;

// The setup keys and both uninstall entries of input (each new key and value logged) and the
// "Dependents" entry, in the order that ListRegistrationSteps lists them. A step that had to be
// cut to fit is left out.
void WriteProductEntries(const RegistrationInput& input, InstallLogWriter& log);
// What the "-register" of the installed program would write, written for it (see
// ProgramRegistrations.h); nothing for a program of no registration.
void RegisterInstalledProgram(const char* program);

// Sets "Directory" (folder, one trailing backslash removed) and "Full Name" of the setup key
// "Software\Quenlar\Setup\" + id.
void WriteSetupKey(const char* id, const char* folder, const char* fullName,
                   const char* keysSection, const char* itemsSection, InstallLogWriter& log);
// Records the missing levels of key (parents first) in keysSection, creates the key, records
// key\name in itemsSection when the value is new, and sets it as REG_SZ. Nothing is written or
// recorded for the value when the key cannot be created.
void SetMachineStringLogged(const char* key, const char* name, const char* data,
                            const char* keysSection, const char* itemsSection,
                            InstallLogWriter& log);
bool MachineKeyExists(const char* key);
bool MachineValueExists(const char* key, const char* name);
