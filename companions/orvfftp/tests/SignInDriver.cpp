/*
 * Drives the modal sign-in from a test. SignInRun calls FO_ValidateUser on a thread of its own,
 * because that call blocks while its windows are open, and the test thread meanwhile finds those
 * windows, fills them in and presses their buttons. SignInThroughDialog joins these steps into one
 * call, with 0xFFFFFFFF as its answer when the sign-in could not be driven to its end.
 */
#include "SignInDriver.h"

#include "WindowDriver.h"

namespace {

constexpr DWORD kPollMs = 20;

// A visible sign-in window of this process: the dialog (withEdit) or the question box.
HWND FindSignInWindow(bool withEdit) {
    // Both windows share class and caption; only the dialog has the account edit, which tells them
    // apart.
    for (HWND window : ProcessWindows(GetCurrentProcessId(), kDialogClass)) {
        if (IsWindowVisible(window) && WindowCaption(window) == kSignInCaption &&
            (GetDlgItem(window, kSignInAccountEdit) != nullptr) == withEdit)
            return window;
    }
    return nullptr;
}

} // namespace

SignInRun::SignInRun(const OrvfftpApi& api, FO_OBJECT object, bool withOwner)
    : m_api(api), m_object(object), m_withOwner(withOwner) {
    m_thread.Reset(CreateThread(nullptr, 0, Body, this, 0, nullptr));
}

// Waits without a limit for the call to return, because the thread uses this object. Each pass
// declines whatever window is open, so a test may leave at any stage. Messages are posted, not
// sent, so that this thread never blocks on the dialog.
SignInRun::~SignInRun() {
    if (!m_thread.IsValid())
        return;
    while (WaitForSingleObject(m_thread.Get(), kPollMs) == WAIT_TIMEOUT) {
        HWND question = FindSignInWindow(false);
        if (question != nullptr)
            PostMessageA(question, WM_COMMAND, IDNO, 0);
        HWND dialog = FindSignInWindow(true);
        if (dialog != nullptr)
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

DWORD WINAPI SignInRun::Body(LPVOID parameter) {
    auto* self = static_cast<SignInRun*>(parameter);
    HWND owner = nullptr;
    if (self->m_withOwner) {
        owner = CreateWindowExA(0, "STATIC", "Sign-in owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        self->m_owner = owner;
    }
    self->m_status = self->m_api.FO_ValidateUser(self->m_object, owner, 1);
    // A window can be destroyed only by the thread that created it, so this happens here and not
    // in the destructor.
    if (owner != nullptr)
        DestroyWindow(owner);
    return 0;
}

HWND SignInRun::WaitForSignInWindow(bool withEdit, DWORD timeoutMs) const {
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindSignInWindow(withEdit);
        if (window != nullptr)
            return window;
        // The wait on the thread doubles as the pause between looks and ends the search early once
        // the call has returned. The unsigned tick difference survives a wrap: from 0xFFFFFFF0 to
        // 0x10 is 32 ms. The last look catches a window that opened after the previous one.
        if (!m_thread.IsValid() || GetTickCount() - start >= timeoutMs ||
            WaitForSingleObject(m_thread.Get(), kPollMs) == WAIT_OBJECT_0)
            return FindSignInWindow(withEdit);
    }
}

HWND SignInRun::WaitForDialog(DWORD timeoutMs) const {
    return WaitForSignInWindow(true, timeoutMs);
}

HWND SignInRun::WaitForQuestion(DWORD timeoutMs) const {
    return WaitForSignInWindow(false, timeoutMs);
}

// m_status is read only after the thread has ended, so it needs no lock. On false *status is left
// unchanged.
bool SignInRun::Finish(FO_STATUS* status, DWORD timeoutMs) {
    if (!m_thread.IsValid() || WaitForSingleObject(m_thread.Get(), timeoutMs) != WAIT_OBJECT_0)
        return false;
    *status = m_status;
    return true;
}

bool EnterAndConfirm(HWND dialog, const std::string& name, const std::wstring& password) {
    HWND edit = GetDlgItem(dialog, kSignInPasswordEdit);
    DWORD_PTR result = 0;
    // The password goes through the wide call so that characters outside the ANSI code page
    // survive. The timeout keeps a hung dialog from blocking the test.
    return SetControlText(dialog, kSignInAccountEdit, name) && edit != nullptr &&
           SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password.c_str()),
                               SMTO_ABORTIFHUNG, 5000, &result) &&
           result != 0 && PressButton(dialog, IDOK);
}

// Widens byte by byte without a code page, so this overload suits ASCII passwords.
bool EnterAndConfirm(HWND dialog, const std::string& name, const std::string& password) {
    return EnterAndConfirm(dialog, name, std::wstring(password.begin(), password.end()));
}

FO_STATUS SignInThroughDialog(const OrvfftpApi& api, FO_OBJECT object, const std::string& name,
                              const std::string& password) {
    return SignInThroughDialog(api, object, name, std::wstring(password.begin(), password.end()));
}

FO_STATUS SignInThroughDialog(const OrvfftpApi& api, FO_OBJECT object, const std::string& name,
                              const std::wstring& password) {
    // Every early return below destroys run, which closes the windows still open and waits for the
    // thread.
    SignInRun run(api, object);
    HWND dialog = run.WaitForDialog();
    if (dialog == nullptr || !EnterAndConfirm(dialog, name, password))
        return 0xFFFFFFFF;
    // Either the call ends (an existing account) or the question comes (a new one).
    DWORD start = GetTickCount();
    FO_STATUS status = 0xFFFFFFFF;
    // Finish waits up to 20 ms per pass, which paces the search for the question. The time limit
    // counts from the confirmed dialog, not from the start of the call.
    while (!run.Finish(&status, kPollMs)) {
        HWND question = FindSignInWindow(false);
        if (question != nullptr)
            PressButton(question, IDYES);
        if (GetTickCount() - start >= kSignInWaitMs)
            return 0xFFFFFFFF;
    }
    return status;
}
