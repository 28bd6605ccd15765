#include "Dispatcher.h"

#include "BoundedText.h"
#include "CommandLine.h"
#include "FileKinds.h"
#include "MetaDataKeys.h"
#include "ReceiverReceipt.h"
#include "Receiving.h"
#include "Registration.h"
#include "ResultCodes.h"
#include "Win32Owners.h"

#include <windows.h>

namespace {

constexpr size_t kDataTypeCapacity = 256;

bool Exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Leaves the install's result beside the information file for the program that handed the file
// over. A receipt that cannot be written leaves that program to go by the exit code.
void LeaveReceipt(const char* infoPath, int result) {
    const std::string path = receipt::PathFor(infoPath);
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return;
    const std::string bytes = receipt::Format(result);
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        file.Close();
        DeleteFileA(path.c_str());
    }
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
    const int result =
        kind == nullptr ? RESULT_UNKNOWN_KIND : InstallReceivedFile(kind->kind, request.filePath);
    LeaveReceipt(request.infoPath, result);
    return result;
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
