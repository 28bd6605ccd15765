#include "Dispatcher.h"

#include "BoundedText.h"
#include "CommandLine.h"
#include "FileKinds.h"
#include "MetaDataKeys.h"
#include "Receiving.h"
#include "Registration.h"
#include "ResultCodes.h"

#include <windows.h>

namespace {

constexpr size_t kDataTypeCapacity = 256;

bool Exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

int InstallFromInfo(const CommandRequest& request) {
    // A path too long to be held names no file that can be read.
    if (request.fileRefused || !Exists(request.filePath))
        return RESULT_NO_FILE;
    if (request.infoRefused || !Exists(request.infoPath))
        return RESULT_NO_INFO_FILE;
    MetaDataRef record = ReadInfoFile(request.infoPath);
    // A name too long for the buffer is no kind's: cut, it could be.
    char dataType[kDataTypeCapacity];
    if (!CopyText(dataType, sizeof dataType, record.GetValue(kDataTypeKey)))
        return RESULT_UNKNOWN_KIND;
    const FileKindInfo* kind = FindKindByDataType(dataType);
    if (kind == nullptr)
        return RESULT_UNKNOWN_KIND;
    return InstallReceivedFile(kind->kind, request.filePath);
}

} // namespace

int DispatchCommandLine(char* commandLine) {
    CommandRequest request = ParseCommandLine(commandLine);
    switch (request.action) {
    case CommandAction::Register:
        return RegisterFileDataTypes();
    case CommandAction::Unregister:
        return UnregisterFileDataTypes();
    case CommandAction::BadRegistration:
        return RESULT_BAD_REGISTRATION;
    case CommandAction::Install:
        break;
    }
    return InstallFromInfo(request);
}
