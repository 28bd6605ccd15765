/*
 * Holds the receiver's registration rows and tells from a program's path whose registrations a
 * command concerns. The match looks at the file name alone, so the folder plays no part.
 */
#include "ProgramRegistrations.h"

#include "BoundedText.h"
#include "ProductIds.h"

#include <cstring>

namespace {

constexpr const char* kReceiveCommand = "-f<file> -i<info>";

constexpr ReceiverRegistration Installable(FileKind kind) {
    return {FileKindOf(kind).dataType, kReceiveCommand, 1, 0, 125};
}

} // namespace

// The array's size comes from the header: with fewer rows than that, the remaining ones would be
// zeroed and their dataType null.
const ReceiverRegistration kReceiverRegistrations[kReceiverRegistrationCount] = {
    Installable(FileKind::Skin),
    Installable(FileKind::Logo),
    Installable(FileKind::Vehicle),
    Installable(FileKind::Face),
    {kUploadLauncherDataType, "", 0, 0, 125},
};

ProgramRegistration RegistrationOfProgram(const char* programPath) {
    if (programPath == nullptr)
        return ProgramRegistration::None;
    // Only a backslash ends the folder part; a path without one is compared whole.
    const char* slash = std::strrchr(programPath, '\\');
    const char* name = slash != nullptr ? slash + 1 : programPath;
    if (EqualsNoCase(name, kReceiverProgram))
        return ProgramRegistration::ReceiverDataTypes;
    if (EqualsNoCase(name, kDownloaderProgram))
        return ProgramRegistration::DownloaderProtocol;
    return ProgramRegistration::None;
}
