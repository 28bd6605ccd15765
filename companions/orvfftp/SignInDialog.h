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

// Longest password taken, in UTF-16 units; the edit accepts no more. The password is read as
// UTF-16 and hashed in its UTF-8 form, the same under every code page.
constexpr size_t kMaxPasswordLength = 127;

// A password as typed, in the forms it is hashed in; wiped when it goes.
struct PasswordForms {
    char utf8[kMaxPasswordLength * 3 + 1] = {};
    size_t utf8Length = 0;
    // The form accounts made before passwords were read as UTF-16 were hashed in: the ANSI code
    // page's bytes. Only an account that is to be upgraded is tried with it.
    char ansi[kMaxPasswordLength * 2 + 1] = {};
    size_t ansiLength = 0;
    PasswordForms() = default;
    PasswordForms(const PasswordForms&) = delete;
    PasswordForms& operator=(const PasswordForms&) = delete;
    ~PasswordForms();
};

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
    // Checks the password of an existing account, writes it again with today's rounds when it
    // has fewer, and ends the dialog; stays in it when that writing fails.
    void SignInExisting(const exchange::AccountRecord& account, const PasswordForms& password);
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
