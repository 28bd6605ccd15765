// The downloader's registry of file data types: where the transfer library writes each
// registration and where the downloader reads it. Free of windows.h.
//
// All keys are below HKEY_LOCAL_MACHINE.
//
//   SOFTWARE\Orv\Trazzle\Downloader
//       NextSequence  REG_DWORD  the Sequence the next registration takes (1 when missing)
//   SOFTWARE\Orv\Trazzle\Downloader\FileDataTypes\<data type name>
//       Program       REG_SZ     full path of the program that handles received files of the type
//       Command       REG_SZ     its command template; "<file>" and "<info>" stand for the received
//                                file and its information file (may be empty)
//       Installable   REG_DWORD  1 when files of the type are installed, else 0
//       Flags         REG_DWORD  kept as the registering program gave it
//       Level         REG_DWORD  kept as the registering program gave it
//       Sequence      REG_DWORD  the NextSequence value taken by the registration, which counts
//                                NextSequence up by one; ordering the types by Sequence gives the
//                                order in which they were (last) registered
//
// Registering a name again overwrites every value of its key, with a new Sequence; a
// registration that cannot be written whole is deleted rather than left half written.
// Unregistering deletes the name's key, but only when its Program equals the given program path
// ignoring ASCII letter case, so one program cannot remove another's registration; a name not
// registered is no error. A data type name is 1 to kMaxDataTypeNameLength characters and holds
// no backslash (it is exactly one key name). Program is 1 to kMaxRegisteredTextLength characters
// and Command at most that many; longer texts are refused, not cut. Readers bound what they read:
// a REG_SZ value need not end in a terminator.
#pragma once

#include "RegistryLayout.h"

#include <cstddef>

namespace orvfftp {

using registry::kDownloaderKey;
using registry::kFileDataTypesKey;
constexpr char kNextSequenceValue[] = "NextSequence";
constexpr char kProgramValue[] = "Program";
constexpr char kCommandValue[] = "Command";
constexpr char kInstallableValue[] = "Installable";
constexpr char kFlagsValue[] = "Flags";
constexpr char kLevelValue[] = "Level";
constexpr char kSequenceValue[] = "Sequence";

constexpr size_t kMaxDataTypeNameLength = 255;
constexpr size_t kMaxRegisteredTextLength = 1023;

// Room for the key path of any valid data type name, terminator included.
constexpr size_t kDataTypeKeyPathCapacity = sizeof kFileDataTypesKey + 1 + kMaxDataTypeNameLength;

// True when name is a valid data type name (see above).
bool IsValidDataTypeName(const char* name);

// True when text is not null and at most kMaxRegisteredTextLength characters long.
bool IsRegisteredTextInBounds(const char* text);

// Writes kFileDataTypesKey, a backslash and name into out (capacity cap). False, out empty when
// cap allows, when name is not a valid data type name or the path does not fit.
bool DataTypeKeyPath(const char* name, char* out, size_t cap);

} // namespace orvfftp
