// The call layer over the transfer library: one function per entry point the program calls,
// named "Call" followed by the entry point's name (CallFO_GetUser calls FO_GetUser) and taking
// the same arguments. Each calls its entry point when it is resolved and otherwise returns its
// fallback (0, null, nothing, or FO_ERROR_NOT_RESOLVED for the calls that return a status)
// without calling anything.
#pragma once

#include "OrvfftpApi.h"

FFTP_META CallFFTP_NewMetaData();
FFTP_META CallFFTP_NewMetaDataRaw(const void* raw);
FFTP_META CallFFTP_NewCopyMetaData(FFTP_META record);
uint32_t CallFFTP_MetaDataAddRef(FFTP_META record);
uint32_t CallFFTP_ReleaseMetaData(FFTP_META record);
const char* CallFFTP_GetMetaDataValue(FFTP_META record, const char* key, uint32_t reserved);
uint32_t CallFFTP_SetMetaDataValue(FFTP_META record, const char* key, const void* value,
                                   uint32_t size);
FO_STATUS CallFFTP_DeleteMetaDataValue(FFTP_META record, const char* key);

FO_OBJECT CallFO_CreateFftpObject();
void CallFO_DeleteFftpObject(FO_OBJECT object);
void CallFO_SetProdID(FO_OBJECT object, const char* dataType);
const char* CallFO_GetUser(FO_OBJECT object);
void CallFO_SetCompressFiles(FO_OBJECT object, uint32_t flag);
void CallFO_SetDialogParent(FO_OBJECT object, HWND parent);
uint32_t CallFO_FileExists(const char* path);
uint32_t CallFO_GetFileSize(const char* path);
void CallFO_DownloaderRegisterFileDataType(const char* dataType, const char* program,
                                           const char* command, uint32_t installable, uint32_t arg5,
                                           uint32_t arg6);
void CallFO_DownloaderUnregisterFileDataType(const char* dataType, const char* program);
const char* CallFO_TranslateError(FO_OBJECT object, FO_STATUS status);
FO_STATUS CallFO_ValidateUser(FO_OBJECT object, HWND owner, uint32_t flag);
void CallFO_FreeMetaData(FO_OBJECT object, FFTP_META record);
FO_STATUS CallFO_UploadNewFile(FO_OBJECT object, FFTP_META* record, const char* path, int32_t a,
                               int32_t b);
FO_STATUS CallFO_GetMetaDataViaAbort(FO_OBJECT object, const char* name, FFTP_META* record,
                                     const char* waitText);
FO_STATUS CallFO_UpdateFileAndMetaData(FO_OBJECT object, FFTP_META record, const char* path,
                                       int32_t a, int32_t b);
