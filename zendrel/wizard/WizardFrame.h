// The upload wizard's frame: the dialog of template 101, which owns the one UploadWizard of the
// program from its initialisation to Quit (or to the frame's end).
#pragma once

#include "BoundWindow.h"
#include "UploadWizard.h"

#include <windows.h>

#include <memory>

class WizardFrame final : public BoundDialog {
public:
    // The frame, modal, owned by owner, until Quit or the quit message ends it.
    void Run(HINSTANCE instance, HWND owner);

private:
    // Centres the frame, makes the wizard (which shows the welcome page) and signs in.
    INT_PTR OnInitDialog() override;
    // A frame button pressed (the command id is the whole first parameter); true only when Quit
    // ended the frame.
    bool OnCommand(WORD id, WORD code) override;
    // Close (treated like Quit), the frame messages and the frame's end.
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Quit and Close. True when the frame was ended.
    bool Quit();
    void EndWizard();
    void SetControlEnabled(WPARAM id, bool enabled);

    std::unique_ptr<UploadWizard> m_wizard; // null before the frame starts and after it ends
};

// Moves window to the middle of the screen (size unchanged, not repainted) and gives it icon 112
// as its small and big icon.
void CenterFrameOnScreen(HWND window);
