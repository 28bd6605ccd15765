/*
 * Holds a constant table of entry point names of the transfer library, in their plain undecorated
 * form. It is data only: nothing here resolves or calls a name, and the bound kEntryPointCount
 * comes from outside this source. The table is not the full list of entry points the library
 * defines: FO_ReportFile, FO_GetPicture, FO_GetVersions, FO_GetFileVersion, FO_RateFile and
 * FO_GetOwnRating are not in it.
 */
#include "TransferEntryPoints.h"

namespace transfer {

// Names and kEntryPointCount must change together: one name too many does not compile, but one too
// few compiles and leaves a null pointer at the end. A forgotten comma does the same silently, as
// adjacent literals join into one name and the later ones move down an index. The order is by
// subject: records from index 0, lists from 18, user settings at 33 and 34, FO_ names from 35, the
// two advertising names last.
const char* const kEntryPointNames[kEntryPointCount] = {
    "FFTP_NewMetaData", "FFTP_NewMetaDataRaw", "FFTP_NewCopyMetaData", "FFTP_CopyMetaDataRaw",
    "FFTP_CopyMetaData", "FFTP_MetaDataAddRef", "FFTP_ReleaseMetaData", "FFTP_GetRawMetaDataSize",
    "FFTP_GetRawMetaDataCopy", "FFTP_GetMetaDataValue", "FFTP_GetMetaDataValueCopy",
    "FFTP_GetMetaDataCount", "FFTP_GetNthMetaDataValue", "FFTP_GetNthMetaDataValueCopy",
    "FFTP_SetMetaDataValue", "FFTP_DeleteMetaDataValue", "FFTP_GetMetaDataValueSize",
    "FFTP_GetRawMetaData", "FFTP_NewMetaList", "FFTP_NewMetaListRaw", "FFTP_NewCopyMetaList",
    "FFTP_CopyMetaList", "FFTP_CopyMetaListRaw", "FFTP_MetaListAddRef", "FFTP_ReleaseMetaList",
    "FFTP_GetRawMetaListSize", "FFTP_GetRawMetaList", "FFTP_GetRawMetaListCopy",
    "FFTP_AddToMetaList", "FFTP_SetMetaInList", "FFTP_RemoveFromMetaList",
    "FFTP_Get1MetaFromList", "FFTP_GetNumMetaInList", "FFTP_SaveUserSettings",
    "FFTP_LoadUserSettings", "FO_CreateFftpObject", "FO_CreateFftpObjectWithID",
    "FO_CreateFftpObjectWithIDAndHost", "FO_DeleteFftpObject", "FO_GetHost", "FO_SetHost",
    "FO_GetProdID", "FO_SetProdID", "FO_GetLanguage", "FO_SetLanguage", "FO_GetUser",
    "FO_SetUser", "FO_GetPassword", "FO_SetPassword", "FO_GetCompressFiles",
    "FO_SetCompressFiles", "FO_GetMaxTransferWait", "FO_SetMaxTransferWait",
    "FO_SetDialogParent", "FO_GetDialogParent", "FO_LoadUserSettings", "FO_GenerateTempFileName",
    "FO_FileExists", "FO_GetFileSize", "FO_EnableWaitCursorChanges", "FO_BeginWait", "FO_EndWait",
    "FO_DownloaderRegisterFileDataType", "FO_DownloaderUnregisterFileDataType",
    "FO_DownloaderGetFileDataTypeInfo", "FO_UpdateMetaFileSize", "FO_TranslateError",
    "FO_SetMinTransferDlgDisplayTime", "FO_GetMinTransferDlgDisplayTime", "FO_SetValidationInfo",
    "FO_ValidateUser", "FO_ChangeUserPassword", "FO_ChangePassword", "FO_AddValidationInfo",
    "FO_CreateMetaData", "FO_FreeMetaData", "FO_CreateMetaList", "FO_FreeMetaList",
    "FO_AddProductByMetaData", "FO_AddProductByDesc", "FO_RemoveProduct", "FO_GetProduct",
    "FO_UpdateProduct", "FO_GetProductList", "FO_UploadNewFileNCB", "FO_UploadNewFile",
    "FO_UploadNewFileViaAbort", "FO_GetMetaDataNCB", "FO_GetMetaData", "FO_GetMetaDataViaAbort",
    "FO_GetFileNCB", "FO_GetFile", "FO_GetMetaDataAndFileNCB", "FO_GetMetaDataAndFile",
    "FO_UpdateMetaDataNCB", "FO_UpdateMetaData", "FO_UpdateFileNCB", "FO_UpdateFile",
    "FO_UpdateFileAndMetaDataNCB", "FO_UpdateFileAndMetaData", "FO_DeleteMetaDataNCB",
    "FO_DeleteMetaData", "FO_AddMetaDataAndFileToList", "FO_UploadMetaListNCB",
    "FO_UploadMetaList", "FO_DownloadMetaListNCB", "FO_DownloadMetaList", "FO_ReloadSettingsNCB",
    "FO_SetAuthSettings", "FO_SearchNCB", "FO_Search", "FO_GetLatestVersion",
    "StartNetGravityAdProcessing", "StopNetGravityAdProcessing",
};

} // namespace transfer
