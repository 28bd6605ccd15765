// The binary interface of the transfer library Orvfftp.dll, shared by the library and by the
// programs that load it at run time.
//
// Every entry point is __stdcall and exported under its plain name. Handles of metadata records
// and transfer objects are opaque 32-bit values (0 is never a valid handle). Texts are
// zero-terminated 8-bit strings; texts the library returns stay the library's. Statuses are
// 32-bit: 0 is success, anything else is explained by FO_TranslateError.
#pragma once

#include <windows.h>

#include <cstdint>

#define ORVFFTP_CALL __stdcall

typedef uint32_t FFTP_META; // metadata record handle
typedef uint32_t FO_OBJECT; // transfer object handle
typedef uint32_t FO_STATUS; // 0: success

// Statuses of the library itself (FO_TranslateError has a text for each).
constexpr FO_STATUS FO_OK = 0;
constexpr FO_STATUS FO_ERROR_NOT_PROVIDED = 0x80001001; // entry point not provided by this library
constexpr FO_STATUS FO_ERROR_BAD_HANDLE = 0x80001002;   // handle never issued or already released
constexpr FO_STATUS FO_ERROR_BAD_ARGUMENT = 0x80001003; // null or malformed argument
constexpr FO_STATUS FO_ERROR_NO_SERVER = 0x80001004;    // sign-in and transfers not available yet
constexpr FO_STATUS FO_ERROR_USER_CANCELLED = 0x80002001; // the user ended the sign-in
// What a program's call layer answers for a status entry point it could not resolve.
constexpr FO_STATUS FO_ERROR_NOT_RESOLVED = 0x80000001;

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
