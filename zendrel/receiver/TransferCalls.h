// The call layer over the transfer library: one function per entry point the program calls,
// named like it and taking the same arguments. Each calls its entry point when it is resolved
// and otherwise returns its fallback (0, null, nothing, or FO_ERROR_NOT_RESOLVED for the calls
// that return a status) without calling anything.
#pragma once

#include "OrvfftpApi.h"

FFTP_META FFTP_NewMetaData();
FFTP_META FFTP_NewMetaDataRaw(const void* raw);
FFTP_META FFTP_NewCopyMetaData(FFTP_META record);
uint32_t FFTP_MetaDataAddRef(FFTP_META record);
uint32_t FFTP_ReleaseMetaData(FFTP_META record);
const char* FFTP_GetMetaDataValue(FFTP_META record, const char* key, uint32_t reserved);
uint32_t FFTP_SetMetaDataValue(FFTP_META record, const char* key, const void* value, uint32_t size);

FO_OBJECT FO_CreateFftpObject();
void FO_DeleteFftpObject(FO_OBJECT object);
void FO_SetProdID(FO_OBJECT object, const char* dataType);
const char* FO_GetUser(FO_OBJECT object);
void FO_SetCompressFiles(FO_OBJECT object, uint32_t flag);
void FO_SetDialogParent(FO_OBJECT object, HWND parent);
uint32_t FO_FileExists(const char* path);
uint32_t FO_GetFileSize(const char* path);
void FO_DownloaderRegisterFileDataType(const char* dataType, const char* program,
                                       const char* command, uint32_t installable, uint32_t arg5,
                                       uint32_t arg6);
void FO_DownloaderUnregisterFileDataType(const char* dataType, const char* program);
const char* FO_TranslateError(FO_OBJECT object, FO_STATUS status);
FO_STATUS FO_ValidateUser(FO_OBJECT object, HWND owner, uint32_t flag);
void FO_FreeMetaData(FO_OBJECT object, FFTP_META record);
FO_STATUS FO_UploadNewFile(FO_OBJECT object, FFTP_META* record, const char* path, int32_t a,
                           int32_t b);
FO_STATUS FO_GetMetaDataViaAbort(FO_OBJECT object, const char* name, FFTP_META* record,
                                 const char* waitText);
FO_STATUS FO_UpdateFileAndMetaData(FO_OBJECT object, FFTP_META record, const char* path, int32_t a,
                                   int32_t b);
void StartNetGravityAdProcessing();
void StopNetGravityAdProcessing();
