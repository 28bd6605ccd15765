// The entry points of transfer objects (FO_) and the free helpers that go with them: sign-in,
// and the exchange folder's files (ExchangeFolder.h) as the uploader and the downloader reach
// them. The exchange's files are read and written outside the library's lock; only the objects
// and records are touched under it. Every status entry point answers FO_ERROR_BAD_HANDLE for a
// handle that is not a live transfer object and then leaves its out-parameters as they were.
#include "BoundedText.h"
#include "ExchangeFolder.h"
#include "Library.h"
#include "OrvfftpApi.h"
#include "SignInDialog.h"
#include "WaitWindow.h"

#include <exception>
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
    {FO_ERROR_SIGN_IN_FAILED, "The password is wrong for this account.  Please try again."},
    {FO_ERROR_NOT_SIGNED_IN, "You are not signed in.  Please sign in first."},
    {FO_ERROR_NOT_OWNER,
     "This file was uploaded by another account.  Only that account may replace it."},
    {FO_ERROR_NAME_TAKEN,
     "A file of this name is already on the exchange.  Please choose another name."},
    {FO_ERROR_BAD_NAME,
     "The exchange does not accept this file name.  Use a plain file name of at most 128 "
     "characters."},
    {FO_ERROR_NOT_FOUND, "There is no file of this name on the exchange."},
    {FO_ERROR_EXCHANGE_IO,
     "The exchange folder could not be read or written.  Check that it is there and that you "
     "may write to it."},
    {FO_ERROR_TRANSFER_CANCELLED, "The transfer was stopped."},
    {FO_ERROR_SOURCE_UNREADABLE, "The file to upload could not be read."},
    {FO_ERROR_TARGET_UNWRITABLE, "The received file could not be written to your disk."},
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

// The account the object is signed in as: FO_ERROR_NOT_SIGNED_IN when none.
FO_STATUS SignedInUser(FO_OBJECT object, std::string& user) {
    return WithObject(object, FO_ERROR_BAD_HANDLE, [&](TransferObjectData& o) {
        if (o.user.empty())
            return FO_ERROR_NOT_SIGNED_IN;
        user = o.user;
        return FO_OK;
    });
}

// A copy of the live record's entries.
FO_STATUS CopyRecord(FFTP_META handle, orvfftp::MetaDataRecord& copy) {
    return WithLibrary<FO_STATUS>(FO_ERROR_BAD_ARGUMENT, [&](Library& lib) {
        const orvfftp::MetaDataRecord* record = lib.records.Find(handle);
        if (record == nullptr)
            return FO_ERROR_BAD_HANDLE;
        return copy.CopyFrom(*record) ? FO_OK : FO_ERROR_BAD_ARGUMENT;
    });
}

// Stores the archive at path under its file name, as new or over the signed-in account's entry.
FO_STATUS StoreArchive(FO_OBJECT object, FFTP_META record, const char* path, bool replace) {
    try {
        std::string user;
        FO_STATUS status = SignedInUser(object, user);
        orvfftp::MetaDataRecord copy;
        if (status == FO_OK)
            status = CopyRecord(record, copy);
        if (status != FO_OK)
            return status;
        if (path == nullptr)
            return FO_ERROR_BAD_ARGUMENT;
        std::string name = orvfftp::ArchiveNameOfPath(path);
        return orvfftp::StoreEntry(user.c_str(), name.c_str(), copy, path, replace);
    } catch (const std::exception&) {
        return FO_ERROR_EXCHANGE_IO;
    }
}

// Looks name up; on success *record is a new record of the stored entry.
FO_STATUS LookUpRecord(FO_OBJECT object, const char* name, FFTP_META* record) {
    try {
        FO_STATUS known = WithObject(object, FO_ERROR_BAD_HANDLE,
                                     [](TransferObjectData&) { return FO_OK; });
        if (known != FO_OK)
            return known;
        orvfftp::EntryHeader header;
        FO_STATUS status = orvfftp::LookUpEntry(name, header, nullptr);
        if (status != FO_OK)
            return status;
        return WithLibrary<FO_STATUS>(FO_ERROR_EXCHANGE_IO, [&](Library& lib) {
            uint32_t handle = orvfftp::NewEntryRecord(lib, header);
            if (handle == 0)
                return FO_ERROR_EXCHANGE_IO;
            *record = handle;
            return FO_OK;
        });
    } catch (const std::exception&) {
        return FO_ERROR_EXCHANGE_IO;
    }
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

// Shows the sign-in dialog (flag is not used) and signs the object in. Not under the lock: the
// dialog runs a message loop of its own.
FO_STATUS ORVFFTP_CALL FO_ValidateUser(FO_OBJECT object, HWND owner, uint32_t) {
    std::string lastAccount;
    bool lastFailed = false;
    FO_STATUS known = WithObject(object, FO_ERROR_BAD_HANDLE, [&](TransferObjectData& o) {
        lastAccount = o.lastAccount;
        lastFailed = o.lastSignInFailed;
        return FO_OK;
    });
    if (known != FO_OK)
        return known;
    orvfftp::SignInOutcome outcome;
    try {
        orvfftp::SignInDialog dialog(lastAccount, lastFailed);
        outcome = dialog.Run(owner);
    } catch (const std::exception&) {
        return FO_ERROR_USER_CANCELLED;
    }
    return WithObject(object, FO_ERROR_BAD_HANDLE, [&](TransferObjectData& o) {
        if (outcome.status == FO_OK) {
            o.user = outcome.account;
            o.lastAccount = outcome.account;
            o.lastSignInFailed = false;
        } else if (outcome.status == FO_ERROR_SIGN_IN_FAILED) {
            o.lastAccount = outcome.account;
            o.lastSignInFailed = true;
        }
        return outcome.status;
    });
}

FO_STATUS ORVFFTP_CALL FO_UploadNewFile(FO_OBJECT object, FFTP_META* record, const char* path,
                                        int32_t, int32_t) {
    if (record == nullptr)
        return FO_ERROR_BAD_ARGUMENT;
    return StoreArchive(object, *record, path, false);
}

FO_STATUS ORVFFTP_CALL FO_UpdateFileAndMetaData(FO_OBJECT object, FFTP_META record,
                                                const char* path, int32_t, int32_t) {
    return StoreArchive(object, record, path, true);
}

// The wait window shows while the exchange is asked; a name not stored answers FO_OK with the
// handle left as it was.
FO_STATUS ORVFFTP_CALL FO_GetMetaDataViaAbort(FO_OBJECT object, const char* name,
                                              FFTP_META* record, const char* waitText) {
    HWND parent = nullptr;
    FO_STATUS known = WithObject(object, FO_ERROR_BAD_HANDLE, [&](TransferObjectData& o) {
        parent = o.dialogParent;
        return FO_OK;
    });
    if (known != FO_OK)
        return known;
    if (record == nullptr)
        return FO_ERROR_BAD_ARGUMENT;
    orvfftp::WaitWindow wait(parent, waitText);
    FO_STATUS status = LookUpRecord(object, name, record);
    return status == FO_ERROR_NOT_FOUND ? FO_OK : status;
}

// FO_GetMetaDataViaAbort without the wait window, except that a name not stored answers
// FO_ERROR_NOT_FOUND.
FO_STATUS ORVFFTP_CALL FO_GetMetaData(FO_OBJECT object, const char* name, FFTP_META* record) {
    if (record == nullptr)
        return WithObject(object, FO_ERROR_BAD_HANDLE,
                          [](TransferObjectData&) { return FO_ERROR_BAD_ARGUMENT; });
    return LookUpRecord(object, name, record);
}

FO_STATUS ORVFFTP_CALL FO_GetFile(FO_OBJECT object, const char* name, const char* destPath,
                                  FO_PROGRESS_PROC progress, void* context) {
    FO_STATUS known = WithObject(object, FO_ERROR_BAD_HANDLE,
                                 [](TransferObjectData&) { return FO_OK; });
    if (known != FO_OK)
        return known;
    try {
        return orvfftp::CopyStoredArchive(name, destPath, progress, context);
    } catch (const std::exception&) {
        if (destPath != nullptr)
            DeleteFileA(destPath);
        return FO_ERROR_EXCHANGE_IO;
    }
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
ORVFFTP_CHECK_SIGNATURE(FO_GetMetaData);
ORVFFTP_CHECK_SIGNATURE(FO_GetFile);
ORVFFTP_CHECK_SIGNATURE(FO_FileExists);
ORVFFTP_CHECK_SIGNATURE(FO_GetFileSize);
ORVFFTP_CHECK_SIGNATURE(StartNetGravityAdProcessing);
ORVFFTP_CHECK_SIGNATURE(StopNetGravityAdProcessing);
