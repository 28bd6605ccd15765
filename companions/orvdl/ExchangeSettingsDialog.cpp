/*
 * Lets the player view and change the exchange address kept in the registry. The stored text fills
 * the edit field at the start, and OK checks what was typed, saves its trimmed form and closes the
 * dialog. A refused address and a failed save end the same way: the reason is shown in the dialog,
 * which stays open.
 */
#include "ExchangeSettingsDialog.h"

#include "ExchangeAddress.h"
#include "OrvfftpApi.h"
#include "ResourceIds.h"
#include "ServiceAddress.h"
#include "Win32Owners.h"

#include <string>

namespace {

// Room for the longest address taken and one character more, to tell that it is too long.
constexpr size_t kAddressCapacity = orvfftp::kMaxServiceAddressLength + 2;

} // namespace

bool ExchangeSettingsDialog::Run(HWND owner) {
    return RunModal(m_instance, IDD_EXCHANGE_SETTINGS, owner) == IDOK;
}

INT_PTR ExchangeSettingsDialog::OnInitDialog() {
    char setting[kAddressCapacity] = {};
    RegistryKey key;
    // Without the key or the value, setting stays all zeros and the field starts empty.
    if (key.OpenForReading(HKEY_LOCAL_MACHINE, kExchangeKey))
        key.ReadText(kExchangeValue, setting, sizeof setting);
    SendDlgItemMessageA(Window(), IDC_SETTINGS_ADDRESS, EM_LIMITTEXT, kAddressCapacity - 1, 0);
    SetDlgItemTextA(Window(), IDC_SETTINGS_ADDRESS, setting);
    return TRUE;
}

bool ExchangeSettingsDialog::OnCommand(WORD id, WORD) {
    switch (id) {
    case IDOK:
        OnOk();
        return true;
    case IDCANCEL:
        EndDialog(Window(), IDCANCEL);
        return true;
    default:
        return false;
    }
}

void ExchangeSettingsDialog::OnOk() {
    char typed[kAddressCapacity] = {};
    GetDlgItemTextA(Window(), IDC_SETTINGS_ADDRESS, typed, sizeof typed);
    std::string problem = orvdl::ExchangeAddressProblem(typed);
    const std::string address = orvdl::TrimmedAddress(typed);
    RegistryKey key;
    // The registry is touched only when the check found nothing wrong. A failed write becomes the
    // problem text and shares the path below.
    if (problem.empty() && (!key.Create(HKEY_LOCAL_MACHINE, kExchangeKey) ||
                            !key.WriteText(kExchangeValue, address.c_str())))
        problem = "The address could not be saved in the registry (HKEY_LOCAL_MACHINE\\" +
                  std::string(kExchangeKey) + "): the exchange stays as it was.";
    if (!problem.empty()) {
        SetDlgItemTextA(Window(), IDC_SETTINGS_PROBLEM, problem.c_str());
        HWND edit = GetDlgItem(Window(), IDC_SETTINGS_ADDRESS);
        SetFocus(edit);
        // From 0 to -1 selects the whole text, so typing replaces it.
        SendMessageA(edit, EM_SETSEL, 0, -1);
        return;
    }
    EndDialog(Window(), IDOK);
}
