// The exchange as another program of the product sees it: the built Orvfftp.dll loaded into the
// test, asked for the stored record and archive of a name, and signed in to send files itself
// (its sign-in dialog is answered from a second thread).
#pragma once

#include "OrvfftpApi.h"
#include "Win32Owners.h"

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using MetadataValues = std::map<std::string, std::string>;

class ExchangeClient {
public:
    // Loads the library from folder; IsReady() says whether it loaded whole.
    explicit ExchangeClient(const std::string& folder);
    ~ExchangeClient();
    ExchangeClient(const ExchangeClient&) = delete;
    ExchangeClient& operator=(const ExchangeClient&) = delete;

    bool IsReady() const;

    // The stored record of name, read for the keys asked (absent keys are left out); none when
    // the exchange holds no such file.
    std::optional<MetadataValues> Record(const std::string& name,
                                         const std::vector<std::string>& keys);
    // Copies the stored archive of name to destPath; the library's status.
    FO_STATUS Fetch(const std::string& name, const std::string& destPath);

    // Signs in as account with password (the account must exist).
    FO_STATUS SignIn(const std::string& account, const std::string& password);
    // Sends the archive at path as a new file, or over the stored one of its name, with a record
    // holding values.
    FO_STATUS SendNew(const std::string& path, const MetadataValues& values);
    FO_STATUS Replace(const std::string& path, const MetadataValues& values);

    std::string TranslateError(FO_STATUS status);

private:
    FFTP_META NewRecord(const MetadataValues& values);

    ModuleHandle m_module;
    FO_OBJECT m_object = 0;
    PFN_FFTP_NewMetaData m_newMetaData = nullptr;
    PFN_FFTP_ReleaseMetaData m_releaseMetaData = nullptr;
    PFN_FFTP_GetMetaDataValue m_getValue = nullptr;
    PFN_FFTP_SetMetaDataValue m_setValue = nullptr;
    PFN_FO_CreateFftpObject m_create = nullptr;
    PFN_FO_DeleteFftpObject m_delete = nullptr;
    PFN_FO_GetMetaData m_getMetaData = nullptr;
    PFN_FO_GetFile m_getFile = nullptr;
    PFN_FO_FreeMetaData m_freeMetaData = nullptr;
    PFN_FO_ValidateUser m_validateUser = nullptr;
    PFN_FO_UploadNewFile m_uploadNew = nullptr;
    PFN_FO_UpdateFileAndMetaData m_update = nullptr;
    PFN_FO_TranslateError m_translate = nullptr;
};
