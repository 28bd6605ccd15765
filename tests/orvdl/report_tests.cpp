// Report... in OrvDL's browser over a real exchange service: the report dialog, the sign-in it
// asks for, the report read back from the moderators' queue, a second report of the same file,
// a dialog or a sign-in cancelled (nothing sent, no box), and an exchange folder, which takes no
// reports.
#include "ServiceFixture.h"

#include "ListViewDriver.h"
#include "OrvfftpApi.h"
#include "ResourceIds.h"
#include "ServiceModerator.h"

#include <commctrl.h>

#include <cwchar>
#include <iterator>

namespace {

const std::string kSkin = "Gorvath_skinfile";
constexpr char kPassword[] = "Reporter-42";
constexpr int kStolen = 1, kBroken = 2; // in the dialog's list of reasons

class ReportTest : public OrvDLServiceTest {
protected:
    // Puts a file of the test's own on the service; its name.
    std::string Put() {
        const std::string name = m_stem + ".ozf";
        EXPECT_EQ(PublishOnService(name, PlainArchive({{"red.bmp", "red"}}), kSkin), FO_OK);
        return name;
    }
    // Starts OrvDL and lists the test's own file alone, none chosen yet; the status line then
    // says status (a service tells its total, a folder counts what it lists).
    void OpenBrowser(const std::string& status = "1 file") {
        Start("");
        m_window = m_run.WaitForWindow(kDialogClass, ORVDL_BROWSER_CAPTION);
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(SetControlText(m_window, IDC_BROWSER_SEARCH, m_stem));
        EXPECT_TRUE(WaitUntil([&] {
            return ControlText(m_window, IDC_BROWSER_STATUS) == status;
        })) << ControlText(m_window, IDC_BROWSER_STATUS);
    }
    // Chooses the file and presses Report...; the report dialog.
    HWND OpenReport() {
        if (!SelectListViewItem(GetDlgItem(m_window, IDC_BROWSER_FILES), 0))
            return nullptr;
        EXPECT_TRUE(WaitUntil([&] { return IsControlEnabled(m_window, IDC_BROWSER_REPORT); }));
        PressButton(m_window, IDC_BROWSER_REPORT);
        return m_run.WaitForWindow(kDialogClass, ORVDL_REPORT_CAPTION);
    }
    // Chooses reason index (as a click would) and types text into the report dialog.
    static void FillIn(HWND dialog, int reason, const std::string& text) {
        HWND reasons = GetDlgItem(dialog, IDC_REPORT_REASON);
        ASSERT_NE(SendMessageA(reasons, LB_SETCURSEL, reason, 0), LB_ERR);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_REPORT_REASON, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(reasons));
        ASSERT_TRUE(SetControlText(dialog, IDC_REPORT_TEXT, text));
    }
    // Signs in through the library's dialog as m_reporter, creating the account.
    void SignInAsNewReporter() { SignInThroughOrvDL(m_reporter, kPassword, true); }
    // Waits until the browser has its window to itself again: no other dialog of OrvDL, a box
    // included, is on show once it handles a message again.
    void ExpectBrowserAlone() {
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(m_window) != FALSE; }));
        SendMessageA(m_window, WM_NULL, 0, 0);
        std::vector<std::string> shown;
        for (HWND window : m_run.Windows(kDialogClass))
            if (window != m_window && IsWindowVisible(window))
                shown.push_back(WindowCaption(window) + ": " + MessageBoxText(window));
        EXPECT_EQ(shown, std::vector<std::string>());
    }
    std::vector<ServiceModerator::QueuedReport> OpenReportsOf(const std::string& name) {
        std::vector<ServiceModerator::QueuedReport> reports;
        EXPECT_TRUE(m_moderator.OpenReportsOf(name, reports));
        return reports;
    }
    void Close() {
        ASSERT_TRUE(PressButton(m_window, IDCANCEL));
        ExpectExit(0);
    }

    std::string m_stem = UniqueName("Rp");
    std::string m_reporter = UniqueName("Rep");
    ServiceModerator m_moderator;
    HWND m_window = nullptr;
};

// A report is sent once a reason is chosen, signed in through the library's dialog; the
// moderators read it with its reason, text and reporter. A second report of the file while the
// first is open is refused, without a sign-in, and the queue keeps the first alone.
TEST_F(ReportTest, AReportReachesTheModeratorsAndASecondIsRefused) {
    ASSERT_TRUE(m_moderator.Ready()) << m_moderator.Problem();
    const std::string name = Put();
    OpenBrowser();
    EXPECT_FALSE(IsControlEnabled(m_window, IDC_BROWSER_REPORT)) << "no file chosen";
    HWND dialog = OpenReport();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ControlText(dialog, IDC_REPORT_FILE),
              "Why should the moderators look at \"" + m_stem + "\"?");
    HWND reasons = GetDlgItem(dialog, IDC_REPORT_REASON);
    std::vector<std::string> labels;
    for (int i = 0; i < static_cast<int>(SendMessageA(reasons, LB_GETCOUNT, 0, 0)); ++i) {
        // Read as UTF-16: a list box of another process hands an 8-bit caller its text as that.
        wchar_t label[128] = {};
        if (SendMessageW(reasons, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(std::size(label)))
            SendMessageW(reasons, LB_GETTEXT, i, reinterpret_cast<LPARAM>(label));
        labels.push_back(std::string(label, label + wcslen(label)));
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Offensive", "Stolen (uploaded without its author's leave)",
                                        "Broken", "Malicious (harmful content)", "Other"}));
    EXPECT_FALSE(IsControlEnabled(dialog, IDOK)) << "no reason chosen";
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_REPORT_TEXT, EM_GETLIMITTEXT, 0, 0), 2000);
    const std::string text = "My skin, sent without my leave.\r\nSee my page.";
    FillIn(dialog, kStolen, text);
    EXPECT_TRUE(IsControlEnabled(dialog, IDOK));
    ASSERT_TRUE(PressButton(dialog, IDOK));
    SignInAsNewReporter();
    ExpectBox("Thank you.  Your report of \"" + m_stem +
              "\" was sent to the exchange's moderators, who will look at it.");

    std::vector<ServiceModerator::QueuedReport> reports = OpenReportsOf(name);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reason, "stolen");
    EXPECT_EQ(reports[0].text, text);
    EXPECT_EQ(reports[0].reporter, m_reporter);

    dialog = OpenReport();
    ASSERT_NE(dialog, nullptr);
    FillIn(dialog, kBroken, "");
    ASSERT_TRUE(PressButton(dialog, IDOK));
    ExpectBox("You have already reported this file; the moderators will look at it.");
    reports = OpenReportsOf(name);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reason, "stolen");
    Close();
}

// Cancel in the report dialog, and then Cancel in the sign-in, send nothing and show no box.
TEST_F(ReportTest, ACancelledDialogOrSignInSendsNothing) {
    ASSERT_TRUE(m_moderator.Ready()) << m_moderator.Problem();
    const std::string name = Put();
    OpenBrowser();
    HWND dialog = OpenReport();
    ASSERT_NE(dialog, nullptr);
    FillIn(dialog, kStolen, "Never sent.");
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    EXPECT_TRUE(m_run.WaitUntilGone(dialog));
    ExpectBrowserAlone();

    dialog = OpenReport();
    ASSERT_NE(dialog, nullptr);
    FillIn(dialog, kBroken, "Not sent either.");
    ASSERT_TRUE(PressButton(dialog, IDOK));
    HWND signIn = WaitForDialogWith(kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(PressButton(signIn, IDCANCEL));
    EXPECT_TRUE(m_run.WaitUntilGone(signIn));
    ExpectBrowserAlone();
    EXPECT_TRUE(OpenReportsOf(name).empty());
    Close();
}

// An exchange folder takes no reports: Report... says so in a box and opens no dialog. The button
// stays at the bottom left beside Upload when the window grows.
TEST_F(ReportTest, AnExchangeFolderTakesNoReports) {
    UseExchange(m_exchange.Path());
    Publish(m_stem + ".ozf", PlainArchive({{"red.bmp", "red"}}), kSkin);
    OpenBrowser("1 file matches");
    RECT upload = {}, report = {}, grown = {};
    GetWindowRect(GetDlgItem(m_window, IDC_BROWSER_UPLOAD), &upload);
    GetWindowRect(GetDlgItem(m_window, IDC_BROWSER_REPORT), &report);
    EXPECT_LE(upload.right, report.left);
    EXPECT_EQ(upload.top, report.top);
    RECT window = {};
    GetWindowRect(m_window, &window);
    ASSERT_TRUE(SetWindowPos(m_window, nullptr, 0, 0, window.right - window.left + 100,
                             window.bottom - window.top + 60,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_TRUE(WaitUntil([&] {
        GetWindowRect(GetDlgItem(m_window, IDC_BROWSER_REPORT), &grown);
        return grown.top - window.top == report.top - window.top + 60;
    }));
    EXPECT_EQ(grown.left - window.left, report.left - window.left);
    EXPECT_EQ(grown.right - grown.left, report.right - report.left);

    ASSERT_TRUE(SelectListViewItem(GetDlgItem(m_window, IDC_BROWSER_FILES), 0));
    EXPECT_TRUE(WaitUntil([&] { return IsControlEnabled(m_window, IDC_BROWSER_REPORT); }));
    ASSERT_TRUE(PressButton(m_window, IDC_BROWSER_REPORT));
    ExpectBox(StatusText(FO_ERROR_NO_REPORTS));
    ExpectBrowserAlone();
    Close();
}

} // namespace
