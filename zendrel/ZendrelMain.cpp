// Zendrel's entry: the minimised main window, the load of the transfer library, and the choice
// between the upload wizard (empty command line) and the command-line dispatcher, whose result
// code becomes the program's one message box.
#include "BoundWindow.h"
#include "Dispatcher.h"
#include "ProgramState.h"
#include "ResourceIds.h"
#include "ResultCodes.h"
#include "TransferBinding.h"
#include "WizardFrame.h"

#include <windows.h>

namespace {

constexpr const char* kMainWindowClass = "Orvupload_receiver";
constexpr const char* kMainWindowCaption = "Gorvath Swap";
constexpr int kMainWindowWidth = 240;
constexpr int kMainWindowHeight = 100;
constexpr int kWizardExitCode = 18;

// The small minimised main window, owner of the program's message boxes.
class ReceiverWindow final : public BoundWindow {
public:
    HWND Make(HINSTANCE instance);

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint();
};

bool RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_NOCLOSE;
    windowClass.lpfnWndProc = BoundWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_ZENDREL));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kMainWindowClass;
    return RegisterClassA(&windowClass) != 0;
}

HWND ReceiverWindow::Make(HINSTANCE instance) {
    HWND window = Create(0, kMainWindowClass, kMainWindowCaption, WS_OVERLAPPEDWINDOW, 0, 0,
                         kMainWindowWidth, kMainWindowHeight, nullptr, instance);
    if (window == nullptr)
        return nullptr;
    HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_ZENDREL));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    ShowWindow(window, SW_SHOWMINIMIZED);
    return window;
}

// The one place where a result code becomes the user's message box (none for 1 and 100).
void ShowResultMessage(HWND owner, int code) {
    if (const ResultMessage* message = ResultMessageFor(code))
        MessageBoxA(owner, message->text, message->caption, MB_OK);
}

void ReceiverWindow::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Window(), &paint);
    RECT client;
    GetClientRect(Window(), &client);
    Rectangle(dc, 0, 0, client.right, client.bottom);
    EndPaint(Window(), &paint);
}

// Only the low 16 bits of the message number are examined.
LRESULT ReceiverWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(message)) {
    case WM_DESTROY:
    case WM_QUIT:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CLOSE:
        DestroyWindow(Window());
        return 0;
    default:
        // wParam goes on whole: for some messages it carries a handle (a device context, a
        // window) that would not survive being cut to 16 bits.
        return BoundWindow::OnMessage(message, wParam, lParam);
    }
}

int RunWizard(HWND mainWindow, HINSTANCE instance) {
    WizardFrame frame;
    frame.Run(instance, mainWindow);
    PostQuitMessage(kWizardExitCode);
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int) {
    if (previousInstance == nullptr)
        RegisterMainWindowClass(instance);
    SetProgramInstance(instance);
    ReceiverWindow mainWindow;
    SetMainWindow(mainWindow.Make(instance));

    if (!LoadTransferLibrary()) {
        ShowTransferLoadError(MainWindow());
        UnloadTransferLibrary();
        return -1;
    }
    if (commandLine == nullptr || commandLine[0] == '\0')
        return RunWizard(MainWindow(), ProgramInstance());

    ShowResultMessage(MainWindow(), DispatchCommandLine(commandLine));
    UnloadTransferLibrary();
    return 0;
}
