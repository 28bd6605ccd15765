// TransferObject owns one transfer object of the transfer library, from FO_CreateFftpObject in
// its constructor to FO_DeleteFftpObject in its destructor. Every operation goes through the
// call layer, so without a loaded library it does nothing and answers the call layer's fallback.
#pragma once

#include "OrvfftpApi.h"

class TransferObject {
public:
    TransferObject();
    ~TransferObject();
    TransferObject(const TransferObject&) = delete;
    TransferObject& operator=(const TransferObject&) = delete;

    FO_OBJECT Handle() const { return m_handle; }

    void SetProdID(const char* dataType);
    // The signed-in account name; the text stays the library's.
    const char* GetUser();
    void SetCompressFiles(uint32_t flag);
    void SetDialogParent(HWND window);
    FO_STATUS ValidateUser(HWND window, uint32_t flag);
    FO_STATUS GetMetaDataViaAbort(const char* name, FFTP_META* record, const char* waitText);
    FO_STATUS UploadNewFile(FFTP_META* record, const char* path, int32_t a, int32_t b);
    FO_STATUS UpdateFileAndMetaData(FFTP_META record, const char* path, int32_t a, int32_t b);
    void FreeMetaData(FFTP_META record);
    // A text for status; the text stays the library's.
    const char* TranslateError(FO_STATUS status);

private:
    FO_OBJECT m_handle;
};
