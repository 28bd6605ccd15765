// The sign-in dialog of FO_ValidateUser (template IDD_SIGN_IN in the library's resources): the
// account name, the masked password, a line of explanation, OK and Cancel. OK checks the password
// against the exchange's account; for a name without an account it asks whether to create one.
// An exchange service does not say whether a name has an account when the password is wrong: it
// is asked to sign in, and when it refuses the dialog offers to create the account; when the
// name turns out to be taken, the password was wrong.
#pragma once

#include "BoundWindow.h"
#include "ExchangeFormat.h"
#include "ExchangeService.h"
#include "OrvfftpApi.h"
#include "ServiceProtocol.h"

#include <windows.h>

#include <string>

namespace orvfftp {

// Longest password taken; the edit accepts no more.
constexpr size_t kMaxPasswordLength = 127;

struct SignInOutcome {
    // FO_OK: signed in as account; FO_ERROR_SIGN_IN_FAILED: wrong password for account;
    // FO_ERROR_USER_CANCELLED: Cancel or the close box (also when the dialog cannot be shown).
    FO_STATUS status = FO_ERROR_USER_CANCELLED;
    std::string account; // the account's own spelling when signed in, else the name entered
    SecretText token;    // on an exchange service, the session's when signed in
};

class SignInDialog final : public BoundDialog {
public:
    // lastAccount and lastFailed: the object's previous attempt, so that the dialog can say that
    // its password was wrong.
    // location: the exchange to sign in to.
    SignInDialog(const ExchangeLocation& location, const std::string& lastAccount,
                 bool lastFailed);
    SignInDialog(const SignInDialog&) = delete;
    SignInDialog& operator=(const SignInDialog&) = delete;

    // Shows the dialog owned by owner until it ends.
    SignInOutcome Run(HWND owner);

private:
    // FALSE when it has set the focus itself.
    INT_PTR OnInitDialog() override;
    // OK and Cancel (also the close box).
    bool OnCommand(WORD id, WORD code) override;
    // The dialog's end: the password is wiped from its edit.
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOk();
    // Checks the password of an existing account; ends the dialog either way.
    void SignInExisting(const AccountRecord& account, const char* password, size_t length);
    // Asks to create the account and creates it; stays in the dialog on No or when it fails.
    void OfferNewAccount(const char* name, const char* password, size_t length);
    // The same on an exchange service.
    void SignInToService(const std::string& name, const SecretText& password);
    void OfferNewServiceAccount(const std::string& name, const SecretText& password);
    void Explain(const std::string& text);
    void End(FO_STATUS status, const std::string& account);

    ExchangeLocation m_location;
    std::string m_lastAccount;
    bool m_lastFailed;
    SignInOutcome m_outcome;
};

} // namespace orvfftp
