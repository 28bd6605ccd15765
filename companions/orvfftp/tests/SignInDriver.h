// Signing in as a player does: FO_ValidateUser runs on a thread of its own (the dialog's thread)
// while the test finds the sign-in dialog among the process's windows, types into its edits and
// presses its buttons.
#pragma once

#include "LoadedLibrary.h"
#include "Win32Owners.h"

#include <windows.h>

#include <string>

// How long a wait for the library's windows may take.
constexpr DWORD kSignInWaitMs = 30000;

class SignInRun {
public:
    // Starts FO_ValidateUser(object, owner, 1) on a new thread; with withOwner, the owner is a
    // window that the thread makes first (as a program's frame), else none.
    SignInRun(const OrvfftpApi& api, FO_OBJECT object, bool withOwner = false);
    // Cancels a dialog still on show and waits for the thread.
    ~SignInRun();
    SignInRun(const SignInRun&) = delete;
    SignInRun& operator=(const SignInRun&) = delete;

    // The sign-in dialog (a visible "#32770" with the sign-in caption and the account edit);
    // null at the deadline or when the call has ended.
    HWND WaitForDialog(DWORD timeoutMs = kSignInWaitMs) const;
    // The Yes/No box that offers to create an account (the sign-in caption, no account edit).
    HWND WaitForQuestion(DWORD timeoutMs = kSignInWaitMs) const;
    // The owner window made by the thread (null without one or until it is made).
    HWND Owner() const { return m_owner; }
    // Waits for FO_ValidateUser to return and gives its status; false at the deadline.
    bool Finish(FO_STATUS* status, DWORD timeoutMs = kSignInWaitMs);

private:
    static DWORD WINAPI Body(LPVOID parameter);
    HWND WaitForSignInWindow(bool withEdit, DWORD timeoutMs) const;

    const OrvfftpApi& m_api;
    FO_OBJECT m_object;
    bool m_withOwner;
    HWND volatile m_owner = nullptr;
    volatile FO_STATUS m_status = 0xFFFFFFFF;
    ThreadHandle m_thread;
};

// Types name and password into the dialog and presses OK. The password goes in as UTF-16, as a
// player's keyboard types it; the narrow form is taken as ASCII.
bool EnterAndConfirm(HWND dialog, const std::string& name, const std::wstring& password);
bool EnterAndConfirm(HWND dialog, const std::string& name, const std::string& password);

// Signs object in through the dialog as name with password, creating the account (Yes in the
// question box) when it does not exist. Returns FO_ValidateUser's status, or 0xFFFFFFFF when a
// window did not come.
FO_STATUS SignInThroughDialog(const OrvfftpApi& api, FO_OBJECT object, const std::string& name,
                              const std::wstring& password);
FO_STATUS SignInThroughDialog(const OrvfftpApi& api, FO_OBJECT object, const std::string& name,
                              const std::string& password);
