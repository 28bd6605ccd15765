// The small window that shows a wait text while the library asks the exchange: a popup owned by
// the transfer object's dialog parent, shown while the object lives.
#pragma once

#include <windows.h>

namespace orvfftp {

// Caption of the wait window.
constexpr char kWaitCaption[] = "Trazzle";

class WaitWindow {
public:
    // Shows text (nothing when text is null or empty) owned by owner (may be null).
    WaitWindow(HWND owner, const char* text);
    ~WaitWindow();
    WaitWindow(const WaitWindow&) = delete;
    WaitWindow& operator=(const WaitWindow&) = delete;

private:
    HWND m_window = nullptr;
};

} // namespace orvfftp
