#include "TransferLibrary.h"

#include "BoundedText.h"

#include <cstring>

namespace {

constexpr char kLibraryFile[] = "Orvfftp.dll";

// The folder of this program's file, with its trailing backslash. False when the path does not
// fit.
bool ProgramFolder(char* folder, size_t cap) {
    DWORD n = GetModuleFileNameA(nullptr, folder, static_cast<DWORD>(cap));
    if (n == 0 || n >= cap)
        return false;
    char* slash = std::strrchr(folder, '\\');
    if (slash == nullptr)
        return false;
    slash[1] = '\0';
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
    if (!ProgramFolder(m_path, sizeof m_path) || !AppendText(m_path, sizeof m_path, kLibraryFile))
        return false;
    // The full path; the altered search order finds the library's own dependencies beside it.
    m_module = LoadLibraryExA(m_path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (m_module == nullptr)
        return false;
    bool all = Resolve(m_module, "FO_CreateFftpObject", CreateFftpObject);
    all = Resolve(m_module, "FO_DeleteFftpObject", DeleteFftpObject) && all;
    all = Resolve(m_module, "FO_GetMetaData", GetMetaData) && all;
    all = Resolve(m_module, "FO_GetFile", GetFile) && all;
    all = Resolve(m_module, "FO_DownloadMetaList", DownloadMetaList) && all;
    all = Resolve(m_module, "FFTP_GetNumMetaInList", GetNumMetaInList) && all;
    all = Resolve(m_module, "FFTP_Get1MetaFromList", Get1MetaFromList) && all;
    all = Resolve(m_module, "FFTP_ReleaseMetaList", ReleaseMetaList) && all;
    all = Resolve(m_module, "FFTP_GetMetaDataValue", GetMetaDataValue) && all;
    all = Resolve(m_module, "FFTP_ReleaseMetaData", ReleaseMetaData) && all;
    all = Resolve(m_module, "FFTP_GetRawMetaDataSize", GetRawMetaDataSize) && all;
    all = Resolve(m_module, "FFTP_GetRawMetaDataCopy", GetRawMetaDataCopy) && all;
    all = Resolve(m_module, "FO_TranslateError", TranslateError) && all;
    if (!all)
        Free();
    return all;
}

const char* TransferLibrary::StatusText(FO_OBJECT object, FO_STATUS status) const {
    const char* text = TranslateError != nullptr ? TranslateError(object, status) : nullptr;
    return text != nullptr && text[0] != '\0' ? text : "the transfer library reports a failure";
}

void TransferLibrary::Free() {
    if (m_module != nullptr)
        FreeLibrary(m_module);
    m_module = nullptr;
    CreateFftpObject = nullptr;
    DeleteFftpObject = nullptr;
    GetMetaData = nullptr;
    GetFile = nullptr;
    DownloadMetaList = nullptr;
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
