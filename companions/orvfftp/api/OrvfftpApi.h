// The binary interface of the transfer library Orvfftp.dll, shared by the library and by the
// programs that load it at run time.
//
// Every entry point is __stdcall and exported under its plain name. Handles of metadata records
// and transfer objects are opaque 32-bit values (0 is never a valid handle). Texts are
// zero-terminated 8-bit strings; texts the library returns stay the library's. Statuses are
// 32-bit: 0 is success, anything else is explained by FO_TranslateError.
#pragma once

#include "RegistryLayout.h"
#include "TransferStatus.h"

#include <windows.h>

#include <cstdint>

#define ORVFFTP_CALL __stdcall

typedef uint32_t FFTP_META; // metadata record handle
typedef uint32_t FO_OBJECT; // transfer object handle
typedef uint32_t FFTP_LIST; // list of metadata records handle

// Progress of a transfer: bytes done so far of total. Returns non-zero to go on, 0 to stop it.
typedef uint32_t(ORVFFTP_CALL* FO_PROGRESS_PROC)(void* context, uint32_t done, uint32_t total);

// The exchange is named by the REG_SZ value kExchangeValue below HKEY_LOCAL_MACHINE\kExchangeKey:
// either a folder (without the value, "Orv\Trazzle\Exchange" in the machine's common application
// data folder) or the address of an exchange service, "https://host[:port]/[path]" ("http://" only
// for this machine's own addresses; rules in ServiceAddress.h).
using registry::kExchangeKey;
constexpr char kExchangeValue[] = "Exchange";

// The sign-in dialog of FO_ValidateUser: a dialog (class "#32770") owned by the given window, with
// this caption, the account edit, the masked password edit, a line of explanation (after a failed
// attempt it says why), OK and Cancel (IDOK, IDCANCEL). OK for an account name that does not
// exist asks, in a Yes/No box with the same caption, whether to create the account with that
// password: Yes creates it and signs in, No returns to the dialog.
constexpr char kSignInCaption[] = "Trazzle Sign In";
constexpr int kSignInAccountEdit = 1001;
constexpr int kSignInPasswordEdit = 1002;
constexpr int kSignInExplanation = 1003;

// Signatures of the entry points that the programs call.
extern "C" {
typedef FFTP_META(ORVFFTP_CALL* PFN_FFTP_NewMetaData)();
typedef FFTP_META(ORVFFTP_CALL* PFN_FFTP_NewMetaDataRaw)(const void* raw);
typedef FFTP_META(ORVFFTP_CALL* PFN_FFTP_NewCopyMetaData)(FFTP_META record);
typedef uint32_t(ORVFFTP_CALL* PFN_FFTP_MetaDataAddRef)(FFTP_META record);
typedef uint32_t(ORVFFTP_CALL* PFN_FFTP_ReleaseMetaData)(FFTP_META record);
typedef const char*(ORVFFTP_CALL* PFN_FFTP_GetMetaDataValue)(FFTP_META record, const char* key,
                                                             uint32_t reserved);
typedef uint32_t(ORVFFTP_CALL* PFN_FFTP_SetMetaDataValue)(FFTP_META record, const char* key,
                                                          const void* value, uint32_t size);
// FFTP_DeleteMetaDataValue: removes key from the record; FO_OK also when the record does not
// hold it, FO_ERROR_BAD_HANDLE for a bad handle.
typedef FO_STATUS(ORVFFTP_CALL* PFN_FFTP_DeleteMetaDataValue)(FFTP_META record, const char* key);
typedef FO_OBJECT(ORVFFTP_CALL* PFN_FO_CreateFftpObject)();
typedef void(ORVFFTP_CALL* PFN_FO_DeleteFftpObject)(FO_OBJECT object);
typedef void(ORVFFTP_CALL* PFN_FO_SetProdID)(FO_OBJECT object, const char* dataType);
typedef const char*(ORVFFTP_CALL* PFN_FO_GetUser)(FO_OBJECT object);
typedef void(ORVFFTP_CALL* PFN_FO_SetCompressFiles)(FO_OBJECT object, uint32_t flag);
typedef void(ORVFFTP_CALL* PFN_FO_SetDialogParent)(FO_OBJECT object, HWND parent);
typedef uint32_t(ORVFFTP_CALL* PFN_FO_FileExists)(const char* path);
typedef uint32_t(ORVFFTP_CALL* PFN_FO_GetFileSize)(const char* path);
typedef void(ORVFFTP_CALL* PFN_FO_DownloaderRegisterFileDataType)(const char* dataType,
                                                                  const char* program,
                                                                  const char* command,
                                                                  uint32_t installable,
                                                                  uint32_t arg5, uint32_t arg6);
typedef void(ORVFFTP_CALL* PFN_FO_DownloaderUnregisterFileDataType)(const char* dataType,
                                                                    const char* program);
typedef const char*(ORVFFTP_CALL* PFN_FO_TranslateError)(FO_OBJECT object, FO_STATUS status);
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_ValidateUser)(FO_OBJECT object, HWND owner, uint32_t flag);
typedef void(ORVFFTP_CALL* PFN_FO_FreeMetaData)(FO_OBJECT object, FFTP_META record);
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_UploadNewFile)(FO_OBJECT object, FFTP_META* record,
                                                      const char* path, int32_t a, int32_t b);
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_GetMetaDataViaAbort)(FO_OBJECT object, const char* name,
                                                            FFTP_META* record,
                                                            const char* waitText);
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_UpdateFileAndMetaData)(FO_OBJECT object, FFTP_META record,
                                                              const char* path, int32_t a,
                                                              int32_t b);
// The exchange as the downloader reads it.
// FO_GetMetaData: as FO_GetMetaDataViaAbort, without the wait window.
// (A name not stored answers FO_ERROR_NOT_FOUND here, the handle left null; FO_GetFile leaves
// destPath untouched when the name is refused or not stored, as nothing was copied yet.)
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_GetMetaData)(FO_OBJECT object, const char* name,
                                                    FFTP_META* record);
// FO_GetFile: copies the stored archive name into destPath (which it creates or overwrites),
// calling progress (when not null) with context as the bytes arrive. On any failure, a stop asked
// by progress (FO_ERROR_TRANSFER_CANCELLED) included, destPath is deleted. No sign-in needed.
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_GetFile)(FO_OBJECT object, const char* name,
                                                const char* destPath, FO_PROGRESS_PROC progress,
                                                void* context);
// FO_DownloadMetaList: a new list (*list, 0 on failure) of the records of every stored file whose
// "FileDataType" equals dataType ignoring case (null or empty: all), ordered by name. Each record
// holds the stored keys plus "FileName" (the archive's name on the exchange) and "FileSize" (its
// size in bytes, decimal). No sign-in needed.
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_DownloadMetaList)(FO_OBJECT object, const char* dataType,
                                                         FFTP_LIST* list);
// FO_Search: one page of the stored files that the query record picks, in the order it asks, as
// a new list (*results, 0 on failure) of records like FO_DownloadMetaList's. The query's keys
// (each optional): "FileDataType" (only that data type, ignoring case), "SearchText" (only files
// whose name, author or description holds it, ignoring the case of ASCII letters),
// "SearchAfter" (the cursor of the page wanted; none or empty: the first), "SearchLimit" (files
// per page, "1" to "200"; none: 50), "SearchSort" ("name", "downloads", "rating", "created" or
// "updated"; none or empty: "name") and "SearchOrder" ("asc" or "desc"; none or empty: "asc").
// On FO_OK the library sets the query's "SearchNext" to the cursor of the following page, an
// empty text after the last page; for the first page of an exchange service also "SearchTotal"
// (the number of matching files, decimal) and "SearchTotalIsEstimate" ("1" when that number is
// the service's estimate, else "0"), which it removes otherwise. An exchange folder serves only
// the order by name, ascending: FO_ERROR_BAD_ARGUMENT for another, as for a query it cannot
// read. No sign-in needed.
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_Search)(FO_OBJECT object, FFTP_META query,
                                               FFTP_LIST* results);
// FFTP_GetNumMetaInList: the number of records (0 for a bad handle). FFTP_Get1MetaFromList: a new
// reference to record index (the caller releases it with FFTP_ReleaseMetaData), 0 past the end.
// FFTP_ReleaseMetaList: 0 once the list is gone.
typedef uint32_t(ORVFFTP_CALL* PFN_FFTP_GetNumMetaInList)(FFTP_LIST list);
typedef FFTP_META(ORVFFTP_CALL* PFN_FFTP_Get1MetaFromList)(FFTP_LIST list, uint32_t index);
typedef uint32_t(ORVFFTP_CALL* PFN_FFTP_ReleaseMetaList)(FFTP_LIST list);

// FO_ReportFile: reports the stored file name to the exchange's moderators as the account the
// object is signed in as, for reason ("offensive", "stolen", "broken", "malicious" or "other")
// with text (null: none; the service takes at most 2,000 characters). Only an exchange service
// takes reports: on a folder FO_ERROR_NO_REPORTS. FO_ERROR_NOT_SIGNED_IN without a session on the
// service (or once it ended: sign in with FO_ValidateUser and report again);
// FO_ERROR_ALREADY_REPORTED while the account's earlier report of the file is open;
// FO_ERROR_TOO_MANY_REPORTS after as many reports in an hour as an account may make
// (FO_TranslateError then says how long to wait); FO_ERROR_NOT_FOUND; FO_ERROR_BAD_NAME;
// FO_ERROR_BAD_ARGUMENT for another reason or a text of more than 4,000 bytes;
// FO_ERROR_SERVICE_REFUSED, with the service's text, for a report it does not take (a longer
// text).
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_ReportFile)(FO_OBJECT object, const char* name,
                                                   const char* reason, const char* text);

// FO_GetPicture: copies the picture at path (a record's "FilePreview": "/v1/pictures/" and a
// digest) into buffer, at most capacity bytes (the library fetches no more than 1 MiB), and sets
// *size to its length. On failure *size is 0 and buffer untouched: FO_ERROR_BAD_ARGUMENT for
// another path or a null buffer or size, FO_ERROR_BAD_ANSWER for a picture longer than capacity,
// FO_ERROR_NOT_FOUND when there is none there (always on an exchange folder, which has no
// pictures). No sign-in needed.
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_GetPicture)(FO_OBJECT object, const char* path,
                                                   void* buffer, uint32_t capacity,
                                                   uint32_t* size);

// FO_GetVersions: the versions the exchange keeps of the stored file name, newest first (the
// first is the one FO_GetFile fetches), as a new list (*versions, 0 on failure) of records with
// "FileName", "FileSize", "FileDigest", "FileCreated", "VersionUploader" and, when that version
// had some, "Changes". FO_ERROR_NOT_FOUND, FO_ERROR_BAD_NAME; FO_ERROR_NO_VERSIONS on an exchange
// folder, which keeps none. No sign-in needed (the object's session is used when it has one, so
// that an owner sees the versions of a file the moderators hid).
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_GetVersions)(FO_OBJECT object, const char* name,
                                                    FFTP_LIST* versions);
// FO_GetFileVersion: as FO_GetFile, for the kept version of name whose archive has digest
// ("sha256:<hex>", a record's "FileDigest" from FO_GetVersions): the bytes must match it, else
// FO_ERROR_DIGEST_MISMATCH. FO_ERROR_NOT_FOUND when the exchange keeps no such version of name;
// FO_ERROR_BAD_ARGUMENT for a digest of another form; FO_ERROR_NO_VERSIONS on an exchange folder.
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_GetFileVersion)(FO_OBJECT object, const char* name,
                                                       const char* digest, const char* destPath,
                                                       FO_PROGRESS_PROC progress, void* context);
// FO_RateFile: the signed-in account's rating of the stored file name, value 1 to 5 stars,
// replacing its earlier one; 0 takes its rating back. FO_ERROR_NOT_SIGNED_IN without a session
// (sign in with FO_ValidateUser and rate again); FO_ERROR_OWN_FILE for the account's own file;
// FO_ERROR_NOT_RATED for taking back a rating it did not make; FO_ERROR_NOT_FOUND;
// FO_ERROR_BAD_NAME; FO_ERROR_BAD_ARGUMENT for a value past 5; FO_ERROR_NO_RATINGS on a folder.
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_RateFile)(FO_OBJECT object, const char* name,
                                                 uint32_t value);
// FO_GetOwnRating: the signed-in account's rating of name into *value (1 to 5; 0 and FO_OK when
// it has none). FO_ERROR_NOT_SIGNED_IN without a session; otherwise as FO_RateFile.
typedef FO_STATUS(ORVFFTP_CALL* PFN_FO_GetOwnRating)(FO_OBJECT object, const char* name,
                                                     uint32_t* value);

typedef void(ORVFFTP_CALL* PFN_StartNetGravityAdProcessing)();
typedef void(ORVFFTP_CALL* PFN_StopNetGravityAdProcessing)();

// The raw form of a record (layout in MetaDataRecord.h), which the programs do not call.
// GetRawMetaDataSize: its length, 0 for a bad handle. GetRawMetaData: the raw form, owned by the
// record and valid until the record changes or goes; null for a bad handle. GetRawMetaDataCopy:
// writes it into buffer (capacity bytes); FO_ERROR_BAD_ARGUMENT, nothing written, when buffer is
// null or too small.
typedef uint32_t(ORVFFTP_CALL* PFN_FFTP_GetRawMetaDataSize)(FFTP_META record);
typedef const void*(ORVFFTP_CALL* PFN_FFTP_GetRawMetaData)(FFTP_META record);
typedef FO_STATUS(ORVFFTP_CALL* PFN_FFTP_GetRawMetaDataCopy)(FFTP_META record, void* buffer,
                                                             uint32_t capacity);
}
