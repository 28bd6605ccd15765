/*
 * Ties a library object's handle to a C++ lifetime and passes it as the first argument of every
 * operation. The library has to be loaded before construction, because the handle is fetched once
 * and a later load does not replace a 0, and it has to stay loaded until destruction, because
 * after the last unload the delete call is skipped.
 */
#include "TransferObject.h"

#include "TransferCalls.h"

TransferObject::TransferObject() : m_handle(CallFO_CreateFftpObject()) {}

TransferObject::~TransferObject() {
    CallFO_DeleteFftpObject(m_handle);
}

void TransferObject::SetProdID(const char* dataType) {
    CallFO_SetProdID(m_handle, dataType);
}

const char* TransferObject::GetUser() {
    return CallFO_GetUser(m_handle);
}

void TransferObject::SetCompressFiles(uint32_t flag) {
    CallFO_SetCompressFiles(m_handle, flag);
}

void TransferObject::SetDialogParent(HWND window) {
    CallFO_SetDialogParent(m_handle, window);
}

FO_STATUS TransferObject::ValidateUser(HWND window, uint32_t flag) {
    return CallFO_ValidateUser(m_handle, window, flag);
}

FO_STATUS TransferObject::GetMetaDataViaAbort(const char* name, FFTP_META* record,
                                              const char* waitText) {
    return CallFO_GetMetaDataViaAbort(m_handle, name, record, waitText);
}

FO_STATUS TransferObject::UploadNewFile(FFTP_META* record, const char* path, int32_t a, int32_t b) {
    return CallFO_UploadNewFile(m_handle, record, path, a, b);
}

// Unlike UploadNewFile, this takes the record by value, so the caller's handle variable stays as
// it was.
FO_STATUS TransferObject::UpdateFileAndMetaData(FFTP_META record, const char* path, int32_t a,
                                                int32_t b) {
    return CallFO_UpdateFileAndMetaData(m_handle, record, path, a, b);
}

void TransferObject::FreeMetaData(FFTP_META record) {
    CallFO_FreeMetaData(m_handle, record);
}

const char* TransferObject::TranslateError(FO_STATUS status) {
    return CallFO_TranslateError(m_handle, status);
}
