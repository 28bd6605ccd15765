// The upload wizard's frame: the dialog procedure of template 101. For now the frame only
// closes: WM_CLOSE and Cancel end the dialog with result 0.
#pragma once

#include <windows.h>

INT_PTR CALLBACK WizardFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
