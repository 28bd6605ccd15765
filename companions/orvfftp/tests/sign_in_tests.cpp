// The sign-in dialog of FO_ValidateUser, driven through its windows as a player would: accounts
// made on first sign-in, wrong passwords, Cancel and the close box, names the exchange refuses.
#include "ExchangeFixture.h"
#include "SignInDriver.h"
#include "WindowDriver.h"

#include <cstring>

namespace {

using SignInTest = ExchangeTest;

constexpr char kPassword[] = "Blue Tarvek 77";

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

    HWND question = run.WaitForQuestion();
    ASSERT_NE(question, nullptr);
    std::string text = MessageBoxText(question);
    EXPECT_NE(text.find("\"Tamsin\""), std::string::npos) << text;
    ASSERT_TRUE(PressButton(question, IDYES));
    FO_STATUS status = 0;
    ASSERT_TRUE(run.Finish(&status));
    EXPECT_EQ(status, FO_OK);
    EXPECT_STREQ(api.FO_GetUser(object), "Tamsin");

    ASSERT_TRUE(FileExists(AccountFile(Exchange(), "tamsin")));
    std::vector<std::string> files = ExchangeFiles();
    EXPECT_EQ(files.size(), 1u) << "no temporary file is left";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(FileContains(file, kPassword));
        EXPECT_FALSE(FileContains(file, "Tarvek"));
    }
    // The screenshot was taken from the dialog as it was shown.
    std::vector<unsigned char> png = ReadBytes(BuiltLibraryPath("sign-in.png"));
    ASSERT_GT(png.size(), 100u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
}

TEST_F(SignInTest, ExistingAccountSignsInIgnoringCaseWithItsOwnSpelling) {
    SignedIn("Tamsin", kPassword);
    FO_OBJECT object = NewObject();
    EXPECT_EQ(SignInThroughDialog(api, object, "tAMSIN", kPassword), FO_OK);
    EXPECT_STREQ(api.FO_GetUser(object), "Tamsin");
    EXPECT_EQ(ExchangeFiles().size(), 1u) << "signing in made no second account";
}

TEST_F(SignInTest, WrongPasswordFailsAndTheNextDialogSaysSo) {
    SignedIn("Tamsin", kPassword);
    FO_OBJECT object = NewObject();
    EXPECT_EQ(SignInThroughDialog(api, object, "Tamsin", "blue tarvek 77"),
              FO_ERROR_SIGN_IN_FAILED);
    EXPECT_STREQ(api.FO_GetUser(object), "");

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
    for (bool byCancel : {true, false}) {
        SCOPED_TRACE(byCancel ? "Cancel" : "close box");
        FO_OBJECT object = NewObject();
        SignInRun run(api, object);
        HWND dialog = run.WaitForDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(SetControlText(dialog, kSignInAccountEdit, "Tamsin"));
        ASSERT_TRUE(SetControlText(dialog, kSignInPasswordEdit, kPassword));
        if (byCancel)
            ASSERT_TRUE(PressButton(dialog, IDCANCEL));
        else
            RequestClose(dialog);
        FO_STATUS status = 0;
        ASSERT_TRUE(run.Finish(&status));
        EXPECT_EQ(status, FO_ERROR_USER_CANCELLED);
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
    };
    const Case cases[] = {
        {"", kPassword},
        {"..\\..\\evil", kPassword},
        {"a/b", kPassword},
        {"CON", kPassword},
        {"name=x", kPassword},
        {" lead", kPassword},
        {"trail.", kPassword},
        {"Tamsin", ""},
    };
    FO_OBJECT object = NewObject();
    SignInRun run(api, object);
    HWND dialog = run.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetControlText(dialog, kSignInExplanation, "-"));
        ASSERT_TRUE(EnterAndConfirm(dialog, c.name, c.password));
        // The explanation changes once OK is handled.
        DWORD start = GetTickCount();
        while (ControlText(dialog, kSignInExplanation) == "-" && GetTickCount() - start < 30000)
            ASSERT_EQ(run.WaitForQuestion(20), nullptr);
        EXPECT_NE(ControlText(dialog, kSignInExplanation), "-");
        EXPECT_EQ(run.WaitForDialog(), dialog);
    }
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    FO_STATUS status = 0;
    ASSERT_TRUE(run.Finish(&status));
    EXPECT_EQ(status, FO_ERROR_USER_CANCELLED);
    EXPECT_TRUE(FilesBelow(m_exchange->Path()).empty()) << "nothing was written anywhere";
}

// An exchange folder that cannot be used is said in the dialog, which stays for another try or
// Cancel.
TEST_F(SignInTest, AnUnusableExchangeIsExplainedInTheDialog) {
    ScopedRegistryValue relative = ScopedRegistryValue::Text(kExchangeKey, kExchangeValue, "x");
    FO_OBJECT object = NewObject();
    SignInRun run(api, object);
    HWND dialog = run.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(EnterAndConfirm(dialog, "Tamsin", kPassword));
    DWORD start = GetTickCount();
    while (ControlText(dialog, kSignInExplanation).find("exchange folder") == std::string::npos &&
           GetTickCount() - start < 30000)
        ASSERT_EQ(run.WaitForQuestion(20), nullptr);
    EXPECT_NE(ControlText(dialog, kSignInExplanation).find("exchange folder"), std::string::npos);
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    FO_STATUS status = 0;
    ASSERT_TRUE(run.Finish(&status));
    EXPECT_EQ(status, FO_ERROR_USER_CANCELLED);
}

} // namespace
