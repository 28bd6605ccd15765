// The upload wizard over an exchange service (the exchange_service fixture): the sign-in's
// outcomes as the service gives them (a wrong password, an account name taken, the sign-in
// limit's own text) and the upload's (new, the owner's replacement, another owner refused, the
// owner's replacement of a file the moderators hid), read back from the service through the
// transfer library.
#include "ServiceModerator.h"
#include "WizardFixture.h"

#include "TestFiles.h"

namespace {

constexpr const char* kReUploadCaption = "ReUpload?";
constexpr const char* kReUploadText = "Do you wish to update/reupload your Paint";
const std::vector<std::string> kKeys = {"AUTHNAME", "OBJDESC", "FileDataType", "Orig"};

class ServiceWizardTest : public UploadWizardTest {
protected:
    static void SetUpTestSuite() {
        s_exchangeSetting.emplace(
            ScopedRegistryValue::Text(kExchangeKey, kExchangeValue, ExchangeServiceAddress()));
        s_accounts.clear();
    }
    static void TearDownTestSuite() { s_exchangeSetting.reset(); }

    void SetUp() override {
        ASSERT_FALSE(ExchangeServiceAddress().empty()) << "no exchange service";
        ASSERT_TRUE(m_exchange.IsReady());
    }

    // The account exists on the service: made by a first run of the wizard, quit at once.
    std::string SignedUp(const std::string& stem) {
        std::string account = UniqueName(stem);
        Start("");
        EXPECT_NE(AnswerSignIn(account, kPassword), nullptr);
        QuitOnWelcome();
        return account;
    }

    // Enters account and password in the sign-in dialog and answers the service's question
    // whether to create the account (it does not say whether a name exists) with answer.
    void EnterAnswering(HWND dialog, const std::string& account, const std::string& password,
                        int answer) {
        ASSERT_TRUE(SetControlText(dialog, kSignInAccountEdit, account));
        ASSERT_TRUE(SetControlText(dialog, kSignInPasswordEdit, password));
        ASSERT_TRUE(PressButton(dialog, IDOK));
        HWND question = WaitForDialogWith(m_run, kSignInCaption, IDYES);
        ASSERT_NE(question, nullptr) << "no question to create " << account;
        EXPECT_NE(MessageBoxText(question).find(account), std::string::npos);
        ASSERT_TRUE(PressButton(question, answer));
        ASSERT_TRUE(m_run.WaitUntilGone(question));
    }

    // The dialog's explanation once it differs from before.
    std::string ExplanationOtherThan(HWND dialog, const std::string& before) {
        std::string now;
        WaitUntil([&] {
            now = ControlText(dialog, kSignInExplanation);
            return now != before;
        });
        return now;
    }
};

// A wrong password for an account that exists: the dialog offers to create the account, Yes
// finds the name taken, and the wizard asks again saying the password was wrong; the right one
// then opens the frame.
TEST_F(ServiceWizardTest, AWrongPasswordAndATakenNameAreAskedAgain) {
    std::string account = SignedUp("Cy");
    Start("");
    HWND first = WaitForDialogWith(m_run, kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(first, nullptr);
    EnterAnswering(first, account, "not the password", IDYES);
    ASSERT_TRUE(m_run.WaitUntilGone(first));
    HWND second = WaitForDialogWith(m_run, kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(ControlText(second, kSignInExplanation).find("wrong"), std::string::npos)
        << ControlText(second, kSignInExplanation);
    EXPECT_EQ(m_run.WaitForWindow(kDialogClass, kFrameCaption, 0), nullptr);
    ASSERT_TRUE(SetControlText(second, kSignInAccountEdit, account));
    ASSERT_TRUE(SetControlText(second, kSignInPasswordEdit, kPassword));
    ASSERT_TRUE(PressButton(second, IDOK));
    QuitOnWelcome();
}

// Five failures for one name from this machine: the next attempt, with the right password, shows
// the service's text for its limit in the dialog, which stays; Cancel ends the wizard. The first
// of the five is the sign-up's own try to sign in, before the account was made.
TEST_F(ServiceWizardTest, TheSignInLimitShowsTheServicesText) {
    std::string account = SignedUp("Dee");
    Start("");
    HWND dialog = WaitForDialogWith(m_run, kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(dialog, nullptr);
    for (int attempt = 2; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(SetControlText(dialog, kSignInExplanation, ""));
        EnterAnswering(dialog, account, "wrong " + std::to_string(attempt), IDNO);
        EXPECT_NE(ExplanationOtherThan(dialog, "").find("password is wrong"), std::string::npos);
    }
    ASSERT_TRUE(SetControlText(dialog, kSignInExplanation, ""));
    ASSERT_TRUE(SetControlText(dialog, kSignInAccountEdit, account));
    ASSERT_TRUE(SetControlText(dialog, kSignInPasswordEdit, kPassword));
    ASSERT_TRUE(PressButton(dialog, IDOK));
    EXPECT_EQ(ExplanationOtherThan(dialog, ""), "Too many failed sign-ins; try again later.");
    Screenshot(dialog, "sign-in-limit");
    EXPECT_EQ(m_run.WaitForWindow(kDialogClass, kFrameCaption, 0), nullptr);
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    ASSERT_TRUE(m_run.WaitUntilGone(dialog));
    ExpectEndWithoutBox(18);
}

// A new upload reaches the service with the wizard's record; the owner replaces it after the
// question; another account is refused before anything is sent, and the service refuses that
// account's replacement and new file when it skips the wizard's check.
TEST_F(ServiceWizardTest, UploadOwnersReplacementAndAnotherOwner) {
    std::string stem = UniqueName("Own");
    std::string bitmap = MakeFile(stem + ".bmp", 3000, 1);
    std::string name = stem + ".ozf";
    std::string ann = UniqueName("Ann");
    StartSignedIn(ann);
    FillUpload(kKindSkin, bitmap, "Ann", "first");
    UploadExpectingSuccess();
    std::optional<MetadataValues> record = m_exchange.Record(name, kKeys);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, (MetadataValues{{"AUTHNAME", "Ann"},
                                       {"OBJDESC", "first"},
                                       {"FileDataType", "Gorvath_skinfile"},
                                       {"Orig", ann}}));

    ASSERT_TRUE(WriteBytes(bitmap, MixedBytes(3500, 2)));
    ASSERT_NE(Press(kNext, WizardPage::Welcome), nullptr);
    FillUpload(kKindSkin, bitmap, "Ann", "second");
    HWND ready = m_page;
    ASSERT_TRUE(PressButton(m_frame, kNext));
    ExpectBox(kReUploadCaption, kReUploadText, IDYES);
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Success, ready), nullptr);
    EXPECT_EQ((*m_exchange.Record(name, kKeys))["OBJDESC"], "second");
    QuitWizard();
    TestDir scratch;
    std::string fetched = scratch / "fetched.ozf";
    ASSERT_EQ(m_exchange.Fetch(name, fetched), FO_OK);
    std::vector<unsigned char> annsArchive = ReadBytes(fetched);

    std::string bob = UniqueName("Bob");
    StartSignedIn(bob);
    FillUpload(kKindSkin, bitmap, "Bob", "by bob");
    ready = m_page;
    ASSERT_TRUE(PressButton(m_frame, kNext));
    ExpectBox("Authorization Failure", "You may not overwrite files uploaded by another account");
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Ready, ready), nullptr);
    QuitWizard();

    std::string archive = scratch / name;
    ASSERT_TRUE(MakeArchive(archive, {{stem + ".bmp", "bob's", StampOf(2)}}, scratch.Path()));
    ASSERT_EQ(m_exchange.SignIn(bob, kPassword), FO_OK);
    EXPECT_EQ(m_exchange.Replace(archive, {{"OBJDESC", "by bob"}}), FO_ERROR_NOT_OWNER);
    EXPECT_EQ(m_exchange.SendNew(archive, {{"OBJDESC", "by bob"}}), FO_ERROR_NAME_TAKEN);
    EXPECT_EQ((*m_exchange.Record(name, kKeys))["OBJDESC"], "second");
    ASSERT_EQ(m_exchange.Fetch(name, fetched), FO_OK);
    EXPECT_EQ(ReadBytes(fetched), annsArchive);
}

// A file the service's moderators hid: its owner, replacing it, is asked with their reason and
// told that the new version stays hidden; No sends nothing, Yes sends it, and the library hands
// the owner the file's status and reason as record keys while others find no such file.
TEST_F(ServiceWizardTest, ReplacingAHiddenFileShowsTheModeratorsReason) {
    ServiceModerator moderator;
    ASSERT_TRUE(moderator.Ready()) << moderator.Problem();
    std::string stem = UniqueName("Hid");
    std::string bitmap = MakeFile(stem + ".bmp", 3000, 3);
    std::string name = stem + ".ozf";
    std::string ann = UniqueName("Ann");
    StartSignedIn(ann);
    FillUpload(kKindSkin, bitmap, "Ann", "first");
    UploadExpectingSuccess();
    ASSERT_EQ(moderator.ModerateFile(name, "hide", "Holds another's work."), 200u);
    EXPECT_FALSE(m_exchange.Record(name, kKeys).has_value()); // not signed in: no such file

    ASSERT_NE(Press(kNext, WizardPage::Welcome), nullptr);
    FillUpload(kKindSkin, bitmap, "Ann", "second");
    HWND ready = m_page;
    const std::string question =
        "The exchange's moderators have hidden this file: Holds another's work.\r\n\r\n"
        "A new version stays hidden until they restore the file. Do you wish to replace it "
        "anyway?";
    ASSERT_TRUE(PressButton(m_frame, kNext));
    ExpectBox("Hidden File", question, IDNO);
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Ready, ready), nullptr);
    ASSERT_TRUE(PressButton(m_frame, kNext));
    ExpectBox("Hidden File", question, IDYES);
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Success, ready), nullptr);
    QuitWizard();

    ASSERT_EQ(m_exchange.SignIn(ann, kPassword), FO_OK);
    std::optional<MetadataValues> record =
        m_exchange.Record(name, {"OBJDESC", "Orig", "FileStatus", "FileStatusReason"});
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, (MetadataValues{{"OBJDESC", "second"},
                                       {"Orig", ann},
                                       {"FileStatus", "hidden"},
                                       {"FileStatusReason", "Holds another's work."}}));
}

} // namespace

namespace {

// On the service too: a new file's record carries no "Changes", the owner's replacement carries
// the "What changed?" text.
TEST_F(ServiceWizardTest, AReplacementCarriesWhatChanged) {
    std::string stem = UniqueName("Moss");
    std::string bitmap = MakeFile(stem + ".bmp", 1500, 3);
    std::string name = stem + ".ozf";
    const std::vector<std::string> keys = {"OBJDESC", "Changes"};
    StartSignedIn(UniqueName("Ann"));
    FillUpload(kKindSkin, bitmap, "Ann", "first");
    UploadExpectingSuccess();
    EXPECT_EQ(*m_exchange.Record(name, keys), (MetadataValues{{"OBJDESC", "first"}}));

    ASSERT_NE(Press(kNext, WizardPage::Welcome), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::Kind), nullptr);
    ASSERT_NE(Press(kNext, WizardPage::File), nullptr);
    ChooseValidFile(bitmap);
    ASSERT_NE(Press(kNext, WizardPage::Description), nullptr);
    ASSERT_TRUE(IsWindowVisible(GetDlgItem(m_page, IDC_DESC_CHANGES)));
    ASSERT_TRUE(TypeText(m_page, kDescAuthor, "Ann"));
    ASSERT_TRUE(TypeText(m_page, kDescText, "second"));
    ASSERT_TRUE(TypeText(m_page, IDC_DESC_CHANGES, "greener"));
    ASSERT_NE(Press(kNext, WizardPage::Attachment), nullptr);
    HWND ready = Press(kNext, WizardPage::Ready);
    ASSERT_NE(ready, nullptr);
    ASSERT_TRUE(PressButton(m_frame, kNext));
    ExpectBox(kReUploadCaption, kReUploadText, IDYES);
    ASSERT_NE(WaitForPage(m_frame, WizardPage::Success, ready), nullptr);
    EXPECT_EQ(*m_exchange.Record(name, keys),
              (MetadataValues{{"OBJDESC", "second"}, {"Changes", "greener"}}));
    QuitWizard();
}

} // namespace
