/*
 * Binds the program at run time to the transfer library that lies beside its own executable. Load
 * builds the full path, maps the file and fills one function pointer per export. If a needed
 * export is missing, Free empties the object again; a missing optional one is replaced by a local
 * function that answers FO_ERROR_NOT_RESOLVED. The release functions at the end call through the
 * same pointers, so a handle has to be given back while the library is still loaded.
 */
#include "TransferLibrary.h"

#include "ProductIds.h"
#include "TransferLibraryFile.h"

#include <cstring>

namespace {

// The folder of this program's file, without a trailing backslash. False when the path does not
// fit.
bool ProgramFolder(char* folder, size_t cap) {
    DWORD n = GetModuleFileNameA(nullptr, folder, static_cast<DWORD>(cap));
    // The call returns 0 on failure and cap itself when it had to cut the path short, so n >= cap
    // catches a path that did not fit.
    if (n == 0 || n >= cap)
        return false;
    // Cutting at the last backslash leaves the folder: "C:\Games\Orv\app.exe" becomes
    // "C:\Games\Orv".
    char* slash = std::strrchr(folder, '\\');
    if (slash == nullptr)
        return false;
    slash[0] = '\0';
    return true;
}

// Looks up one export and overwrites entry either way, so a missing name leaves it null and the
// answer false.
template <class Pointer> bool Resolve(HMODULE module, const char* name, Pointer& entry) {
    entry = reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return entry != nullptr;
}

// The optional entry point name, or when the library lacks it absent, which answers that it is
// not there.
template <class Pointer>
void ResolveOptional(HMODULE module, const char* name, Pointer& entry, Pointer absent) {
    // The fallback is called through the library's own pointer type, so its parameters and calling
    // convention have to match those of the export.
    if (!Resolve(module, name, entry))
        entry = absent;
}

// What an optional entry point the library lacks answers; out-parameters stay as they are.
FO_STATUS ORVFFTP_CALL VersionsAbsent(FO_OBJECT, const char*, FFTP_LIST*) {
    return FO_ERROR_NOT_RESOLVED;
}
FO_STATUS ORVFFTP_CALL FileVersionAbsent(FO_OBJECT, const char*, const char*, const char*,
                                         FO_PROGRESS_PROC, void*) {
    return FO_ERROR_NOT_RESOLVED;
}
FO_STATUS ORVFFTP_CALL RateFileAbsent(FO_OBJECT, const char*, uint32_t) {
    return FO_ERROR_NOT_RESOLVED;
}
FO_STATUS ORVFFTP_CALL OwnRatingAbsent(FO_OBJECT, const char*, uint32_t*) {
    return FO_ERROR_NOT_RESOLVED;
}

} // namespace

TransferLibrary::~TransferLibrary() {
    Free();
}

bool TransferLibrary::Load() {
    // A repeated Load starts from nothing. Free leaves m_path alone, so it is cleared separately;
    // after a failed load it still names the file that was tried.
    Free();
    m_path[0] = '\0';
    char folder[MAX_PATH];
    if (!ProgramFolder(folder, sizeof folder) ||
        !TransferLibraryPathIn(folder, kTransferLibraryFile, m_path, sizeof m_path))
        return false;
    m_module.Reset(LoadTransferLibraryFile(m_path));
    if (!m_module.IsValid())
        return false;
    bool all = Resolve(m_module.Get(), "FO_CreateFftpObject", CallFO_CreateFftpObject);
    // Resolve stands to the left of && so that it runs even after an earlier miss; with all first,
    // the remaining look-ups would be skipped.
    all = Resolve(m_module.Get(), "FO_DeleteFftpObject", CallFO_DeleteFftpObject) && all;
    all = Resolve(m_module.Get(), "FO_GetMetaData", CallFO_GetMetaData) && all;
    all = Resolve(m_module.Get(), "FO_GetFile", CallFO_GetFile) && all;
    all = Resolve(m_module.Get(), "FO_Search", CallFO_Search) && all;
    all = Resolve(m_module.Get(), "FFTP_NewMetaData", CallFFTP_NewMetaData) && all;
    all = Resolve(m_module.Get(), "FFTP_SetMetaDataValue", CallFFTP_SetMetaDataValue) && all;
    all = Resolve(m_module.Get(), "FFTP_GetNumMetaInList", CallFFTP_GetNumMetaInList) && all;
    all = Resolve(m_module.Get(), "FFTP_Get1MetaFromList", CallFFTP_Get1MetaFromList) && all;
    all = Resolve(m_module.Get(), "FFTP_ReleaseMetaList", CallFFTP_ReleaseMetaList) && all;
    all = Resolve(m_module.Get(), "FFTP_GetMetaDataValue", CallFFTP_GetMetaDataValue) && all;
    all = Resolve(m_module.Get(), "FFTP_ReleaseMetaData", CallFFTP_ReleaseMetaData) && all;
    all = Resolve(m_module.Get(), "FFTP_GetRawMetaDataSize", CallFFTP_GetRawMetaDataSize) && all;
    all = Resolve(m_module.Get(), "FFTP_GetRawMetaDataCopy", CallFFTP_GetRawMetaDataCopy) && all;
    all = Resolve(m_module.Get(), "FO_TranslateError", CallFO_TranslateError) && all;
    all = Resolve(m_module.Get(), "FO_ValidateUser", CallFO_ValidateUser) && all;
    all = Resolve(m_module.Get(), "FO_GetUser", CallFO_GetUser) && all;
    all = Resolve(m_module.Get(), "FO_ReportFile", CallFO_ReportFile) && all;
    all = Resolve(m_module.Get(), "FO_GetPicture", CallFO_GetPicture) && all;
    // One missing export is enough to drop the whole set, so callers never meet a half-filled
    // table.
    if (!all) {
        Free();
        return false;
    }
    ResolveOptional(m_module.Get(), "FO_GetVersions", CallFO_GetVersions, &VersionsAbsent);
    ResolveOptional(m_module.Get(), "FO_GetFileVersion", CallFO_GetFileVersion, &FileVersionAbsent);
    ResolveOptional(m_module.Get(), "FO_RateFile", CallFO_RateFile, &RateFileAbsent);
    ResolveOptional(m_module.Get(), "FO_GetOwnRating", CallFO_GetOwnRating, &OwnRatingAbsent);
    return true;
}

const char* TransferLibrary::StatusText(FO_OBJECT object, FO_STATUS status) const {
    // The pointer is null until Load succeeds, so the check lets this be called after a failed
    // Load too. An empty text from the library gets the fixed sentence as well.
    const char* text =
        CallFO_TranslateError != nullptr ? CallFO_TranslateError(object, status) : nullptr;
    return text != nullptr && text[0] != '\0' ? text : "the transfer library reports a failure";
}

void TransferLibrary::Free() {
    // Once the module is closed the pointers lead nowhere, hence the nulls below. An entry point
    // added to Load needs its line here too.
    m_module.Close();
    CallFO_CreateFftpObject = nullptr;
    CallFO_DeleteFftpObject = nullptr;
    CallFO_GetMetaData = nullptr;
    CallFO_GetFile = nullptr;
    CallFO_Search = nullptr;
    CallFFTP_NewMetaData = nullptr;
    CallFFTP_SetMetaDataValue = nullptr;
    CallFFTP_GetNumMetaInList = nullptr;
    CallFFTP_Get1MetaFromList = nullptr;
    CallFFTP_ReleaseMetaList = nullptr;
    CallFFTP_GetMetaDataValue = nullptr;
    CallFFTP_ReleaseMetaData = nullptr;
    CallFFTP_GetRawMetaDataSize = nullptr;
    CallFFTP_GetRawMetaDataCopy = nullptr;
    CallFO_TranslateError = nullptr;
    CallFO_ValidateUser = nullptr;
    CallFO_GetUser = nullptr;
    CallFO_ReportFile = nullptr;
    CallFO_GetPicture = nullptr;
    CallFO_GetVersions = nullptr;
    CallFO_GetFileVersion = nullptr;
    CallFO_RateFile = nullptr;
    CallFO_GetOwnRating = nullptr;
}

// The three release functions give LibraryHandleTraits a plain function to name as its template
// argument. They do not test the entry point, which Free sets to null, so owners must end before
// the library is freed.
void ReleaseTransferObject(const TransferLibrary& library, FO_OBJECT object) {
    library.CallFO_DeleteFftpObject(object);
}

void ReleaseRecord(const TransferLibrary& library, FFTP_META record) {
    library.CallFFTP_ReleaseMetaData(record);
}

void ReleaseList(const TransferLibrary& library, FFTP_LIST list) {
    library.CallFFTP_ReleaseMetaList(list);
}
