#include "TransferObject.h"

#include "TransferCalls.h"

TransferObject::TransferObject() : m_handle(FO_CreateFftpObject()) {}

TransferObject::~TransferObject() {
    FO_DeleteFftpObject(m_handle);
}

void TransferObject::SetProdID(const char* dataType) {
    FO_SetProdID(m_handle, dataType);
}

const char* TransferObject::GetUser() {
    return FO_GetUser(m_handle);
}

void TransferObject::SetCompressFiles(uint32_t flag) {
    FO_SetCompressFiles(m_handle, flag);
}

void TransferObject::SetDialogParent(HWND window) {
    FO_SetDialogParent(m_handle, window);
}

FO_STATUS TransferObject::ValidateUser(HWND window, uint32_t flag) {
    return FO_ValidateUser(m_handle, window, flag);
}

FO_STATUS TransferObject::GetMetaDataViaAbort(const char* name, FFTP_META* record,
                                              const char* waitText) {
    return FO_GetMetaDataViaAbort(m_handle, name, record, waitText);
}

FO_STATUS TransferObject::UploadNewFile(FFTP_META* record, const char* path, int32_t a, int32_t b) {
    return FO_UploadNewFile(m_handle, record, path, a, b);
}

FO_STATUS TransferObject::UpdateFileAndMetaData(FFTP_META record, const char* path, int32_t a,
                                                int32_t b) {
    return FO_UpdateFileAndMetaData(m_handle, record, path, a, b);
}

void TransferObject::FreeMetaData(FFTP_META record) {
    FO_FreeMetaData(m_handle, record);
}

const char* TransferObject::TranslateError(FO_STATUS status) {
    return FO_TranslateError(m_handle, status);
}
