// The sign-in of the downloader's transfer object through the library's own dialog, for the
// calls that need an account (a report, a vote).
#pragma once

#include "TransferLibrary.h"

#include <windows.h>

// Sign-ins with a wrong password before the call is given up, as the upload wizard counts them.
constexpr int kMaxSignInAttempts = 3;

// Signs object in through the library's sign-in dialog owned by owner when it is not signed in
// (again: even when it is, its session having ended meanwhile): FO_OK once it is,
// FO_ERROR_USER_CANCELLED when the player cancelled, else the last attempt's status.
FO_STATUS SignIn(const TransferLibrary& library, FO_OBJECT object, HWND owner, bool again);
