#include "TransferLibrary.h"

#include "ProductIds.h"
#include "TransferLibraryFile.h"

#include <cstring>

namespace {

// The folder of this program's file, without a trailing backslash. False when the path does not
// fit.
bool ProgramFolder(char* folder, size_t cap) {
    DWORD n = GetModuleFileNameA(nullptr, folder, static_cast<DWORD>(cap));
    if (n == 0 || n >= cap)
        return false;
    char* slash = std::strrchr(folder, '\\');
    if (slash == nullptr)
        return false;
    slash[0] = '\0';
    return true;
}

template <class Pointer> bool Resolve(HMODULE module, const char* name, Pointer& entry) {
    entry = reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return entry != nullptr;
}

} // namespace

TransferLibrary::~TransferLibrary() {
    Free();
}

bool TransferLibrary::Load() {
    Free();
    m_path[0] = '\0';
    char folder[MAX_PATH];
    if (!ProgramFolder(folder, sizeof folder) ||
        !TransferLibraryPathIn(folder, kTransferLibraryFile, m_path, sizeof m_path))
        return false;
    m_module.Reset(LoadTransferLibraryFile(m_path));
    if (!m_module.IsValid())
        return false;
    bool all = Resolve(m_module.Get(), "FO_CreateFftpObject", CreateFftpObject);
    all = Resolve(m_module.Get(), "FO_DeleteFftpObject", DeleteFftpObject) && all;
    all = Resolve(m_module.Get(), "FO_GetMetaData", GetMetaData) && all;
    all = Resolve(m_module.Get(), "FO_GetFile", GetFile) && all;
    all = Resolve(m_module.Get(), "FO_Search", Search) && all;
    all = Resolve(m_module.Get(), "FFTP_NewMetaData", NewMetaData) && all;
    all = Resolve(m_module.Get(), "FFTP_SetMetaDataValue", SetMetaDataValue) && all;
    all = Resolve(m_module.Get(), "FFTP_GetNumMetaInList", GetNumMetaInList) && all;
    all = Resolve(m_module.Get(), "FFTP_Get1MetaFromList", Get1MetaFromList) && all;
    all = Resolve(m_module.Get(), "FFTP_ReleaseMetaList", ReleaseMetaList) && all;
    all = Resolve(m_module.Get(), "FFTP_GetMetaDataValue", GetMetaDataValue) && all;
    all = Resolve(m_module.Get(), "FFTP_ReleaseMetaData", ReleaseMetaData) && all;
    all = Resolve(m_module.Get(), "FFTP_GetRawMetaDataSize", GetRawMetaDataSize) && all;
    all = Resolve(m_module.Get(), "FFTP_GetRawMetaDataCopy", GetRawMetaDataCopy) && all;
    all = Resolve(m_module.Get(), "FO_TranslateError", TranslateError) && all;
    if (!all)
        Free();
    return all;
}

const char* TransferLibrary::StatusText(FO_OBJECT object, FO_STATUS status) const {
    const char* text = TranslateError != nullptr ? TranslateError(object, status) : nullptr;
    return text != nullptr && text[0] != '\0' ? text : "the transfer library reports a failure";
}

void TransferLibrary::Free() {
    m_module.Close();
    CreateFftpObject = nullptr;
    DeleteFftpObject = nullptr;
    GetMetaData = nullptr;
    GetFile = nullptr;
    Search = nullptr;
    NewMetaData = nullptr;
    SetMetaDataValue = nullptr;
    GetNumMetaInList = nullptr;
    Get1MetaFromList = nullptr;
    ReleaseMetaList = nullptr;
    GetMetaDataValue = nullptr;
    ReleaseMetaData = nullptr;
    GetRawMetaDataSize = nullptr;
    GetRawMetaDataCopy = nullptr;
    TranslateError = nullptr;
}

void ReleaseTransferObject(const TransferLibrary& library, FO_OBJECT object) {
    library.DeleteFftpObject(object);
}

void ReleaseRecord(const TransferLibrary& library, FFTP_META record) {
    library.ReleaseMetaData(record);
}

void ReleaseList(const TransferLibrary& library, FFTP_LIST list) {
    library.ReleaseMetaList(list);
}
