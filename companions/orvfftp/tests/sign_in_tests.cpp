// The sign-in dialog of FO_ValidateUser, driven through its windows as a player would: accounts
// made on first sign-in, wrong passwords, Cancel and the close box, names the exchange refuses.
#include "ExchangeFixture.h"
#include "PasswordHash.h"
#include "SignInDriver.h"
#include "WindowDriver.h"

#include <cstring>

namespace {

using namespace orvfftp;
using namespace exchange;
using SignInTest = ExchangeTest;

constexpr char kPassword[] = "Blue Tarvek 77";

// The caller passes the name already in lower case: the account "Tamsin" is looked for as
// tamsin.account.
std::string AccountFile(const std::string& exchange, const char* lowerName) {
    return exchange + "\\Accounts\\" + lowerName + ".account";
}

TEST_F(SignInTest, NewAccountIsOfferedCreatedAndSignedIn) {
    FO_OBJECT object = NewObject();
    SignInRun run(api, object, true);
    HWND dialog = run.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowClass(dialog), kDialogClass);
    ASSERT_NE(run.Owner(), nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), run.Owner());
    EXPECT_FALSE(IsWindowEnabled(run.Owner())) << "the dialog is modal to its owner";
    LONG style = GetWindowLongA(GetDlgItem(dialog, kSignInPasswordEdit), GWL_STYLE);
    EXPECT_TRUE(style & ES_PASSWORD) << "the password must be masked";
    EXPECT_FALSE(ControlText(dialog, kSignInExplanation).empty());
    EXPECT_TRUE(IsControlEnabled(dialog, IDOK));
    EXPECT_TRUE(IsControlEnabled(dialog, IDCANCEL));
    ASSERT_TRUE(SetControlText(dialog, kSignInAccountEdit, "Tamsin"));
    ASSERT_TRUE(SetControlText(dialog, kSignInPasswordEdit, kPassword));
    EXPECT_TRUE(SaveWindowPng(dialog, BuiltLibraryPath("sign-in.png").c_str()));
    ASSERT_TRUE(PressButton(dialog, IDOK));

    // OK with an unknown name does not make the account at once: a question naming it comes first,
    // and the sign-in goes on only after Yes.
    HWND question = run.WaitForQuestion();
    ASSERT_NE(question, nullptr);
    std::string text = MessageBoxText(question);
    EXPECT_NE(text.find("\"Tamsin\""), std::string::npos) << text;
    ASSERT_TRUE(PressButton(question, IDYES));
    FO_STATUS status = 0;
    // The status is read only after Finish has succeeded; until then it holds just its initial 0.
    ASSERT_TRUE(run.Finish(&status));
    EXPECT_EQ(status, FO_OK);
    EXPECT_STREQ(api.FO_GetUser(object), "Tamsin");

    ASSERT_TRUE(FileExists(AccountFile(Exchange(), "tamsin")));
    std::vector<std::string> files = ExchangeFiles();
    EXPECT_EQ(files.size(), 1u) << "no temporary file is left";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(FileContains(file, kPassword));
        // The middle word is searched for by itself, so that a password stored in part is noticed
        // too.
        EXPECT_FALSE(FileContains(file, "Tarvek"));
    }
    // The screenshot was taken from the dialog as it was shown.
    std::vector<unsigned char> png = ReadBytes(BuiltLibraryPath("sign-in.png"));
    // An assertion that ends the test, because the comparison below reads 8 bytes and must not run
    // past a short or empty file.
    ASSERT_GT(png.size(), 100u);
    // These eight bytes are the signature that starts each PNG file.
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
}

TEST_F(SignInTest, ExistingAccountSignsInIgnoringCaseWithItsOwnSpelling) {
    SignedIn("Tamsin", kPassword);
    FO_OBJECT object = NewObject();
    // The name is typed in another case than it was made with. The account is still found, and the
    // user reported afterwards is the stored spelling, not the typed one.
    EXPECT_EQ(SignInThroughDialog(api, object, "tAMSIN", kPassword), FO_OK);
    EXPECT_STREQ(api.FO_GetUser(object), "Tamsin");
    EXPECT_EQ(ExchangeFiles().size(), 1u) << "signing in made no second account";
}

TEST_F(SignInTest, WrongPasswordFailsAndTheNextDialogSaysSo) {
    SignedIn("Tamsin", kPassword);
    FO_OBJECT object = NewObject();
    // This differs from the right password only in its capitals: case is ignored in names but
    // counts in passwords.
    EXPECT_EQ(SignInThroughDialog(api, object, "Tamsin", "blue tarvek 77"),
              FO_ERROR_SIGN_IN_FAILED);
    EXPECT_STREQ(api.FO_GetUser(object), "");

    // The same object is used again, because the second dialog is expected to know of the failure:
    // it explains it and keeps the name, but leaves the password empty. So only the password is
    // entered before OK.
    SignInRun again(api, object);
    HWND dialog = again.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    std::string explanation = ControlText(dialog, kSignInExplanation);
    EXPECT_NE(explanation.find("wrong"), std::string::npos) << explanation;
    EXPECT_EQ(ControlText(dialog, kSignInAccountEdit), "Tamsin");
    EXPECT_EQ(ControlText(dialog, kSignInPasswordEdit), "");
    ASSERT_TRUE(SetControlText(dialog, kSignInPasswordEdit, kPassword));
    ASSERT_TRUE(PressButton(dialog, IDOK));
    FO_STATUS status = 0;
    ASSERT_TRUE(again.Finish(&status));
    EXPECT_EQ(status, FO_OK);
    EXPECT_STREQ(api.FO_GetUser(object), "Tamsin");
}

TEST_F(SignInTest, CancelAndTheCloseBoxEndTheSignIn) {
    // Both ways out must give the same status and leave no user. Each pass has its own object and
    // dialog, so the second cannot pass on what the first left.
    for (bool byCancel : {true, false}) {
        SCOPED_TRACE(byCancel ? "Cancel" : "close box");
        FO_OBJECT object = NewObject();
        SignInRun run(api, object);
        HWND dialog = run.WaitForDialog();
        ASSERT_NE(dialog, nullptr);
        // Both fields hold valid entries, so it is the way of closing, not a missing entry, that
        // keeps the account from being made.
        ASSERT_TRUE(SetControlText(dialog, kSignInAccountEdit, "Tamsin"));
        ASSERT_TRUE(SetControlText(dialog, kSignInPasswordEdit, kPassword));
        if (byCancel)
            ASSERT_TRUE(PressButton(dialog, IDCANCEL));
        else
            RequestClose(dialog);
        FO_STATUS status = 0;
        ASSERT_TRUE(run.Finish(&status));
        EXPECT_EQ(status, FO_ERROR_USER_CANCELLED);
        // Pins the number as well as the name: a changed constant would still pass the line above
        // but fail here.
        EXPECT_EQ(status, 0x80002001u);
        EXPECT_STREQ(api.FO_GetUser(object), "");
    }
    EXPECT_TRUE(ExchangeFiles().empty()) << "no account was made";
}

TEST_F(SignInTest, DecliningTheNewAccountReturnsToTheDialog) {
    FO_OBJECT object = NewObject();
    SignInRun run(api, object);
    HWND dialog = run.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(EnterAndConfirm(dialog, "Newcomer", kPassword));
    HWND question = run.WaitForQuestion();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(PressButton(question, IDNO));
    // Comparing the handles shows that the same dialog comes back after No, not a new one. The
    // sign-in is still running and needs the Cancel below to end it.
    EXPECT_EQ(run.WaitForDialog(), dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    FO_STATUS status = 0;
    ASSERT_TRUE(run.Finish(&status));
    EXPECT_EQ(status, FO_ERROR_USER_CANCELLED);
    EXPECT_TRUE(ExchangeFiles().empty());
}

// Names that would break the account file or leave its folder are refused in the dialog, which
// stays open and says why.
TEST_F(SignInTest, RefusedNamesAndAnEmptyPasswordKeepTheDialogOpen) {
    struct Case {
        const char* name;
        const char* password;
        const char* explanation = nullptr; // null: any text but the one before
    };
    // Each name fails for its own reason: the second and third hold path separators, CON is a
    // device name in Windows, "=" also parts key from value in the account file, and Windows drops
    // a trailing dot from a file name. The empty password comes with a good name, so that only the
    // password can be the cause.
    const Case cases[] = {
        {"", kPassword},
        {"..\\..\\evil", kPassword},
        {"a/b", kPassword},
        {"CON", kPassword},
        {"name=x", kPassword},
        {" lead", kPassword},
        {"trail.", kPassword},
        {"Tamsin", ""},
        // A soft hyphen (byte 0xAD of code page 1252), not shown: the exchange's own text.
        {"Tam\xADsin", kPassword,
         "The name holds U+00AD, a character that is not shown: choose another name."},
    };
    FO_OBJECT object = NewObject();
    SignInRun run(api, object);
    HWND dialog = run.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker that the dialog has to overwrite. Two refusals in a row may give the same text,
        // and without the marker the second could not be told from an OK not yet handled.
        ASSERT_TRUE(SetControlText(dialog, kSignInExplanation, "-"));
        ASSERT_TRUE(EnterAndConfirm(dialog, c.name, c.password));
        // The explanation changes once OK is handled.
        DWORD start = GetTickCount();
        // The short wait for a question paces the polling and is a check as well: a refused name
        // must not get as far as the offer of a new account.
        while (ControlText(dialog, kSignInExplanation) == "-" && GetTickCount() - start < 30000)
            ASSERT_EQ(run.WaitForQuestion(20), nullptr);
        EXPECT_NE(ControlText(dialog, kSignInExplanation), "-");
        if (c.explanation != nullptr) {
            EXPECT_EQ(ControlText(dialog, kSignInExplanation), c.explanation);
        }
        // The same window must still be there, since the next case is typed into it.
        EXPECT_EQ(run.WaitForDialog(), dialog);
    }
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    FO_STATUS status = 0;
    ASSERT_TRUE(run.Finish(&status));
    EXPECT_EQ(status, FO_ERROR_USER_CANCELLED);
    EXPECT_TRUE(FilesBelow(m_exchange->Path()).empty()) << "nothing was written anywhere";
}

// Reads and parses an account file. A parse failure is recorded with EXPECT, because the ASSERT
// macros cannot be used in a function that returns a value; the caller then goes on with whatever
// the record holds.
AccountRecord ReadAccount(const std::string& path) {
    std::vector<unsigned char> bytes = ReadBytes(path);
    AccountRecord account;
    EXPECT_TRUE(ParseAccountFile(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                 account))
        << path;
    return account;
}

// Passwords are read as UTF-16 and hashed as UTF-8: two Cyrillic passwords that the ANSI code
// page would both turn into "?????" are told apart, under any code page.
TEST_F(SignInTest, APasswordOutsideTheCodePageSignsIn) {
    const std::wstring blue = L"\x0421\x0438\x043D\x0438\x0439 77";   // Cyrillic "blue" 77
    const std::wstring white = L"\x0411\x0435\x043B\x044B\x0439 77";  // Cyrillic "white" 77
    // The first sign-in makes the account. Each call takes a new object, so a later success rests
    // on the account file and not on an object already signed in.
    EXPECT_EQ(SignInThroughDialog(api, NewObject(), "Tamsin", blue), FO_OK);
    AccountRecord account = ReadAccount(AccountFile(Exchange(), "tamsin"));
    EXPECT_EQ(account.iterations, kAccountIterations);
    // The literal guards against a changed constant; the upgrade test below also relies on this
    // number in the file's text.
    EXPECT_EQ(account.iterations, 600000u);
    // The hash is of the password's UTF-8 bytes.
    const char utf8[] = "\xD0\xA1\xD0\xB8\xD0\xBD\xD0\xB8\xD0\xB9 77";
    // sizeof counts the terminating null, which is not part of the password: 14 - 1 = 13 bytes,
    // two for each of the five letters and three for " 77".
    EXPECT_TRUE(IsAccountPassword(account, utf8, sizeof utf8 - 1));

    EXPECT_EQ(SignInThroughDialog(api, NewObject(), "Tamsin", blue), FO_OK);
    EXPECT_EQ(SignInThroughDialog(api, NewObject(), "Tamsin", white), FO_ERROR_SIGN_IN_FAILED);
    // The question marks themselves must fail too: they would match if the password had been
    // turned into the ANSI code page before hashing.
    EXPECT_EQ(SignInThroughDialog(api, NewObject(), "Tamsin", std::string("????? 77")),
              FO_ERROR_SIGN_IN_FAILED);
}

// An account written with fewer rounds (by an earlier version, its password as ANSI bytes)
// signs in once with them and is written again with today's rounds, a new salt and the UTF-8
// form; a wrong password changes nothing.
TEST_F(SignInTest, AnOldAccountIsUpgradedAtItsNextSignIn) {
    // The wide form of the second password below. Its third letter is the single byte E5 in code
    // page 1252 but C3 A5 in UTF-8, so the old hash matches only the ANSI bytes. The ASCII
    // password has the same bytes in both forms.
    const std::wstring password = L"Bl\x00E5 Tarvek"; // "Bla Tarvek" with a ring above the a
    struct Old {
        const char* label;
        std::string hashedBytes; // what the earlier version hashed
    } const olds[] = {
        {"an ASCII password", "Blue Tarvek"},
        {"a password in the ANSI code page", "Bl\xE5 Tarvek"},
    };
    for (const Old& old : olds) {
        SCOPED_TRACE(old.label);
        const std::wstring typed =
            old.hashedBytes == "Blue Tarvek" ? std::wstring(L"Blue Tarvek") : password;
        AccountRecord made;
        made.name = "Oldtimer";
        made.iterations = 100000;
        // A fixed salt of 1, 8, 15 and so on, so that the new salt can be told from it after the
        // upgrade.
        for (size_t i = 0; i < kAccountSaltSize; ++i)
            made.salt[i] = static_cast<uint8_t>(i * 7 + 1);
        // The derivation takes its salt and rounds from the record, so both must be set before
        // this call; the hash is made with 100000 rounds.
        ASSERT_TRUE(DerivePasswordHash(old.hashedBytes.data(), old.hashedBytes.size(), made,
                                       made.hash));
        made.iterations = kAccountIterations; // written as today's, then given its old count
        std::string text = FormatAccountFile(made);
        // Both texts are 17 characters long, so nothing else in the file moves. If the line were
        // not found, replace would throw, and the test would fail rather than run on an account
        // with today's count.
        text.replace(text.find("iterations=600000"), 17, "iterations=100000");
        const std::string file = AccountFile(Exchange(), "oldtimer");
        // The parent comes first, because CreateDirectoryA makes only the last folder of a path.
        // The results are not checked: on the second pass the folders are there already and the
        // calls fail without effect.
        CreateDirectoryA(Exchange().c_str(), nullptr);
        CreateDirectoryA((Exchange() + "\\Accounts").c_str(), nullptr);
        ASSERT_TRUE(WriteText(file, text));

        EXPECT_EQ(SignInThroughDialog(api, NewObject(), "Oldtimer", L"wrong"),
                  FO_ERROR_SIGN_IN_FAILED);
        const std::vector<unsigned char> after = ReadBytes(file);
        // Comparing the whole text shows that the count, salt and hash all stayed as they were.
        EXPECT_EQ(std::string(after.begin(), after.end()), text) << "a wrong password upgrades nothing";

        EXPECT_EQ(SignInThroughDialog(api, NewObject(), "Oldtimer", typed), FO_OK);
        AccountRecord upgraded = ReadAccount(file);
        EXPECT_EQ(upgraded.name, "Oldtimer");
        EXPECT_EQ(upgraded.iterations, 600000u);
        EXPECT_NE(std::memcmp(upgraded.salt, made.salt, kAccountSaltSize), 0);
        char utf8[64];
        // With -1 as the length, the result counts the terminating null: the password with the
        // ring takes 11 bytes and gives 12.
        int n = WideCharToMultiByte(CP_UTF8, 0, typed.c_str(), -1, utf8, sizeof utf8, nullptr,
                                    nullptr);
        // 0 would mean a failed conversion and 1 an empty text; past this check, n - 1 is a real
        // length.
        ASSERT_GT(n, 1);
        EXPECT_TRUE(IsAccountPassword(upgraded, utf8, static_cast<size_t>(n - 1)));
        // Signs in once more, now against the rewritten file.
        EXPECT_EQ(SignInThroughDialog(api, NewObject(), "Oldtimer", typed), FO_OK);
        EXPECT_EQ(ExchangeFiles().size(), 1u) << "no temporary file is left";
        // The next pass writes its own account under the same name and again expects exactly one
        // file.
        ASSERT_TRUE(DeleteFileA(file.c_str()));
    }
}

// An exchange folder that cannot be used is said in the dialog, which stays for another try or
// Cancel.
TEST_F(SignInTest, AnUnusableExchangeIsExplainedInTheDialog) {
    // "x" is a relative path, with no drive or leading backslash, which the exchange does not
    // accept as its folder. The local keeps the setting for the whole test.
    ScopedRegistryValue relative = ScopedRegistryValue::Text(kExchangeKey, kExchangeValue, "x");
    FO_OBJECT object = NewObject();
    SignInRun run(api, object);
    HWND dialog = run.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(EnterAndConfirm(dialog, "Tamsin", kPassword));
    DWORD start = GetTickCount();
    // Waits for the phrase itself, not just for a changed text. No question may appear meanwhile:
    // a new account must not be offered when there is no folder to keep it in.
    while (ControlText(dialog, kSignInExplanation).find("exchange folder") == std::string::npos &&
           GetTickCount() - start < 30000)
        ASSERT_EQ(run.WaitForQuestion(20), nullptr);
    // Checked again because the loop also ends when its 30 seconds run out.
    EXPECT_NE(ControlText(dialog, kSignInExplanation).find("exchange folder"), std::string::npos);
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    FO_STATUS status = 0;
    ASSERT_TRUE(run.Finish(&status));
    EXPECT_EQ(status, FO_ERROR_USER_CANCELLED);
}

} // namespace
