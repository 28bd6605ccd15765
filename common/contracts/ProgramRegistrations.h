// What the receiver and the downloader register for the whole machine, and which program a
// logged install or uninstall command names. The installer writes these registrations and the
// uninstaller removes them itself, the same keys the programs' own "-register" and "-unregister"
// write and remove, so that neither ever starts a program from a folder that players may be able
// to write. Free of windows.h.
#pragma once

#include "FileKindTable.h"

#include <cstddef>
#include <cstdint>

// One data type registration of the receiver with the downloader (layout in
// DownloaderRegistryLayout.h).
struct ReceiverRegistration {
    const char* dataType;
    const char* commandTemplate;
    uint32_t installable; // 1 for the four kinds, 0 for the upload launcher
    uint32_t flags;
    uint32_t level;
};

// Every kind and the upload launcher.
constexpr size_t kReceiverRegistrationCount = kFileKindCount + 1;

// In the order in which they are made and removed: skin, logo, vehicle, face, upload launcher.
extern const ReceiverRegistration kReceiverRegistrations[kReceiverRegistrationCount];

// The argument with which the installer's archive asks for a program's registrations.
constexpr const char* kRegisterArgument = "-register";

// Whose registrations a command's program makes or removes, by its file name (letter case
// ignored): the receiver's data types, the downloader's link protocol, or nothing known.
enum class ProgramRegistration { None, ReceiverDataTypes, DownloaderProtocol };
ProgramRegistration RegistrationOfProgram(const char* programPath);
