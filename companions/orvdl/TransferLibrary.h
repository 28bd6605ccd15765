// Orvfftp.dll as OrvDL uses it: loaded from OrvDL's own folder by its full path (never through
// the search path), with the entry points OrvDL calls resolved by name, and owners for the
// handles those entry points hand out.
#pragma once

#include "OrvfftpApi.h"
#include "Win32Owners.h"

#include <windows.h>

class TransferLibrary {
public:
    TransferLibrary() = default;
    // Frees the library.
    ~TransferLibrary();
    TransferLibrary(const TransferLibrary&) = delete;
    TransferLibrary& operator=(const TransferLibrary&) = delete;

    // Loads Orvfftp.dll from the folder of this program and resolves every entry point below.
    // False when it cannot be loaded or lacks one of those it needs: nothing is then held, and
    // Path() names the file tried.
    bool Load();
    const char* Path() const { return m_path; }

    // The entry points, each named "Call" followed by the export it calls (CallFO_GetFile calls
    // FO_GetFile); all set once Load succeeded, all null otherwise.
    PFN_FO_CreateFftpObject CallFO_CreateFftpObject = nullptr;
    PFN_FO_DeleteFftpObject CallFO_DeleteFftpObject = nullptr;
    PFN_FO_GetMetaData CallFO_GetMetaData = nullptr;
    PFN_FO_GetFile CallFO_GetFile = nullptr;
    PFN_FO_Search CallFO_Search = nullptr;
    PFN_FFTP_NewMetaData CallFFTP_NewMetaData = nullptr;
    PFN_FFTP_SetMetaDataValue CallFFTP_SetMetaDataValue = nullptr;
    PFN_FFTP_GetNumMetaInList CallFFTP_GetNumMetaInList = nullptr;
    PFN_FFTP_Get1MetaFromList CallFFTP_Get1MetaFromList = nullptr;
    PFN_FFTP_ReleaseMetaList CallFFTP_ReleaseMetaList = nullptr;
    PFN_FFTP_GetMetaDataValue CallFFTP_GetMetaDataValue = nullptr;
    PFN_FFTP_ReleaseMetaData CallFFTP_ReleaseMetaData = nullptr;
    PFN_FFTP_GetRawMetaDataSize CallFFTP_GetRawMetaDataSize = nullptr;
    PFN_FFTP_GetRawMetaDataCopy CallFFTP_GetRawMetaDataCopy = nullptr;
    PFN_FO_TranslateError CallFO_TranslateError = nullptr;
    PFN_FO_ValidateUser CallFO_ValidateUser = nullptr;
    PFN_FO_GetUser CallFO_GetUser = nullptr;
    PFN_FO_ReportFile CallFO_ReportFile = nullptr;
    PFN_FO_GetPicture CallFO_GetPicture = nullptr;
    // Optional: a library without ratings and kept versions lacks them, and each then answers
    // FO_ERROR_NOT_RESOLVED (its out-parameter as the call leaves it on failure). Never null
    // once Load succeeded.
    PFN_FO_GetVersions CallFO_GetVersions = nullptr;
    PFN_FO_GetFileVersion CallFO_GetFileVersion = nullptr;
    PFN_FO_RateFile CallFO_RateFile = nullptr;
    PFN_FO_GetOwnRating CallFO_GetOwnRating = nullptr;

    // The library's text for status, never null.
    const char* StatusText(FO_OBJECT object, FO_STATUS status) const;

private:
    void Free();

    ModuleHandle m_module;
    char m_path[MAX_PATH] = {};
};

// A handle of the library's and the entry point that releases it, which receives the library
// and the handle; the owner keeps the library beside the handle, and is made for it:
// LibraryHandle<...> owner(library).
template <class Value, void (*Release)(const TransferLibrary&, Value)> struct LibraryHandleTraits {
    using Handle = Value;
    // Not explicit: an owner is made from the library alone.
    LibraryHandleTraits(const TransferLibrary& library) : library(&library) {}
    static Handle Invalid() { return Handle{}; }
    static bool IsValid(Handle handle) { return handle != Handle{}; }
    void Close(Handle handle) const { Release(*library, handle); }
    const TransferLibrary* library;
};
template <class Value, void (*Release)(const TransferLibrary&, Value)>
using LibraryHandle = UniqueHandle<LibraryHandleTraits<Value, Release>>;

void ReleaseTransferObject(const TransferLibrary& library, FO_OBJECT object);
void ReleaseRecord(const TransferLibrary& library, FFTP_META record);
void ReleaseList(const TransferLibrary& library, FFTP_LIST list);

// A transfer object (FO_DeleteFftpObject), a record (FFTP_ReleaseMetaData), a list of records
// (FFTP_ReleaseMetaList).
using TransferObjectHandle = LibraryHandle<FO_OBJECT, ReleaseTransferObject>;
using RecordHandle = LibraryHandle<FFTP_META, ReleaseRecord>;
using RecordListHandle = LibraryHandle<FFTP_LIST, ReleaseList>;
