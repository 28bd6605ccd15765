// The entry points this library does not provide. They exist so that a program that looks up the
// whole set finds it; each does nothing: a status-returning one answers FO_ERROR_NOT_PROVIDED,
// a handle, count or text one answers 0 or null, and none touches its arguments.
//
// One line each: result, name, parameters. META_LIST is a list of records (FFTP_LIST).
#include "OrvfftpApi.h"

typedef uint32_t META_LIST;

#define STATUS(name, params)                                                                       \
    FO_STATUS ORVFFTP_CALL name params {                                                           \
        return FO_ERROR_NOT_PROVIDED;                                                              \
    }
#define ZERO(result, name, params)                                                                 \
    result ORVFFTP_CALL name params {                                                              \
        return 0;                                                                                  \
    }
#define NOTHING(name, params)                                                                      \
    void ORVFFTP_CALL name params {}

extern "C" {

// Records beyond what the programs use.
STATUS(FFTP_CopyMetaDataRaw, (FFTP_META /*target*/, const void* /*raw*/))
STATUS(FFTP_CopyMetaData, (FFTP_META /*target*/, FFTP_META /*source*/))
STATUS(FFTP_GetMetaDataValueCopy, (FFTP_META, const char* /*key*/, void* /*buffer*/, uint32_t))
ZERO(uint32_t, FFTP_GetMetaDataCount, (FFTP_META))
ZERO(const char*, FFTP_GetNthMetaDataValue, (FFTP_META, uint32_t /*index*/, const char** /*key*/))
STATUS(FFTP_GetNthMetaDataValueCopy,
       (FFTP_META, uint32_t /*index*/, char* /*key*/, uint32_t, void* /*value*/, uint32_t))
ZERO(uint32_t, FFTP_GetMetaDataValueSize, (FFTP_META, const char* /*key*/))

// Lists of records.
ZERO(META_LIST, FFTP_NewMetaList, ())
ZERO(META_LIST, FFTP_NewMetaListRaw, (const void* /*raw*/))
ZERO(META_LIST, FFTP_NewCopyMetaList, (META_LIST))
STATUS(FFTP_CopyMetaList, (META_LIST /*target*/, META_LIST /*source*/))
STATUS(FFTP_CopyMetaListRaw, (META_LIST /*target*/, const void* /*raw*/))
ZERO(uint32_t, FFTP_GetRawMetaListSize, (META_LIST))
ZERO(const void*, FFTP_GetRawMetaList, (META_LIST))
STATUS(FFTP_GetRawMetaListCopy, (META_LIST, void* /*buffer*/, uint32_t /*capacity*/))
STATUS(FFTP_AddToMetaList, (META_LIST, FFTP_META))
STATUS(FFTP_SetMetaInList, (META_LIST, uint32_t /*index*/, FFTP_META))
STATUS(FFTP_RemoveFromMetaList, (META_LIST, uint32_t /*index*/))
STATUS(FFTP_SaveUserSettings, (FFTP_META /*settings*/))
STATUS(FFTP_LoadUserSettings, (FFTP_META * /*settings*/))

// Transfer object settings.
ZERO(FO_OBJECT, FO_CreateFftpObjectWithID, (const char* /*prodId*/))
ZERO(FO_OBJECT, FO_CreateFftpObjectWithIDAndHost, (const char* /*prodId*/, const char* /*host*/))
ZERO(const char*, FO_GetHost, (FO_OBJECT))
NOTHING(FO_SetHost, (FO_OBJECT, const char* /*host*/))
ZERO(const char*, FO_GetProdID, (FO_OBJECT))
ZERO(uint32_t, FO_GetLanguage, (FO_OBJECT))
NOTHING(FO_SetLanguage, (FO_OBJECT, uint32_t /*language*/))
NOTHING(FO_SetUser, (FO_OBJECT, const char* /*user*/))
ZERO(const char*, FO_GetPassword, (FO_OBJECT))
NOTHING(FO_SetPassword, (FO_OBJECT, const char* /*password*/))
ZERO(uint32_t, FO_GetCompressFiles, (FO_OBJECT))
ZERO(uint32_t, FO_GetMaxTransferWait, (FO_OBJECT))
NOTHING(FO_SetMaxTransferWait, (FO_OBJECT, uint32_t /*seconds*/))
ZERO(HWND, FO_GetDialogParent, (FO_OBJECT))
STATUS(FO_LoadUserSettings, (FO_OBJECT))
STATUS(FO_GenerateTempFileName, (FO_OBJECT, char* /*buffer*/, uint32_t /*capacity*/))
NOTHING(FO_EnableWaitCursorChanges, (FO_OBJECT, uint32_t /*enable*/))
NOTHING(FO_BeginWait, (FO_OBJECT))
NOTHING(FO_EndWait, (FO_OBJECT))
STATUS(FO_DownloaderGetFileDataTypeInfo,
       (const char* /*dataType*/, char* /*program*/, uint32_t, char* /*command*/, uint32_t))
STATUS(FO_UpdateMetaFileSize, (FFTP_META, const char* /*path*/))
NOTHING(FO_SetMinTransferDlgDisplayTime, (FO_OBJECT, uint32_t /*milliseconds*/))
ZERO(uint32_t, FO_GetMinTransferDlgDisplayTime, (FO_OBJECT))

// Accounts.
STATUS(FO_SetValidationInfo, (FO_OBJECT, const char* /*user*/, const char* /*password*/))
STATUS(FO_ChangeUserPassword, (FO_OBJECT, HWND /*owner*/))
STATUS(FO_ChangePassword, (FO_OBJECT, const char* /*old*/, const char* /*new*/))
STATUS(FO_AddValidationInfo, (FO_OBJECT, FFTP_META))

// Records and lists made for a transfer object.
ZERO(FFTP_META, FO_CreateMetaData, (FO_OBJECT))
ZERO(META_LIST, FO_CreateMetaList, (FO_OBJECT))

// Products on the server.
STATUS(FO_AddProductByMetaData, (FO_OBJECT, FFTP_META))
STATUS(FO_AddProductByDesc, (FO_OBJECT, const char* /*prodId*/, const char* /*description*/))
STATUS(FO_RemoveProduct, (FO_OBJECT, const char* /*prodId*/))
STATUS(FO_GetProduct, (FO_OBJECT, const char* /*prodId*/, FFTP_META* /*product*/))
STATUS(FO_UpdateProduct, (FO_OBJECT, FFTP_META))
STATUS(FO_GetProductList, (FO_OBJECT, META_LIST* /*products*/))

// Transfers. NCB: without the progress window.
STATUS(FO_UploadNewFileNCB, (FO_OBJECT, FFTP_META*, const char* /*path*/, int32_t, int32_t))
STATUS(FO_UploadNewFileViaAbort, (FO_OBJECT, FFTP_META*, const char* /*path*/, const char*))
STATUS(FO_GetMetaDataNCB, (FO_OBJECT, const char* /*name*/, FFTP_META*))
STATUS(FO_GetFileNCB, (FO_OBJECT, FFTP_META, const char* /*path*/))
STATUS(FO_GetMetaDataAndFileNCB, (FO_OBJECT, const char* /*name*/, FFTP_META*, const char*))
STATUS(FO_GetMetaDataAndFile, (FO_OBJECT, const char* /*name*/, FFTP_META*, const char*))
STATUS(FO_UpdateMetaDataNCB, (FO_OBJECT, FFTP_META))
STATUS(FO_UpdateMetaData, (FO_OBJECT, FFTP_META))
STATUS(FO_UpdateFileNCB, (FO_OBJECT, FFTP_META, const char* /*path*/, int32_t, int32_t))
STATUS(FO_UpdateFile, (FO_OBJECT, FFTP_META, const char* /*path*/, int32_t, int32_t))
STATUS(FO_UpdateFileAndMetaDataNCB, (FO_OBJECT, FFTP_META, const char*, int32_t, int32_t))
STATUS(FO_DeleteMetaDataNCB, (FO_OBJECT, FFTP_META))
STATUS(FO_DeleteMetaData, (FO_OBJECT, FFTP_META))
STATUS(FO_AddMetaDataAndFileToList, (FO_OBJECT, META_LIST, FFTP_META, const char* /*path*/))
STATUS(FO_UploadMetaListNCB, (FO_OBJECT, META_LIST))
STATUS(FO_UploadMetaList, (FO_OBJECT, META_LIST))
STATUS(FO_DownloadMetaListNCB, (FO_OBJECT, META_LIST, const char* /*folder*/))
STATUS(FO_ReloadSettingsNCB, (FO_OBJECT))
STATUS(FO_SetAuthSettings, (FO_OBJECT, const char* /*host*/, uint32_t /*port*/))
STATUS(FO_SearchNCB, (FO_OBJECT, FFTP_META /*query*/, META_LIST* /*results*/))
STATUS(FO_GetLatestVersion, (FO_OBJECT, const char* /*prodId*/, char* /*version*/, uint32_t))

} // extern "C"
