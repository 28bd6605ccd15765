// The receiver's and the downloader's registrations for the whole machine (keys and values in
// DownloaderRegistryLayout.h and DownloaderProtocol.h), written and removed in one place: by the
// transfer library and the downloader for themselves, by the installer for the programs it
// installs, and by the uninstaller for the programs it removes, so that neither of those two ever
// starts a program to have it done.
#pragma once

#include <cstdint>
#include <functional>

// Whether a registered program path is the program whose registrations are being removed.
using ProgramMatch = std::function<bool(const char* registeredProgram)>;

// Writes dataType's registration for program with the next Sequence. Refused (false, nothing
// written) for an invalid name, an empty program, or a program or command longer than the layout
// allows; false, and the registration deleted again, when it cannot be written whole. A null
// command is empty.
bool WriteDataTypeRegistration(const char* dataType, const char* program, const char* command,
                               uint32_t installable, uint32_t flags, uint32_t level);

// Deletes dataType's registration when isProgram accepts its Program; a registration of another
// program, one without a readable Program, or none, is left as it is. The registry's answer:
// ERROR_SUCCESS unless the registration should have gone and could not.
long RemoveDataTypeRegistration(const char* dataType, const ProgramMatch& isProgram);

// The receiver's five registrations (ProgramRegistrations.h), in order, for program: false when
// one of them could not be written.
bool WriteReceiverRegistrations(const char* program);
// Removes those of the five that isProgram accepts; the first failing answer, else ERROR_SUCCESS.
long RemoveReceiverRegistrations(const ProgramMatch& isProgram);

// Writes the "orvdl:" protocol for program. False when a value cannot be written; what was
// written is then removed again.
bool WriteProtocolRegistration(const char* program);
// Removes the protocol, with everything below its key, when the program its command starts is
// one that isProgram accepts; another program's registration, or none, is left as it is. The
// registry's answer: ERROR_SUCCESS unless it should have gone and could not.
long RemoveProtocolRegistration(const ProgramMatch& isProgram);
