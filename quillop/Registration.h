// Setup keys and uninstall entries below HKEY_LOCAL_MACHINE, each new key and value recorded in
// the install log.
#pragma once

class InstallLogWriter;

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
