// Holds a Wine prefix's desktop for as long as scripts/with-wine runs its command. Wine starts
// the desktop's process on demand from the first program that needs a window, and ends it once
// no program has used the desktop for a moment; the next program then starts it anew, and that
// process keeps the Unix descriptors of the program that started it (a test's output pipe among
// them). Started once with its output sent nowhere, this program makes the desktop start from it
// and keeps it in use, so no test ever starts it. It makes one window that is never shown, says
// so by creating the file named on its command line, and runs until it is ended.
#include "Win32Owners.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "TrazzleWineDesktopKeeper";
    if (!RegisterClassA(&windowClass))
        return 1;
    HWND window = CreateWindowA(windowClass.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr,
                                nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    if (commandLine != nullptr && commandLine[0] != '\0') {
        // Made and closed at once: the keeper holds nothing but its window.
        if (!FileHandle(CreateFileA(commandLine, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr))
                 .IsValid())
            return 1;
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
