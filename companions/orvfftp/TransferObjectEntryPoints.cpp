// The entry points of transfer objects (FO_) and the free helpers that go with them: sign-in,
// and the exchange, a folder (ExchangeFolder.h) or a service (ExchangeService.h), as the
// uploader and the downloader reach it. The exchange is read and written outside the library's
// lock; only the objects and records are touched under it. Every status entry point answers FO_ERROR_BAD_HANDLE for a
// handle that is not a live transfer object and then leaves its out-parameters as they were.
#include "ArchiveDigest.h"
#include "BoundedText.h"
#include "ExchangeFolder.h"
#include "ExchangeService.h"
#include "Library.h"
#include "NameRefusal.h"
#include "OrvfftpApi.h"
#include "SignInDialog.h"
#include "WaitWindow.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

using orvfftp::Library;
using orvfftp::TransferObjectData;
using orvfftp::WithLibrary;

namespace {

// Longest product id kept; a longer one is refused and the old one stays.
constexpr size_t kMaxProdIdLength = 255;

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

// The account the object is signed in as (and on a service its session's token):
// FO_ERROR_NOT_SIGNED_IN when none.
FO_STATUS SignedInUser(FO_OBJECT object, std::string& user, orvfftp::SecretText* token) {
    return WithObject(object, FO_ERROR_BAD_HANDLE, [&](TransferObjectData& o) {
        if (o.user.empty())
            return FO_ERROR_NOT_SIGNED_IN;
        user = o.user;
        if (token != nullptr)
            *token = o.token;
        return FO_OK;
    });
}

// The statuses whose text the object keeps from the refusal that gave them.
bool KeepsItsText(FO_STATUS status) {
    return status == FO_ERROR_SERVICE_REFUSED || status == FO_ERROR_NAME_REFUSED ||
           status == FO_ERROR_TOO_MANY_REPORTS;
}

// Keeps the text of a refusal (the service's, of a name's character, or the wait before the next
// report) for FO_TranslateError; passes status on.
FO_STATUS Remember(FO_OBJECT object, FO_STATUS status, const std::string& text) {
    if (KeepsItsText(status))
        WithObject(object, [&](TransferObjectData& o) {
            o.refusal = text;
            o.refusalStatus = status;
        });
    return status;
}

// FO_OK when object is a live transfer object.
FO_STATUS Known(FO_OBJECT object) {
    return WithObject(object, FO_ERROR_BAD_HANDLE, [](TransferObjectData&) { return FO_OK; });
}

// FO_OK when object is a live transfer object and name one the exchange takes.
FO_STATUS KnownWithName(FO_OBJECT object, const char* name) {
    FO_STATUS known = Known(object);
    if (known != FO_OK)
        return known;
    return name != nullptr && exchange::IsValidExchangeName(name) ? FO_OK : FO_ERROR_BAD_NAME;
}

// A copy of the live record's entries.
FO_STATUS CopyRecord(FFTP_META handle, exchange::MetaDataRecord& copy) {
    return WithLibrary<FO_STATUS>(FO_ERROR_BAD_ARGUMENT, [&](Library& lib) {
        const exchange::MetaDataRecord* record = lib.records.Find(handle);
        if (record == nullptr)
            return FO_ERROR_BAD_HANDLE;
        return copy.CopyFrom(*record) ? FO_OK : FO_ERROR_BAD_ARGUMENT;
    });
}

// Stores the archive at path under its file name, as new or over the signed-in account's entry.
FO_STATUS StoreArchive(FO_OBJECT object, FFTP_META record, const char* path, bool replace) {
    try {
        std::string user;
        orvfftp::SecretText token;
        FO_STATUS status = SignedInUser(object, user, &token);
        exchange::MetaDataRecord copy;
        if (status == FO_OK)
            status = CopyRecord(record, copy);
        if (status != FO_OK)
            return status;
        if (path == nullptr)
            return FO_ERROR_BAD_ARGUMENT;
        std::string name = exchange::ArchiveNameOfPath(path);
        if (std::string refusal = RefusalOfSystemName(name.c_str()); !refusal.empty())
            return Remember(object, FO_ERROR_NAME_REFUSED, refusal);
        orvfftp::ExchangeLocation location = orvfftp::LocateExchange();
        if (location.place == orvfftp::ExchangePlace::Refused)
            return location.refusal;
        if (location.place == orvfftp::ExchangePlace::Folder)
            return orvfftp::StoreEntry(user.c_str(), name.c_str(), copy, path, replace);
        if (token.empty())
            return FO_ERROR_NOT_SIGNED_IN; // signed in on a folder, not on this service
        std::string text;
        status = orvfftp::ServiceStore(location.address, token, user, name, copy, path, replace,
                                       text);
        return Remember(object, status, text);
    } catch (const std::exception&) {
        return FO_ERROR_EXCHANGE_IO;
    }
}

// The record of name on the service, with the keys a list gives (ServiceLookUp).
FO_STATUS LookUpServiceRecord(FO_OBJECT object, const orvfftp::ServiceAddress& address,
                              const char* name, FFTP_META* record) {
    if (name == nullptr)
        return FO_ERROR_BAD_NAME;
    // Signed in, the session's own hidden file is found too, with its status.
    std::string user;
    orvfftp::SecretText token;
    bool signedIn = SignedInUser(object, user, &token) == FO_OK && !token.empty();
    exchange::MetaDataRecord stored;
    std::string text;
    FO_STATUS status = Remember(
        object, orvfftp::ServiceLookUp(address, signedIn ? &token : nullptr, name, stored, text),
        text);
    if (status != FO_OK)
        return status;
    return WithLibrary<FO_STATUS>(FO_ERROR_EXCHANGE_IO, [&](Library& lib) {
        uint32_t handle = lib.records.NewFrom(stored);
        if (handle == 0)
            return FO_ERROR_EXCHANGE_IO;
        *record = handle;
        return FO_OK;
    });
}

// Looks name up; on success *record is a new record of the stored entry.
FO_STATUS LookUpRecord(FO_OBJECT object, const char* name, FFTP_META* record) {
    try {
        FO_STATUS known = Known(object);
        if (known != FO_OK)
            return known;
        orvfftp::ExchangeLocation location = orvfftp::LocateExchange();
        if (location.place == orvfftp::ExchangePlace::Refused)
            return location.refusal;
        if (location.place == orvfftp::ExchangePlace::Service)
            return LookUpServiceRecord(object, location.address, name, record);
        exchange::EntryHeader header;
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

// The service's address and the object's session there, for a call that only a signed-in
// account on a service makes (once its arguments are checked). The exchange's kind is looked at
// before the session: a folder answers onFolder whoever asks.
FO_STATUS ServiceSession(FO_OBJECT object, FO_STATUS onFolder, orvfftp::ServiceAddress& address,
                         orvfftp::SecretText& token) {
    FO_STATUS status = orvfftp::LocateService(onFolder, address);
    if (status != FO_OK)
        return status;
    std::string user;
    status = SignedInUser(object, user, &token);
    if (status != FO_OK)
        return status;
    return token.empty() ? FO_ERROR_NOT_SIGNED_IN // signed in on a folder, not on this service
                         : FO_OK;
}

} // namespace

extern "C" {

FO_OBJECT ORVFFTP_CALL FO_CreateFftpObject() {
    return WithLibrary<FO_OBJECT>(0, [](Library& lib) {
        return lib.objects.Add(
            std::unique_ptr<TransferObjectData>(new (std::nothrow) TransferObjectData));
    });
}

// A session on a service ends with its object.
void ORVFFTP_CALL FO_DeleteFftpObject(FO_OBJECT object) {
    orvfftp::SecretText token;
    WithLibrary([&](Library& lib) {
        if (TransferObjectData* o = lib.objects.Find(object))
            token = o->token;
        lib.objects.Remove(object);
    });
    if (token.empty())
        return;
    orvfftp::ExchangeLocation location = orvfftp::LocateExchange();
    if (location.place == orvfftp::ExchangePlace::Service)
        orvfftp::ServiceSignOut(location.address, token);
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

// A fixed English text for status; for FO_ERROR_SERVICE_REFUSED the text the service gave the
// object, for FO_ERROR_NAME_REFUSED the character refused and for FO_ERROR_TOO_MANY_REPORTS the
// wait, kept until the object's next refusal or its end.
const char* ORVFFTP_CALL FO_TranslateError(FO_OBJECT object, FO_STATUS status) {
    if (KeepsItsText(status)) {
        const char* text = WithObject<const char*>(object, nullptr, [&](TransferObjectData& o) {
            return o.refusal.empty() || o.refusalStatus != status ? nullptr : o.refusal.c_str();
        });
        if (text != nullptr)
            return text;
    }
    return TransferStatusText(status);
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
        orvfftp::SignInDialog dialog(orvfftp::LocateExchange(), lastAccount, lastFailed);
        outcome = dialog.Run(owner);
    } catch (const std::exception&) {
        return FO_ERROR_USER_CANCELLED;
    }
    return WithObject(object, FO_ERROR_BAD_HANDLE, [&](TransferObjectData& o) {
        if (outcome.status == FO_OK) {
            o.user = outcome.account;
            o.token = outcome.token;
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
    FO_STATUS known = Known(object);
    if (known != FO_OK)
        return known;
    try {
        orvfftp::ExchangeLocation location = orvfftp::LocateExchange();
        if (location.place == orvfftp::ExchangePlace::Refused)
            return location.refusal;
        if (location.place == orvfftp::ExchangePlace::Service) {
            if (name == nullptr)
                return FO_ERROR_BAD_NAME;
            std::string text;
            return Remember(object,
                            orvfftp::ServiceDownload(location.address, name, destPath, progress,
                                                     context, text),
                            text);
        }
        return orvfftp::CopyStoredArchive(name, destPath, progress, context);
    } catch (const std::exception&) {
        if (destPath != nullptr)
            DeleteFileA(destPath);
        return FO_ERROR_EXCHANGE_IO;
    }
}

// Checks its arguments before it looks at the exchange, and the exchange's kind before the
// session: a folder answers FO_ERROR_NO_REPORTS whoever asks.
FO_STATUS ORVFFTP_CALL FO_ReportFile(FO_OBJECT object, const char* name, const char* reason,
                                     const char* text) {
    try {
        FO_STATUS known = KnownWithName(object, name);
        if (known != FO_OK)
            return known;
        const size_t reasonLength =
            reason != nullptr ? BoundedLength(reason, orvfftp::kMaxReportReasonLength + 1) : 0;
        if (reason == nullptr || !orvfftp::IsReportReason(std::string_view(reason, reasonLength)))
            return FO_ERROR_BAD_ARGUMENT;
        const size_t length = text != nullptr
                                  ? BoundedLength(text, orvfftp::kMaxReportTextBytes + 1)
                                  : 0;
        if (length > orvfftp::kMaxReportTextBytes)
            return FO_ERROR_BAD_ARGUMENT;
        orvfftp::ServiceAddress address;
        orvfftp::SecretText token;
        FO_STATUS status = ServiceSession(object, FO_ERROR_NO_REPORTS, address, token);
        if (status != FO_OK)
            return status;
        std::string refusal;
        status = orvfftp::ServiceReport(address, token, name, reason,
                                        std::string(text != nullptr ? text : "", length), refusal);
        return Remember(object, status, refusal);
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

// Checks its arguments before it looks at the exchange; a folder has no pictures to fetch.
FO_STATUS ORVFFTP_CALL FO_GetPicture(FO_OBJECT object, const char* path, void* buffer,
                                     uint32_t capacity, uint32_t* size) {
    try {
        if (size != nullptr)
            *size = 0;
        FO_STATUS known = Known(object);
        if (known != FO_OK)
            return known;
        const size_t length = path != nullptr ? BoundedLength(path, 256) : 0;
        if (path == nullptr || length >= 256 || buffer == nullptr || size == nullptr ||
            !orvfftp::IsPicturePath(std::string_view(path, length)))
            return FO_ERROR_BAD_ARGUMENT;
        orvfftp::ExchangeLocation location = orvfftp::LocateExchange();
        if (location.place == orvfftp::ExchangePlace::Refused)
            return location.refusal;
        if (location.place == orvfftp::ExchangePlace::Folder)
            return FO_ERROR_NOT_FOUND;
        std::vector<uint8_t> bytes;
        std::string refusal;
        FO_STATUS status = orvfftp::ServiceFetchPicture(location.address, std::string(path, length),
                                                        capacity, bytes, refusal);
        if (status == FO_OK) {
            std::memcpy(buffer, bytes.data(), bytes.size());
            *size = static_cast<uint32_t>(bytes.size());
        }
        return Remember(object, status, refusal);
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

// Checks its arguments before it looks at the exchange; a folder keeps no versions.
FO_STATUS ORVFFTP_CALL FO_GetFileVersion(FO_OBJECT object, const char* name, const char* digest,
                                         const char* destPath, FO_PROGRESS_PROC progress,
                                         void* context) {
    FO_STATUS known = KnownWithName(object, name);
    if (known != FO_OK)
        return known;
    try {
        // A digest's text is "sha256:" and 64 digits; a longer one is no digest.
        constexpr size_t kDigestTextLength = 71;
        const size_t length = digest != nullptr ? BoundedLength(digest, kDigestTextLength + 1) : 0;
        const std::string digestText(digest != nullptr ? digest : "", length);
        if (!orvfftp::IsDigestText(digestText) || destPath == nullptr || destPath[0] == '\0')
            return FO_ERROR_BAD_ARGUMENT;
        orvfftp::ServiceAddress address;
        FO_STATUS status = orvfftp::LocateService(FO_ERROR_NO_VERSIONS, address);
        if (status != FO_OK)
            return status;
        // Signed in, the owner fetches a version of its file that the moderators hid.
        orvfftp::SecretText token = orvfftp::SessionToken(object);
        std::string text;
        return Remember(object,
                        orvfftp::ServiceDownloadVersion(address, token.empty() ? nullptr : &token,
                                                        name, digestText, destPath, progress,
                                                        context, text),
                        text);
    } catch (const std::exception&) {
        if (destPath != nullptr)
            DeleteFileA(destPath);
        return FO_ERROR_EXCHANGE_IO;
    }
}

FO_STATUS ORVFFTP_CALL FO_RateFile(FO_OBJECT object, const char* name, uint32_t value) {
    try {
        FO_STATUS known = KnownWithName(object, name);
        if (known != FO_OK)
            return known;
        if (value > 5)
            return FO_ERROR_BAD_ARGUMENT;
        orvfftp::ServiceAddress address;
        orvfftp::SecretText token;
        FO_STATUS status = ServiceSession(object, FO_ERROR_NO_RATINGS, address, token);
        if (status != FO_OK)
            return status;
        std::string text;
        return Remember(object, orvfftp::ServiceRate(address, token, name, value, text), text);
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
    }
}

FO_STATUS ORVFFTP_CALL FO_GetOwnRating(FO_OBJECT object, const char* name, uint32_t* value) {
    try {
        FO_STATUS known = KnownWithName(object, name);
        if (known == FO_ERROR_BAD_HANDLE)
            return known;
        if (value == nullptr)
            return FO_ERROR_BAD_ARGUMENT;
        *value = 0;
        if (known != FO_OK)
            return known;
        orvfftp::ServiceAddress address;
        orvfftp::SecretText token;
        FO_STATUS status = ServiceSession(object, FO_ERROR_NO_RATINGS, address, token);
        if (status != FO_OK)
            return status;
        std::string text;
        uint32_t own = 0;
        status = Remember(object, orvfftp::ServiceOwnRating(address, token, name, own, text), text);
        if (status == FO_OK)
            *value = own;
        return status;
    } catch (const std::exception&) {
        return FO_ERROR_BAD_ARGUMENT;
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
ORVFFTP_CHECK_SIGNATURE(FO_ReportFile);
ORVFFTP_CHECK_SIGNATURE(FO_GetPicture);
ORVFFTP_CHECK_SIGNATURE(FO_GetFileVersion);
ORVFFTP_CHECK_SIGNATURE(FO_RateFile);
ORVFFTP_CHECK_SIGNATURE(FO_GetOwnRating);
ORVFFTP_CHECK_SIGNATURE(FO_FileExists);
ORVFFTP_CHECK_SIGNATURE(FO_GetFileSize);
ORVFFTP_CHECK_SIGNATURE(StartNetGravityAdProcessing);
ORVFFTP_CHECK_SIGNATURE(StopNetGravityAdProcessing);
