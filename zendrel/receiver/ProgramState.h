// The program-wide state set once at start: the instance handle given to WinMain, which owns the
// icon and dialog resources, and the main window, which owns the program's message boxes.
#pragma once

#include <windows.h>

HINSTANCE ProgramInstance();
HWND MainWindow();

void SetProgramInstance(HINSTANCE instance);
void SetMainWindow(HWND window);
