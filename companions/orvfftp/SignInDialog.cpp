/*
 * Shows the modal sign-in dialog and hands back who signed in, or why nobody did. Run clears
 * m_outcome and waits while OnOk handles each press of OK: it checks the entries, then goes to the
 * exchange service or to the account records of the exchange folder, as m_location says. From
 * there a path either closes the dialog through End, which fills m_outcome, or shows a text with
 * Explain and leaves the dialog open for another try. The password is held in buffers that wipe
 * themselves, and its edit is emptied when the window is destroyed.
 */
#include "SignInDialog.h"

#include "BoundedText.h"
#include "ExchangeFolder.h"
#include "Library.h"
#include "LibraryResources.h"
#include "NameRefusal.h"
#include "PasswordHash.h"


// Both sets of ids must name the same controls; the build stops when one is renumbered alone.
static_assert(IDC_SIGN_IN_ACCOUNT == kSignInAccountEdit);
static_assert(IDC_SIGN_IN_PASSWORD == kSignInPasswordEdit);
static_assert(IDC_SIGN_IN_EXPLANATION == kSignInExplanation);

namespace orvfftp {

namespace {

// What IDOK and IDCANCEL are not: the dialog ended on a wrong password.
constexpr INT_PTR kEndedWrongPassword = 100;

constexpr char kWelcomeText[] =
    "Sign in with your Trazzle account. To create an account, enter a new name and a password.";
constexpr char kBadNameText[] =
    "An account name has 1 to 32 letters, digits, blanks, '.', '-' or '_' and begins with a "
    "letter or digit. Please enter another name.";
constexpr char kNoPasswordText[] = "Please enter your password.";
constexpr char kExchangeText[] =
    "The exchange folder cannot be used. Check the Exchange setting and that the folder can be "
    "written, then press OK again.";
constexpr char kSystemText[] =
    "Windows could not check the password. Please try again.";

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The password edit's text as UTF-16, wiped when it goes.
struct WidePassword {
    // One unit more than the longest password, for the terminator that GetDlgItemTextW writes.
    wchar_t text[kMaxPasswordLength + 1] = {};
    int length = 0;
    ~WidePassword() { SecureZeroMemory(text, sizeof text); }
};

// The bytes of text in code page into out (capacity cap, terminated); their count, 0 when they do
// not fit.
size_t Encode(UINT codePage, const WidePassword& text, char* out, size_t cap) {
    // A length of 0 is an error to WideCharToMultiByte, so empty text is answered without it. As
    // the length is passed explicitly, the call writes no terminator; cap - 1 keeps a byte free
    // for the one set below. The UTF-8 form fits: a UTF-16 unit needs at most 3 bytes, so 127
    // units need at most 381 of the 382.
    int n = text.length == 0 ? 0
                             : WideCharToMultiByte(codePage, 0, text.text, text.length, out,
                                                   static_cast<int>(cap - 1), nullptr, nullptr);
    out[n > 0 ? n : 0] = '\0';
    return n > 0 ? static_cast<size_t>(n) : 0;
}

} // namespace

// SecureZeroMemory is not optimized away, as a plain memset just before the object's end may be.
PasswordForms::~PasswordForms() {
    SecureZeroMemory(utf8, sizeof utf8);
    SecureZeroMemory(ansi, sizeof ansi);
}

SignInDialog::SignInDialog(const ExchangeLocation& location, const std::string& lastAccount,
                           bool lastFailed)
    : m_location(location), m_lastAccount(lastAccount), m_lastFailed(lastFailed) {}

// Any result other than the two codes of a decided sign-in counts as cancelled, including a dialog
// that could not be shown.
SignInOutcome SignInDialog::Run(HWND owner) {
    m_outcome = SignInOutcome();
    // A handler that runs out of memory ends the dialog as cancelled (BoundDialog). A Unicode
    // dialog, so that the password edit holds any character the player types.
    INT_PTR ended = RunModalUnicode(LibraryInstance(), IDD_SIGN_IN, owner);
    if (ended != IDOK && ended != kEndedWrongPassword)
        m_outcome.status = FO_ERROR_USER_CANCELLED;
    return m_outcome;
}

bool SignInDialog::OnCommand(WORD id, WORD) {
    if (id == IDOK) {
        OnOk();
        return true;
    }
    if (id == IDCANCEL) {
        End(FO_ERROR_USER_CANCELLED, std::string());
        return true;
    }
    return false;
}

// At WM_DESTROY the child controls still exist, so the edit can be emptied here. FALSE leaves the
// message to its usual handling.
INT_PTR SignInDialog::OnMessage(UINT message, WPARAM, LPARAM) {
    if (message == WM_DESTROY)
        SetDlgItemTextA(Window(), IDC_SIGN_IN_PASSWORD, "");
    return FALSE;
}

INT_PTR SignInDialog::OnInitDialog() {
    HWND dialog = Window();
    SendDlgItemMessageA(dialog, IDC_SIGN_IN_ACCOUNT, EM_SETLIMITTEXT, exchange::kMaxAccountNameLength, 0);
    // Counted in UTF-16 units, matching the buffer of WidePassword, so that a typed password is
    // not cut when it is read.
    SendDlgItemMessageA(dialog, IDC_SIGN_IN_PASSWORD, EM_SETLIMITTEXT, kMaxPasswordLength, 0);
    SetDlgItemTextA(dialog, IDC_SIGN_IN_ACCOUNT, m_lastAccount.c_str());
    if (m_lastFailed)
        Explain("The password for the account " + Quoted(m_lastAccount) +
                " was wrong. Please enter it again.");
    else
        Explain(kWelcomeText);
    if (m_lastAccount.empty())
        return TRUE; // the system focuses the account edit
    // The account name is already filled in, so typing starts at the password. FALSE keeps the
    // system from moving the focus to its default control.
    SetFocus(GetDlgItem(dialog, IDC_SIGN_IN_PASSWORD));
    return FALSE;
}

// Checks what can be judged locally first, in the order in which the texts help the player, and
// touches the exchange only when name and password are usable. Both password objects are locals,
// so they are wiped on each return.
void SignInDialog::OnOk() {
    // Has room for one character over the limit and the terminator, so that an overlong name is
    // not silently cut to one that passes.
    char name[exchange::kMaxAccountNameLength + 2] = {};
    GetDlgItemTextA(Window(), IDC_SIGN_IN_ACCOUNT, name, sizeof name);
    WidePassword typed;
    typed.length = GetDlgItemTextW(Window(), IDC_SIGN_IN_PASSWORD, typed.text,
                                   static_cast<int>(kMaxPasswordLength + 1));
    PasswordForms password;
    password.utf8Length = Encode(CP_UTF8, typed, password.utf8, sizeof password.utf8);
    password.ansiLength = Encode(CP_ACP, typed, password.ansi, sizeof password.ansi);
    if (std::string refusal = RefusalOfSystemName(name); !refusal.empty()) {
        Explain(refusal);
        return;
    }
    if (!exchange::IsValidAccountName(name)) {
        Explain(kBadNameText);
        return;
    }
    if (password.utf8Length == 0) {
        Explain(kNoPasswordText);
        return;
    }
    if (m_location.place == ExchangePlace::Refused) {
        Explain(TransferStatusText(m_location.refusal));
        return;
    }
    // The calls below block this thread, so the wait cursor stays until they return. Both ways out
    // put the old one back.
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (m_location.place == ExchangePlace::Service) {
        SignInToService(name, SecretText(std::string_view(password.utf8, password.utf8Length)));
        SetCursor(old);
        return;
    }
    exchange::AccountRecord account;
    FO_STATUS found = FindAccount(name, account);
    if (found == FO_OK)
        SignInExisting(account, password);
    else if (found == FO_ERROR_NOT_FOUND)
        OfferNewAccount(name, password.utf8, password.utf8Length);
    else
        Explain(kExchangeText);
    SetCursor(old);
}

// The UTF-8 form is tried first, and the ANSI form just for a record that still needs its upgrade.
// With code page 1252 a typed "é" is the byte E9, but C3 A9 in UTF-8, so an old record made from
// the former matches on the second try.
void SignInDialog::SignInExisting(const exchange::AccountRecord& account, const PasswordForms& password) {
    bool matches = IsAccountPassword(account, password.utf8, password.utf8Length);
    if (!matches && exchange::NeedsUpgrade(account) && password.ansiLength != 0)
        matches = IsAccountPassword(account, password.ansi, password.ansiLength);
    if (!matches) {
        End(FO_ERROR_SIGN_IN_FAILED, account.name);
        return;
    }
    if (exchange::NeedsUpgrade(account)) {
        // Its few rounds are good for this one sign-in only: it goes on with today's rounds,
        // a new salt and the UTF-8 form of its password.
        exchange::AccountRecord upgraded;
        if (!MakeAccount(account.name.c_str(), password.utf8, password.utf8Length, upgraded)) {
            Explain(kSystemText);
            return;
        }
        FO_STATUS replaced = ReplaceAccount(upgraded);
        // Wiped before the result is looked at, so that success and failure both leave no copy of
        // the new hash in this local.
        SecureZeroMemory(upgraded.hash, sizeof upgraded.hash);
        if (replaced != FO_OK) {
            Explain(kExchangeText);
            return;
        }
    }
    End(FO_OK, account.name);
}

// On No the dialog stays as it was, with both entries kept, so that a mistyped name can be
// corrected.
void SignInDialog::OfferNewAccount(const char* name, const char* password, size_t length) {
    std::string question = "There is no account " + Quoted(name) +
                           " yet.\n\nCreate it with the password you entered?";
    if (MessageBoxA(Window(), question.c_str(), kSignInCaption, MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    exchange::AccountRecord account;
    if (!MakeAccount(name, password, length, account)) {
        Explain(kSystemText);
        return;
    }
    // Someone else may have created the name since FindAccount looked for it. That case comes back
    // as FO_ERROR_NAME_TAKEN and leaves the dialog open.
    FO_STATUS created = CreateAccount(account);
    SecureZeroMemory(account.hash, sizeof account.hash);
    if (created == FO_OK)
        End(FO_OK, account.name);
    else if (created == FO_ERROR_NAME_TAKEN)
        Explain("The account " + Quoted(name) +
                " was created by someone else just now. Enter its password, or choose another "
                "name.");
    else
        Explain(kExchangeText);
}

// The token goes straight into m_outcome, which Run returns. The service's own text is shown just
// for FO_ERROR_SERVICE_REFUSED; other failures get the library's text for their status.
void SignInDialog::SignInToService(const std::string& name, const SecretText& password) {
    std::string text;
    FO_STATUS status = ServiceSignIn(m_location.address, name, password, m_outcome.token, text);
    if (status == FO_OK)
        End(FO_OK, name);
    else if (status == FO_ERROR_SIGN_IN_FAILED)
        OfferNewServiceAccount(name, password);
    else
        Explain(status == FO_ERROR_SERVICE_REFUSED ? text : TransferStatusText(status));
}

void SignInDialog::OfferNewServiceAccount(const std::string& name, const SecretText& password) {
    std::string question = "The exchange knows no account " + Quoted(name) +
                           " with this password.\n\nIf you are new, create the account " +
                           Quoted(name) + " with the password you entered?";
    if (MessageBoxA(Window(), question.c_str(), kSignInCaption, MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
        Explain("The password is wrong, or there is no account " + Quoted(name) +
                ". Please enter them again.");
        return;
    }
    std::string text;
    FO_STATUS status = ServiceCreateAccount(m_location.address, name, password, text);
    // Creating the account yields no token, so a sign-in with the same name and password follows.
    // If that fails, the account exists already, and pressing OK again signs in to it.
    if (status == FO_OK)
        status = ServiceSignIn(m_location.address, name, password, m_outcome.token, text);
    if (status == FO_OK)
        End(FO_OK, name);
    else if (status == FO_ERROR_NAME_TAKEN)
        End(FO_ERROR_SIGN_IN_FAILED, name); // the account exists: its password was wrong
    else
        Explain(status == FO_ERROR_SERVICE_REFUSED ? text : TransferStatusText(status));
}

void SignInDialog::Explain(const std::string& text) {
    SetDlgItemTextA(Window(), IDC_SIGN_IN_EXPLANATION, text.c_str());
}

// Fills m_outcome before the dialog closes. A wrong password needs a code of its own, because Run
// would turn IDCANCEL into FO_ERROR_USER_CANCELLED and lose the reason. EndDialog only marks the
// dialog for closing, so the calling handler still runs to its end.
void SignInDialog::End(FO_STATUS status, const std::string& account) {
    m_outcome.status = status;
    m_outcome.account = account;
    INT_PTR code = status == FO_OK ? IDOK
                   : status == FO_ERROR_SIGN_IN_FAILED ? kEndedWrongPassword
                                                       : IDCANCEL;
    EndDialog(Window(), code);
}

} // namespace orvfftp
