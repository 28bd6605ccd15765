// Positions, in the transfer library's lookup order (transfer::kEntryPointNames), of the entry
// points that the program calls. Free of windows.h.
#pragma once

#include <cstddef>

// Each value is a position in the lookup list, not a running count; the gaps are entry points that
// the program does not call. Give a new enumerator its number explicitly, and add its row to
// kCalledEntries, since nothing here ties the two together.
enum TransferEntry : size_t {
    ENTRY_FFTP_NewMetaData = 0,
    ENTRY_FFTP_NewMetaDataRaw = 1,
    ENTRY_FFTP_NewCopyMetaData = 2,
    // Without its number this would become 3, the value after the one above, and name another
    // position.
    ENTRY_FFTP_MetaDataAddRef = 5,
    ENTRY_FFTP_ReleaseMetaData = 6,
    ENTRY_FFTP_GetMetaDataValue = 9,
    ENTRY_FFTP_SetMetaDataValue = 14,
    ENTRY_FFTP_DeleteMetaDataValue = 15,
    ENTRY_FO_CreateFftpObject = 35,
    ENTRY_FO_DeleteFftpObject = 38,
    ENTRY_FO_SetProdID = 42,
    ENTRY_FO_GetUser = 45,
    ENTRY_FO_SetCompressFiles = 50,
    ENTRY_FO_SetDialogParent = 53,
    ENTRY_FO_FileExists = 57,
    ENTRY_FO_GetFileSize = 58,
    // This and the next are neighbours of the same type, so swapped numbers would still compile;
    // only comparing the names with the lookup list shows it.
    ENTRY_FO_DownloaderRegisterFileDataType = 62,
    ENTRY_FO_DownloaderUnregisterFileDataType = 63,
    ENTRY_FO_TranslateError = 66,
    ENTRY_FO_ValidateUser = 70,
    ENTRY_FO_FreeMetaData = 75,
    ENTRY_FO_UploadNewFile = 85,
    ENTRY_FO_GetMetaDataViaAbort = 89,
    ENTRY_FO_UpdateFileAndMetaData = 99,
    // With 113 as the highest position, the lookup list needs at least 114 names.
    ENTRY_StartNetGravityAdProcessing = 112,
    ENTRY_StopNetGravityAdProcessing = 113,
};

// Pairs a position with the name expected there, so a check can go through the rows and compare
// each name with the one in the lookup list: position 35, for example, must hold
// "FO_CreateFftpObject". Compare the characters, not the pointers, since equal literals need not
// share an address.
struct CalledEntry {
    TransferEntry index;
    const char* name;
};

// Every entry point the call layer uses, with its name, so that the positions can be checked
// against the lookup list.
constexpr CalledEntry kCalledEntries[] = {
    {ENTRY_FFTP_NewMetaData, "FFTP_NewMetaData"},
    {ENTRY_FFTP_NewMetaDataRaw, "FFTP_NewMetaDataRaw"},
    {ENTRY_FFTP_NewCopyMetaData, "FFTP_NewCopyMetaData"},
    {ENTRY_FFTP_MetaDataAddRef, "FFTP_MetaDataAddRef"},
    {ENTRY_FFTP_ReleaseMetaData, "FFTP_ReleaseMetaData"},
    {ENTRY_FFTP_GetMetaDataValue, "FFTP_GetMetaDataValue"},
    {ENTRY_FFTP_SetMetaDataValue, "FFTP_SetMetaDataValue"},
    {ENTRY_FFTP_DeleteMetaDataValue, "FFTP_DeleteMetaDataValue"},
    {ENTRY_FO_CreateFftpObject, "FO_CreateFftpObject"},
    {ENTRY_FO_DeleteFftpObject, "FO_DeleteFftpObject"},
    {ENTRY_FO_SetProdID, "FO_SetProdID"},
    {ENTRY_FO_GetUser, "FO_GetUser"},
    {ENTRY_FO_SetCompressFiles, "FO_SetCompressFiles"},
    {ENTRY_FO_SetDialogParent, "FO_SetDialogParent"},
    {ENTRY_FO_FileExists, "FO_FileExists"},
    {ENTRY_FO_GetFileSize, "FO_GetFileSize"},
    {ENTRY_FO_DownloaderRegisterFileDataType, "FO_DownloaderRegisterFileDataType"},
    {ENTRY_FO_DownloaderUnregisterFileDataType, "FO_DownloaderUnregisterFileDataType"},
    {ENTRY_FO_TranslateError, "FO_TranslateError"},
    {ENTRY_FO_ValidateUser, "FO_ValidateUser"},
    {ENTRY_FO_FreeMetaData, "FO_FreeMetaData"},
    {ENTRY_FO_UploadNewFile, "FO_UploadNewFile"},
    {ENTRY_FO_GetMetaDataViaAbort, "FO_GetMetaDataViaAbort"},
    {ENTRY_FO_UpdateFileAndMetaData, "FO_UpdateFileAndMetaData"},
    {ENTRY_StartNetGravityAdProcessing, "StartNetGravityAdProcessing"},
    {ENTRY_StopNetGravityAdProcessing, "StopNetGravityAdProcessing"},
};
