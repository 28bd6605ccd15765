/*
 * Win32 helpers for a single user-interface thread: placing a window through CentredOffset,
 * swapping the wait cursor at the outermost nesting level, and draining messages once or
 * repeatedly until a time is up.
 */
#include "UiHelpers.h"

#include "Centring.h"

void CentreWindow(HWND window) {
    RECT frame;
    if (!GetWindowRect(window, &frame))
        return;
    long x = CentredOffset(GetSystemMetrics(SM_CXSCREEN), frame.right - frame.left);
    long y = CentredOffset(GetSystemMetrics(SM_CYSCREEN), frame.bottom - frame.top);
    SetWindowPos(window, nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

BusyCursor::~BusyCursor() {
    if (m_depth > 0)
        SetCursor(m_before);
}

void BusyCursor::BeginBusy() {
    // Only the step from depth 0 to 1 stores the cursor, so a nested call cannot overwrite it with
    // the wait cursor.
    if (m_depth++ == 0)
        m_before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

void BusyCursor::EndBusy() {
    if (m_depth == 0)
        return;
    if (--m_depth == 0)
        SetCursor(m_before);
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The quit request belongs to the loop that runs the program: give it back.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void PumpMessagesFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
        // count of 0x10 give 32 ms.
        DWORD waited = GetTickCount() - start;
        if (waited >= milliseconds)
            break;
        // Sleep until a message comes or the time is up instead of spinning.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - waited, QS_ALLINPUT);
    }
}
