// The sign-in at the wizard's start: asked again after a failure, ended by Cancel, and given up
// after three failures in a row.
#include "WizardFixture.h"

namespace {

using SignInTest = UploadWizardTest;

TEST_F(SignInTest, FailsOnceThenSucceeds) {
    // The account exists before the wizard asks for it.
    Start("");
    HWND first = AnswerSignIn("bea", kPassword);
    ASSERT_NE(first, nullptr);
    QuitOnWelcome();

    Start("");
    first = AnswerSignIn("bea", "wrong password");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(m_run.WaitUntilGone(first));
    // Asked again, with the reason.
    HWND second = WaitForDialogWith(m_run, kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(ControlText(second, kSignInExplanation).find("wrong"), std::string::npos)
        << ControlText(second, kSignInExplanation);
    EXPECT_EQ(m_run.WaitForWindow(kDialogClass, kFrameCaption, 0), nullptr);
    ASSERT_EQ(AnswerSignIn("bea", kPassword), second);
    m_frame = m_run.WaitForWindow(kDialogClass, kFrameCaption);
    ASSERT_NE(m_frame, nullptr);
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Welcome), nullptr);
    QuitWizard();
}

TEST_F(SignInTest, CancelEndsTheProgram) {
    Start("");
    HWND dialog = WaitForDialogWith(m_run, kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    ASSERT_TRUE(m_run.WaitUntilGone(dialog));
    ExpectEndWithoutBox(18);
}

// A cancel after failures still ends at once, without the error box.
TEST_F(SignInTest, CancelAfterAFailure) {
    Start("");
    ASSERT_NE(AnswerSignIn("ann", kPassword), nullptr);
    QuitOnWelcome();
    Start("");
    HWND first = AnswerSignIn("ann", "wrong password");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(m_run.WaitUntilGone(first));
    HWND second = WaitForDialogWith(m_run, kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(PressButton(second, IDCANCEL));
    ASSERT_TRUE(m_run.WaitUntilGone(second));
    ExpectEndWithoutBox(18);
}

TEST_F(SignInTest, ThreeFailuresEndTheWizard) {
    Start("");
    ASSERT_NE(AnswerSignIn("ann", kPassword), nullptr);
    QuitOnWelcome();

    Start("");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        HWND dialog = AnswerSignIn("ann", "wrong password");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(m_run.WaitUntilGone(dialog));
    }
    ASSERT_TRUE(m_exchange.IsReady());
    ExpectBox(kErrorCaption,
              "There was an error: " + m_exchange.TranslateError(FO_ERROR_SIGN_IN_FAILED));
    ExpectEndWithoutBox(18);
}

} // namespace
