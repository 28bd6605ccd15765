// Small helpers of the programs' user interface: centring a window on the screen, the wait
// cursor, and handling the pending messages while a long operation runs on the one thread.
#pragma once

#include <windows.h>

// Moves window, size unchanged and not repainted, to the middle of the primary screen: left =
// (screen width - window width) / 2, top likewise, halves rounded toward zero.
void CentreWindow(HWND window);

// The wait cursor, nesting-counted: the first BeginBusy shows it and remembers the cursor it
// replaced, the matching last EndBusy puts that cursor back; an EndBusy too many does nothing. A
// cursor still busy when its owner goes is put back then.
class BusyCursor {
public:
    BusyCursor() = default;
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void BeginBusy();
    void EndBusy();

private:
    int m_depth = 0;
    HCURSOR m_before = nullptr;
};

// Dispatches every pending message of the thread without waiting. A quit request found among
// them is posted again, for the loop that runs the program, and ends the pumping.
void PumpMessages();

// PumpMessages again and again until the tick count has advanced by milliseconds from the call,
// sleeping while no message is pending.
void PumpMessagesFor(DWORD milliseconds);
