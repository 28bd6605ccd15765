/*
 * Sends one report about a file of the exchange and shows what came of it. ReportFile drives the
 * rest: it turns an exchange folder away first, then runs the modal dialog, signs in, calls the
 * library and hands the final status to ShowAnswer. The dialog copies the reason and the text into
 * its members before it closes, because its controls are gone by the time ReportFile reads them.
 * One status variable carries the result of both the sign-in and the report, so a failed sign-in
 * ends in the same answer as a refused report.
 */
#include "FileReportDialog.h"

#include "Browse.h"
#include "FileReport.h"
#include "OrvfftpApi.h"
#include "Outcome.h"
#include "ResourceIds.h"
#include "ServiceAddress.h"
#include "SignIn.h"
#include "Win32Owners.h"

#include <vector>

namespace {

// Whether the "Exchange" setting names a folder (no setting: the default folder). A setting the
// library refuses is left to the library, which says why.
bool ExchangeIsFolder() {
    char setting[orvfftp::kMaxServiceAddressLength + 2] = {};
    RegistryKey key;
    if (!key.OpenForReading(HKEY_LOCAL_MACHINE, kExchangeKey) ||
        !key.ReadText(kExchangeValue, setting, sizeof setting))
        return true;
    orvfftp::ServiceAddress address;
    return orvfftp::ClassifyExchangeSetting(setting, address, nullptr) ==
           orvfftp::ExchangePlace::Folder;
}

void ShowAnswer(const TransferLibrary& library, FO_OBJECT object, HWND owner, FO_STATUS status,
                const std::string& name) {
    const orvdl::ReportAnswer answer =
        orvdl::ReportAnswerOf(status, name, library.StatusText(object, status));
    UINT icon = MB_ICONERROR;
    switch (answer.kind) {
    case orvdl::ReportAnswer::Kind::None:
        return;
    case orvdl::ReportAnswer::Kind::Thanks:
    case orvdl::ReportAnswer::Kind::Notice:
        icon = MB_ICONINFORMATION;
        break;
    case orvdl::ReportAnswer::Kind::Failure:
        break;
    }
    MessageBoxA(owner, answer.text.c_str(), orvdl::kCaption, MB_OK | icon);
}

} // namespace

bool FileReportDialog::Run(HWND owner) {
    return RunModal(m_instance, IDD_REPORT, owner) == IDOK;
}

INT_PTR FileReportDialog::OnInitDialog() {
    const std::string file =
        "Why should the moderators look at \"" + orvdl::ShownName(m_name) + "\"?";
    SetDlgItemTextA(Window(), IDC_REPORT_FILE, file.c_str());
    HWND reasons = GetDlgItem(Window(), IDC_REPORT_REASON);
    // Added in table order, because ChosenReason uses the list box index as an index into
    // kReportReasons; a list box that sorts its items would break that match.
    for (const orvdl::ReportReason& reason : orvdl::kReportReasons)
        SendMessageA(reasons, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(reason.label));
    SendDlgItemMessageA(Window(), IDC_REPORT_TEXT, EM_LIMITTEXT, orvdl::kMaxReportTextLength, 0);
    // No reason is chosen yet, so Send starts disabled; OnCommand enables it once the selection
    // changes to a valid reason.
    EnableWindow(GetDlgItem(Window(), IDOK), FALSE);
    return TRUE;
}

int FileReportDialog::ChosenReason() const {
    // Without a selection the list box answers LB_ERR, which is -1 and fails the first test.
    LRESULT chosen = SendDlgItemMessageA(Window(), IDC_REPORT_REASON, LB_GETCURSEL, 0, 0);
    return chosen >= 0 && static_cast<size_t>(chosen) < std::size(orvdl::kReportReasons)
               ? static_cast<int>(chosen)
               : -1;
}

bool FileReportDialog::OnCommand(WORD id, WORD code) {
    switch (id) {
    case IDC_REPORT_REASON:
        if (code == LBN_SELCHANGE)
            EnableWindow(GetDlgItem(Window(), IDOK), ChosenReason() >= 0);
        return true;
    case IDOK: {
        const int reason = ChosenReason();
        // Checked again whatever sent IDOK, so the table is never indexed with -1.
        if (reason < 0)
            return true;
        m_reason = orvdl::kReportReasons[reason].reason;
        HWND edit = GetDlgItem(Window(), IDC_REPORT_TEXT);
        // Room for two bytes per character, as in a double-byte code page, and the terminating
        // null: a limit of 100 would give 201 bytes.
        std::vector<char> text(orvdl::kMaxReportTextLength * 2 + 1, '\0');
        GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
        m_text = text.data();
        EndDialog(Window(), IDOK);
        return true;
    }
    case IDCANCEL:
        EndDialog(Window(), IDCANCEL);
        return true;
    default:
        return false;
    }
}

void ReportFile(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance, HWND owner,
                const std::string& name) {
    if (name.empty())
        return;
    if (ExchangeIsFolder()) {
        ShowAnswer(library, object, owner, FO_ERROR_NO_REPORTS, name);
        return;
    }
    FileReportDialog dialog(instance, name);
    if (!dialog.Run(owner))
        return;
    FO_STATUS status = SignIn(library, object, owner, false);
    if (status == FO_OK)
        status =
            library.CallFO_ReportFile(object, name.c_str(), dialog.Reason(), dialog.Text().c_str());
    // Tried again once, not in a loop: a second FO_ERROR_NOT_SIGNED_IN goes to ShowAnswer like
    // other statuses. The reason and text still held by the dialog object are sent again, so the
    // player need not retype them.
    if (status == FO_ERROR_NOT_SIGNED_IN) {
        // The session ended since the sign-in: once more, signed in anew.
        status = SignIn(library, object, owner, true);
        if (status == FO_OK)
            status = library.CallFO_ReportFile(object, name.c_str(), dialog.Reason(),
                                               dialog.Text().c_str());
    }
    ShowAnswer(library, object, owner, status, name);
}
