// The upload wizard's frame: the dialog procedure of template 101, which owns the one
// UploadWizard of the program from its initialisation to Quit (or to the frame's end).
#pragma once

#include <windows.h>

// Returns false for every message, except true after the frame was ended by Quit (and for the
// Close command, which is treated like Quit).
INT_PTR CALLBACK WizardFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);

// Moves window to the middle of the screen (size unchanged, not repainted) and gives it icon 112
// as its small and big icon.
void CenterFrameOnScreen(HWND window);
