/*
 * Drives Orvfftp.dll from a given folder through its exported functions, which are looked up by
 * name when the client is made. One library object is created then, serves all calls and is
 * deleted with the client. The calls that work on files, records or the sign-in first ask IsReady,
 * so a missing library or export becomes an error or an empty result instead of a call through a
 * null pointer. Signing in needs a second thread, which fills in the dialog that the library
 * opens.
 */
#include "ExchangeClient.h"

#include "WindowDriver.h"

#include <cstring>

namespace {

// Takes the function type from the member it fills; an export that is not found leaves null there.
// The step through void (*)() keeps compilers from warning about a cast between unlike function
// types.
template <class F> void Resolve(HMODULE module, const char* name, F& function) {
    function = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// What the thread that answers this process's sign-in dialog types.
struct SignInAnswer {
    std::string account;
    std::string password;
    // Written by the thread and read by SignIn only after the thread has ended, so it needs no
    // lock.
    bool answered = false;
};

// Looks every 20 ms for the visible sign-in dialog of this process, fills in both fields and then
// presses OK. It gives up after kDefaultWaitMs, which leaves answered false.
DWORD WINAPI AnswerSignIn(void* parameter) {
    auto* answer = static_cast<SignInAnswer*>(parameter);
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    while (GetTickCount() - start < kDefaultWaitMs) {
        for (HWND dialog : ProcessWindows(GetCurrentProcessId(), kDialogClass)) {
            if (!IsWindowVisible(dialog) || WindowCaption(dialog) != kSignInCaption)
                continue;
            SetDlgItemTextA(dialog, kSignInAccountEdit, answer->account.c_str());
            SetDlgItemTextA(dialog, kSignInPasswordEdit, answer->password.c_str());
            answer->answered = PressButton(dialog, IDOK);
            return 0;
        }
        Sleep(20);
    }
    return 0;
}

} // namespace

ExchangeClient::ExchangeClient(const std::string& folder) {
    m_module.Reset(LoadLibraryA((folder + "\\Orvfftp.dll").c_str()));
    if (!m_module.IsValid())
        return;
    Resolve(m_module.Get(), "FFTP_NewMetaData", m_newMetaData);
    Resolve(m_module.Get(), "FFTP_ReleaseMetaData", m_releaseMetaData);
    Resolve(m_module.Get(), "FFTP_GetMetaDataValue", m_getValue);
    Resolve(m_module.Get(), "FFTP_SetMetaDataValue", m_setValue);
    Resolve(m_module.Get(), "FO_CreateFftpObject", m_create);
    Resolve(m_module.Get(), "FO_DeleteFftpObject", m_delete);
    Resolve(m_module.Get(), "FO_GetMetaData", m_getMetaData);
    Resolve(m_module.Get(), "FO_GetFile", m_getFile);
    Resolve(m_module.Get(), "FO_FreeMetaData", m_freeMetaData);
    Resolve(m_module.Get(), "FO_ValidateUser", m_validateUser);
    Resolve(m_module.Get(), "FO_UploadNewFile", m_uploadNew);
    Resolve(m_module.Get(), "FO_UpdateFileAndMetaData", m_update);
    Resolve(m_module.Get(), "FO_TranslateError", m_translate);
    if (m_create != nullptr)
        m_object = m_create();
}

// The body runs before the members are destroyed, so the object is deleted while m_module still
// holds the library.
ExchangeClient::~ExchangeClient() {
    if (m_object != 0 && m_delete != nullptr)
        m_delete(m_object);
}

// m_delete is not asked for here, as the destructor checks it itself.
bool ExchangeClient::IsReady() const {
    return m_object != 0 && m_newMetaData && m_releaseMetaData && m_getValue && m_setValue &&
           m_getMetaData && m_getFile && m_freeMetaData && m_validateUser && m_uploadNew &&
           m_update && m_translate;
}

// Gives no value when the record cannot be had. A key for which the library returns null is left
// out of the result, so it differs from a key with an empty value.
std::optional<MetadataValues> ExchangeClient::Record(const std::string& name,
                                                     const std::vector<std::string>& keys) {
    FFTP_META record = 0;
    if (!IsReady() || m_getMetaData(m_object, name.c_str(), &record) != FO_OK || record == 0)
        return std::nullopt;
    MetadataValues values;
    for (const std::string& key : keys) {
        if (const char* value = m_getValue(record, key.c_str(), 0))
            values[key] = value;
    }
    // Records from m_getMetaData go back through this call, those of NewRecord through
    // m_releaseMetaData. The values were copied into strings before.
    m_freeMetaData(m_object, record);
    return values;
}

FO_STATUS ExchangeClient::Fetch(const std::string& name, const std::string& destPath) {
    if (!IsReady())
        return FO_ERROR_NOT_RESOLVED;
    return m_getFile(m_object, name.c_str(), destPath.c_str(), nullptr, nullptr);
}

FO_STATUS ExchangeClient::SignIn(const std::string& account, const std::string& password) {
    if (!IsReady())
        return FO_ERROR_NOT_RESOLVED;
    SignInAnswer answer{account, password};
    // Started before m_validateUser, which does not return while its dialog waits for an answer.
    ThreadHandle thread(CreateThread(nullptr, 0, AnswerSignIn, &answer, 0, nullptr));
    if (!thread.IsValid())
        return FO_ERROR_NOT_RESOLVED;
    FO_STATUS status = m_validateUser(m_object, nullptr, 1);
    // The thread uses answer on this stack, so SignIn must not return before it ends. The wait is
    // bounded by the thread's own deadline; if no dialog appears, it lasts until then and the
    // result is FO_ERROR_USER_CANCELLED.
    WaitForSingleObject(thread.Get(), INFINITE);
    return answer.answered ? status : FO_ERROR_USER_CANCELLED;
}

// Callers check IsReady first and release the record afterwards. The size counts the closing null:
// "abc" is passed as 4.
FFTP_META ExchangeClient::NewRecord(const MetadataValues& values) {
    FFTP_META record = m_newMetaData();
    for (const auto& [key, value] : values)
        m_setValue(record, key.c_str(), value.c_str(), static_cast<uint32_t>(value.size() + 1));
    return record;
}

FO_STATUS ExchangeClient::SendNew(const std::string& path, const MetadataValues& values) {
    if (!IsReady())
        return FO_ERROR_NOT_RESOLVED;
    FFTP_META record = NewRecord(values);
    // Takes the record's address, unlike m_update, so what is released below is the handle that
    // record holds after the call.
    FO_STATUS status = m_uploadNew(m_object, &record, path.c_str(), -1, -1);
    m_releaseMetaData(record);
    return status;
}

FO_STATUS ExchangeClient::Replace(const std::string& path, const MetadataValues& values) {
    if (!IsReady())
        return FO_ERROR_NOT_RESOLVED;
    FFTP_META record = NewRecord(values);
    FO_STATUS status = m_update(m_object, record, path.c_str(), -1, -1);
    m_releaseMetaData(record);
    return status;
}

// Needs only its own export, not IsReady; without it, or without a text for the status, the result
// is empty.
std::string ExchangeClient::TranslateError(FO_STATUS status) {
    const char* text = m_translate != nullptr ? m_translate(m_object, status) : nullptr;
    return text != nullptr ? text : std::string();
}
