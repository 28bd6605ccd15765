// The small window that shows a wait text while the library asks the exchange: a popup owned by
// the transfer object's dialog parent, shown while the object lives.
#pragma once

#include "BoundWindow.h"

#include <windows.h>

namespace orvfftp {

// Caption and window class of the wait window: a class of its own, so that nobody takes it for
// a dialog or message box ("#32770") to answer.
constexpr char kWaitCaption[] = "Trazzle";
constexpr char kWaitClass[] = "OrvfftpWait";

// It handles no message of its own: the system's default processing does all.
class WaitWindow final : public BoundWindow {
public:
    // Shows text (nothing when text is null or empty) owned by owner (may be null).
    WaitWindow(HWND owner, const char* text);
    ~WaitWindow();
    WaitWindow(const WaitWindow&) = delete;
    WaitWindow& operator=(const WaitWindow&) = delete;

private:
    HINSTANCE m_instance = nullptr;
    bool m_registered = false;
};

} // namespace orvfftp
