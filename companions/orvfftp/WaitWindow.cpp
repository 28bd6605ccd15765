/*
 * Shows a small centred popup with a wait text for as long as the object lives. The constructor
 * registers the window class, creates the popup and its label and paints them; the destructor
 * undoes this in reverse. Without a text nothing is registered or created.
 */
#include "WaitWindow.h"

#include "BoundedText.h"
#include "Library.h"

namespace orvfftp {

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 110;
constexpr int kMargin = 14;
constexpr size_t kMaxWaitTextLength = 511;

} // namespace

WaitWindow::WaitWindow(HWND owner, const char* text) {
    if (text == nullptr || text[0] == '\0')
        return;
    char shown[kMaxWaitTextLength + 1];
    CopyTextCut(shown, sizeof shown, text); // a longer text is shown cut
    RECT area;
    // An owner whose rectangle cannot be read counts as none: the popup is then centred on the
    // work area.
    if (owner == nullptr || !GetWindowRect(owner, &area))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // For an area from 0 to 1024, x is (1024 - 360) / 2 = 332.
    int x = area.left + (area.right - area.left - kWidth) / 2;
    int y = area.top + (area.bottom - area.top - kHeight) / 2;
    // The class is the library's for the life of this window (a library's classes outlive it
    // unless it takes them back).
    m_instance = LibraryInstance();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BoundWindow::Procedure;
    windowClass.hInstance = m_instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_WAIT);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWaitClass;
    // Fails while another wait window holds the class; m_registered then stays false, so this
    // object does not unregister it.
    m_registered = RegisterClassA(&windowClass) != 0;
    HWND window = Create(WS_EX_DLGMODALFRAME, kWaitClass, kWaitCaption, WS_POPUP | WS_CAPTION, x,
                         y, kWidth, kHeight, owner, m_instance);
    if (window == nullptr)
        return;
    RECT client;
    GetClientRect(window, &client);
    HWND label = CreateWindowExA(0, "STATIC", shown, WS_CHILD | WS_VISIBLE | SS_CENTER, kMargin,
                                 kMargin, client.right - 2 * kMargin,
                                 client.bottom - 2 * kMargin, window, nullptr, nullptr,
                                 nullptr);
    if (label != nullptr)
        SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                     FALSE);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Painted at once, as FO_GetMetaDataViaAbort goes straight on to the lookup.
    UpdateWindow(window);
}

WaitWindow::~WaitWindow() {
    // The window goes first: a class with a window left cannot be unregistered.
    if (Window() != nullptr)
        DestroyWindow(Window());
    if (m_registered)
        UnregisterClassA(kWaitClass, m_instance);
}

} // namespace orvfftp
