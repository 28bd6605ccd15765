// The entry points of transfer objects (FO_) and the free helpers that go with them. Sign-in and
// the exchange server do not exist yet: FO_ValidateUser, FO_GetMetaDataViaAbort,
// FO_UploadNewFile and FO_UpdateFileAndMetaData answer FO_ERROR_NO_SERVER for a live transfer
// object (FO_ERROR_BAD_HANDLE otherwise) and leave every out-parameter as it was.
#include "BoundedText.h"
#include "Library.h"
#include "OrvfftpApi.h"

#include <memory>
#include <new>

using orvfftp::Library;
using orvfftp::TransferObjectData;
using orvfftp::WithLibrary;

namespace {

// Longest product id kept; a longer one is refused and the old one stays.
constexpr size_t kMaxProdIdLength = 255;

struct StatusText {
    FO_STATUS status;
    const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {FO_OK, "The operation succeeded."},
    {FO_ERROR_NOT_PROVIDED, "This operation is not provided by this version of Orvfftp.DLL."},
    {FO_ERROR_BAD_HANDLE, "The object is not valid: it was never created or is already freed."},
    {FO_ERROR_BAD_ARGUMENT, "An argument of the operation is missing or not valid."},
    {FO_ERROR_NO_SERVER,
     "The exchange server cannot be reached.  Signing in and transfers are not available."},
    {FO_ERROR_USER_CANCELLED, "The sign-in was cancelled."},
    {FO_ERROR_NOT_RESOLVED, "The transfer library is not loaded or lacks this operation."},
};

constexpr const char* kUnknownStatusText = "An unknown transfer error occurred.";

// Runs body(object) on the live transfer object of handle under the lock; fallback when there is
// none.
template <class R, class F> R WithObject(FO_OBJECT handle, R fallback, F&& body) {
    return WithLibrary<R>(fallback, [&](Library& lib) -> R {
        TransferObjectData* object = lib.objects.Find(handle);
        return object ? body(*object) : fallback;
    });
}

template <class F> void WithObject(FO_OBJECT handle, F&& body) {
    WithObject(handle, 0, [&](TransferObjectData& object) {
        body(object);
        return 0;
    });
}

FO_STATUS NoServer(FO_OBJECT handle) {
    return WithObject(handle, FO_ERROR_BAD_HANDLE,
                      [](TransferObjectData&) { return FO_ERROR_NO_SERVER; });
}

} // namespace

extern "C" {

FO_OBJECT ORVFFTP_CALL FO_CreateFftpObject() {
    return WithLibrary<FO_OBJECT>(0, [](Library& lib) {
        return lib.objects.Add(
            std::unique_ptr<TransferObjectData>(new (std::nothrow) TransferObjectData));
    });
}

void ORVFFTP_CALL FO_DeleteFftpObject(FO_OBJECT object) {
    WithLibrary([&](Library& lib) { lib.objects.Remove(object); });
}

void ORVFFTP_CALL FO_SetProdID(FO_OBJECT object, const char* dataType) {
    if (dataType == nullptr)
        dataType = "";
    size_t length = BoundedLength(dataType, kMaxProdIdLength + 1);
    if (length > kMaxProdIdLength)
        return;
    WithObject(object, [&](TransferObjectData& o) { o.prodId.assign(dataType, length); });
}

// The signed-in account name, owned by the object; empty until signed in, null for a bad handle.
const char* ORVFFTP_CALL FO_GetUser(FO_OBJECT object) {
    return WithObject<const char*>(object, nullptr,
                                   [](TransferObjectData& o) { return o.user.c_str(); });
}

void ORVFFTP_CALL FO_SetCompressFiles(FO_OBJECT object, uint32_t flag) {
    WithObject(object, [&](TransferObjectData& o) { o.compressFiles = flag; });
}

void ORVFFTP_CALL FO_SetDialogParent(FO_OBJECT object, HWND parent) {
    WithObject(object, [&](TransferObjectData& o) { o.dialogParent = parent; });
}

// Frees a record that the object handed out (one reference of it); nothing for a bad object.
void ORVFFTP_CALL FO_FreeMetaData(FO_OBJECT object, FFTP_META record) {
    WithLibrary([&](Library& lib) {
        if (lib.objects.Find(object))
            lib.records.Release(record);
    });
}

// A fixed English text for status; the object is not consulted.
const char* ORVFFTP_CALL FO_TranslateError(FO_OBJECT, FO_STATUS status) {
    for (const StatusText& s : kStatusTexts) {
        if (s.status == status)
            return s.text;
    }
    return kUnknownStatusText;
}

FO_STATUS ORVFFTP_CALL FO_ValidateUser(FO_OBJECT object, HWND, uint32_t) {
    return NoServer(object);
}

FO_STATUS ORVFFTP_CALL FO_UploadNewFile(FO_OBJECT object, FFTP_META*, const char*, int32_t,
                                        int32_t) {
    return NoServer(object);
}

FO_STATUS ORVFFTP_CALL FO_GetMetaDataViaAbort(FO_OBJECT object, const char*, FFTP_META*,
                                              const char*) {
    return NoServer(object);
}

FO_STATUS ORVFFTP_CALL FO_UpdateFileAndMetaData(FO_OBJECT object, FFTP_META, const char*, int32_t,
                                                int32_t) {
    return NoServer(object);
}

// Non-zero when a file or folder exists at path (a folder may be named with a final backslash).
uint32_t ORVFFTP_CALL FO_FileExists(const char* path) {
    return path != nullptr && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

// The size of the file at path; 0 when there is none (and for a folder), 0xFFFFFFFF for a file of
// 4 GiB or more.
uint32_t ORVFFTP_CALL FO_GetFileSize(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path == nullptr || !GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return data.nFileSizeHigh != 0 ? 0xFFFFFFFF : data.nFileSizeLow;
}

// The library shows no advertising; there is nothing to start or stop.
void ORVFFTP_CALL StartNetGravityAdProcessing() {}
void ORVFFTP_CALL StopNetGravityAdProcessing() {}

} // extern "C"

ORVFFTP_CHECK_SIGNATURE(FO_CreateFftpObject);
ORVFFTP_CHECK_SIGNATURE(FO_DeleteFftpObject);
ORVFFTP_CHECK_SIGNATURE(FO_SetProdID);
ORVFFTP_CHECK_SIGNATURE(FO_GetUser);
ORVFFTP_CHECK_SIGNATURE(FO_SetCompressFiles);
ORVFFTP_CHECK_SIGNATURE(FO_SetDialogParent);
ORVFFTP_CHECK_SIGNATURE(FO_FreeMetaData);
ORVFFTP_CHECK_SIGNATURE(FO_TranslateError);
ORVFFTP_CHECK_SIGNATURE(FO_ValidateUser);
ORVFFTP_CHECK_SIGNATURE(FO_UploadNewFile);
ORVFFTP_CHECK_SIGNATURE(FO_GetMetaDataViaAbort);
ORVFFTP_CHECK_SIGNATURE(FO_UpdateFileAndMetaData);
ORVFFTP_CHECK_SIGNATURE(FO_FileExists);
ORVFFTP_CHECK_SIGNATURE(FO_GetFileSize);
ORVFFTP_CHECK_SIGNATURE(StartNetGravityAdProcessing);
ORVFFTP_CHECK_SIGNATURE(StopNetGravityAdProcessing);
