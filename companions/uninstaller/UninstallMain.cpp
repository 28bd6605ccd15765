#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    MessageBoxA(nullptr, "Trazzle for Gorvath cannot be removed yet.", "Trazzle Uninstall",
                MB_OK | MB_ICONINFORMATION);
    return 1;
}
