/*
 * Keeps a sign-in that already has a user name unless again is set; otherwise asks until a status
 * other than FO_ERROR_SIGN_IN_FAILED comes back or the attempts run out.
 */
#include "SignIn.h"

FO_STATUS SignIn(const TransferLibrary& library, FO_OBJECT object, HWND owner, bool again) {
    const char* user = library.CallFO_GetUser(object);
    if (!again && user != nullptr && user[0] != '\0')
        return FO_OK;
    FO_STATUS status = FO_ERROR_SIGN_IN_FAILED;
    for (int attempt = 0; attempt < kMaxSignInAttempts && status == FO_ERROR_SIGN_IN_FAILED;
         ++attempt)
        status = library.CallFO_ValidateUser(object, owner, 1);
    return status;
}
