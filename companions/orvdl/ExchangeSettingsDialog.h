// The exchange settings dialog: the "Exchange" setting (OrvfftpApi.h) shown and edited. OK saves
// an address that ExchangeAddressProblem takes; for any other the dialog stays and says what is
// wrong with it.
#pragma once

#include "BoundWindow.h"

#include <windows.h>

class ExchangeSettingsDialog final : public BoundDialog {
public:
    explicit ExchangeSettingsDialog(HINSTANCE instance) : m_instance(instance) {}

    // Runs the dialog owned by owner; true when a new address was saved.
    bool Run(HWND owner);

private:
    INT_PTR OnInitDialog() override;
    bool OnCommand(WORD id, WORD code) override;
    // Saves the address typed when it may be saved; else says why not.
    void OnOk();

    HINSTANCE m_instance;
};
