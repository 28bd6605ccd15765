/*
 * Forwards the program's calls to the transfer library through the binding's address table. Each
 * function names its entry's index and function type, and one of two templates fetches the address
 * anew on every call, so a load or unload takes effect from the next call on. A function looks at
 * its own entry alone, not at whether LoadTransferLibrary succeeded: after a load that failed on
 * one missing entry, the entries that were found are still called until the last
 * UnloadTransferLibrary clears the table.
 */
#include "TransferCalls.h"

#include "TransferBinding.h"

namespace {

// Calls the entry point with args, or answers fallback when it is not resolved.
template <typename Function, typename Result, typename... Args>
Result CallOr(TransferEntry entry, Result fallback, Args... args) {
    // The caller spells out Function, while Result is deduced from the fallback and becomes the
    // return type. The fallbacks are therefore typed: a bare nullptr would make Result
    // std::nullptr_t, to which a returned const char* does not convert. The index and Function
    // must belong together, since the cast in TransferEntryFunction takes any function pointer
    // type and a mismatched pair would still compile.
    Function function = TransferEntryFunction<Function>(entry);
    return function != nullptr ? function(args...) : fallback;
}

// The same for entry points that return nothing.
template <typename Function, typename... Args>
void CallIfResolved(TransferEntry entry, Args... args) {
    // A skipped call reports nothing, so callers of the functions built on this template cannot
    // tell it from one that ran.
    if (Function function = TransferEntryFunction<Function>(entry))
        function(args...);
}

} // namespace

FFTP_META CallFFTP_NewMetaData() {
    return CallOr<PFN_FFTP_NewMetaData>(ENTRY_FFTP_NewMetaData, FFTP_META{0});
}

FFTP_META CallFFTP_NewMetaDataRaw(const void* raw) {
    return CallOr<PFN_FFTP_NewMetaDataRaw>(ENTRY_FFTP_NewMetaDataRaw, FFTP_META{0}, raw);
}

FFTP_META CallFFTP_NewCopyMetaData(FFTP_META record) {
    return CallOr<PFN_FFTP_NewCopyMetaData>(ENTRY_FFTP_NewCopyMetaData, FFTP_META{0}, record);
}

uint32_t CallFFTP_MetaDataAddRef(FFTP_META record) {
    return CallOr<PFN_FFTP_MetaDataAddRef>(ENTRY_FFTP_MetaDataAddRef, uint32_t{0}, record);
}

uint32_t CallFFTP_ReleaseMetaData(FFTP_META record) {
    return CallOr<PFN_FFTP_ReleaseMetaData>(ENTRY_FFTP_ReleaseMetaData, uint32_t{0}, record);
}

// Null is the answer when the entry is unresolved, so test the result before using it as a string.
const char* CallFFTP_GetMetaDataValue(FFTP_META record, const char* key, uint32_t reserved) {
    return CallOr<PFN_FFTP_GetMetaDataValue>(
        ENTRY_FFTP_GetMetaDataValue, static_cast<const char*>(nullptr), record, key, reserved);
}

// The fallback here is 0, not a status: with neither entry resolved, this returns 0 while
// CallFFTP_DeleteMetaDataValue returns FO_ERROR_NOT_RESOLVED, so the two results need different
// tests.
uint32_t CallFFTP_SetMetaDataValue(FFTP_META record, const char* key, const void* value,
                                   uint32_t size) {
    return CallOr<PFN_FFTP_SetMetaDataValue>(ENTRY_FFTP_SetMetaDataValue, uint32_t{0}, record, key,
                                             value, size);
}

FO_STATUS CallFFTP_DeleteMetaDataValue(FFTP_META record, const char* key) {
    return CallOr<PFN_FFTP_DeleteMetaDataValue>(ENTRY_FFTP_DeleteMetaDataValue,
                                                FO_ERROR_NOT_RESOLVED, record, key);
}

FO_OBJECT CallFO_CreateFftpObject() {
    return CallOr<PFN_FO_CreateFftpObject>(ENTRY_FO_CreateFftpObject, FO_OBJECT{0});
}

void CallFO_DeleteFftpObject(FO_OBJECT object) {
    CallIfResolved<PFN_FO_DeleteFftpObject>(ENTRY_FO_DeleteFftpObject, object);
}

void CallFO_SetProdID(FO_OBJECT object, const char* dataType) {
    CallIfResolved<PFN_FO_SetProdID>(ENTRY_FO_SetProdID, object, dataType);
}

const char* CallFO_GetUser(FO_OBJECT object) {
    return CallOr<PFN_FO_GetUser>(ENTRY_FO_GetUser, static_cast<const char*>(nullptr), object);
}

void CallFO_SetCompressFiles(FO_OBJECT object, uint32_t flag) {
    CallIfResolved<PFN_FO_SetCompressFiles>(ENTRY_FO_SetCompressFiles, object, flag);
}

void CallFO_SetDialogParent(FO_OBJECT object, HWND parent) {
    CallIfResolved<PFN_FO_SetDialogParent>(ENTRY_FO_SetDialogParent, object, parent);
}

// A 0 can also mean that no library was there to ask, so it does not prove by itself that the file
// is missing.
uint32_t CallFO_FileExists(const char* path) {
    return CallOr<PFN_FO_FileExists>(ENTRY_FO_FileExists, uint32_t{0}, path);
}

// The size comes back in 32 bits, so no value above 4,294,967,295 can be reported.
uint32_t CallFO_GetFileSize(const char* path) {
    return CallOr<PFN_FO_GetFileSize>(ENTRY_FO_GetFileSize, uint32_t{0}, path);
}

void CallFO_DownloaderRegisterFileDataType(const char* dataType, const char* program,
                                           const char* command, uint32_t installable, uint32_t arg5,
                                           uint32_t arg6) {
    CallIfResolved<PFN_FO_DownloaderRegisterFileDataType>(ENTRY_FO_DownloaderRegisterFileDataType,
                                                          dataType, program, command, installable,
                                                          arg5, arg6);
}

void CallFO_DownloaderUnregisterFileDataType(const char* dataType, const char* program) {
    CallIfResolved<PFN_FO_DownloaderUnregisterFileDataType>(
        ENTRY_FO_DownloaderUnregisterFileDataType, dataType, program);
}

const char* CallFO_TranslateError(FO_OBJECT object, FO_STATUS status) {
    return CallOr<PFN_FO_TranslateError>(ENTRY_FO_TranslateError, static_cast<const char*>(nullptr),
                                         object, status);
}

FO_STATUS CallFO_ValidateUser(FO_OBJECT object, HWND owner, uint32_t flag) {
    return CallOr<PFN_FO_ValidateUser>(ENTRY_FO_ValidateUser, FO_ERROR_NOT_RESOLVED, object, owner,
                                       flag);
}

void CallFO_FreeMetaData(FO_OBJECT object, FFTP_META record) {
    CallIfResolved<PFN_FO_FreeMetaData>(ENTRY_FO_FreeMetaData, object, record);
}

// The record goes by address, so the library can write the caller's handle. When the entry is
// unresolved nothing is written, and *record keeps what the caller put there.
FO_STATUS CallFO_UploadNewFile(FO_OBJECT object, FFTP_META* record, const char* path, int32_t a,
                               int32_t b) {
    return CallOr<PFN_FO_UploadNewFile>(ENTRY_FO_UploadNewFile, FO_ERROR_NOT_RESOLVED, object,
                                        record, path, a, b);
}

// Set *record before the call: on FO_ERROR_NOT_RESOLVED from the fallback it has not been touched.
FO_STATUS CallFO_GetMetaDataViaAbort(FO_OBJECT object, const char* name, FFTP_META* record,
                                     const char* waitText) {
    return CallOr<PFN_FO_GetMetaDataViaAbort>(ENTRY_FO_GetMetaDataViaAbort, FO_ERROR_NOT_RESOLVED,
                                              object, name, record, waitText);
}

FO_STATUS CallFO_UpdateFileAndMetaData(FO_OBJECT object, FFTP_META record, const char* path,
                                       int32_t a, int32_t b) {
    return CallOr<PFN_FO_UpdateFileAndMetaData>(ENTRY_FO_UpdateFileAndMetaData,
                                                FO_ERROR_NOT_RESOLVED, object, record, path, a, b);
}
