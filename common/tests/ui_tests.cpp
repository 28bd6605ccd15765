// Windows and dialogs bound to their objects: each message reaches the object of its own window
// and the named handler for it, nothing reaches an object after its window or the object itself
// has gone, and a handler's exception ends its dialog instead of leaving the procedure. Also the
// shared centring, the nesting wait cursor and the pumping that hands a quit request back.
#include "BoundWindow.h"
#include "UiHelpers.h"
#include "UiTestResources.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Messages from WM_APP up are left to applications, so the system's own dialog and window code
// does not send these by itself.
constexpr UINT kProbe = WM_APP + 1; // recorded by the test objects
constexpr UINT kThrow = WM_APP + 2; // makes the test dialog's handler throw
// Unlike IDOK (1), IDCANCEL (2) and the 0 or -1 of a dialog that could not be made, so this result
// can only come from the EndDialog call in OnCommand.
constexpr INT_PTR kEndedByOk = 7;

HINSTANCE Instance() {
    return GetModuleHandleA(nullptr);
}

// Records what reaches it, in a log that may outlive it.
class TestDialog : public BoundDialog {
public:
    explicit TestDialog(std::vector<std::string>& log) : m_log(log) {}

    using BoundDialog::CreateModeless;
    using BoundDialog::RunModal;

    // Modal run: the initialisation posts a probe, the probe posts OK (or a throw), OK ends it.
    bool postOnInit = false;
    // Matters only together with postOnInit, since the initialisation is what posts the throwing
    // message.
    bool throwOnProbe = false;

private:
    INT_PTR OnInitDialog() override {
        // Tells whether the binding was in place before this handler ran, which the handler needs
        // in order to use Window().
        m_log.push_back(Window() != nullptr && IsWindow(Window()) ? "init bound" : "init unbound");
        // Posted, not sent: the message waits in the queue until the dialog's own loop runs, after
        // initialisation has returned.
        if (postOnInit)
            PostMessageA(Window(), throwOnProbe ? kThrow : kProbe, 0, 0);
        return TRUE;
    }
    // Other commands are logged but reported as unhandled, so IDCANCEL leaves the dialog open.
    bool OnCommand(WORD id, WORD code) override {
        m_log.push_back("command " + std::to_string(id) + " " + std::to_string(code));
        if (id != IDOK)
            return false;
        // EndDialog only marks the dialog as finished; the modal loop closes it after this handler
        // has returned.
        EndDialog(Window(), kEndedByOk);
        return true;
    }
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        // Throws before anything is logged, so the log of a failing run ends with the
        // initialisation.
        if (message == kThrow)
            throw std::runtime_error("handler failed");
        if (message != kProbe)
            return FALSE;
        m_log.push_back("probe " + std::to_string(wParam));
        // Continues the chain of a modal run. The modeless tests leave postOnInit false, so their
        // probes post nothing.
        if (postOnInit)
            PostMessageA(Window(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return TRUE;
    }

    // A reference to the test's own vector, which can therefore still be read after the dialog has
    // been deleted.
    std::vector<std::string>& m_log;
};

TEST(BoundDialog, ModalDialogReachesItsHandlersAndIsUnboundWhenItEnds) {
    std::vector<std::string> log;
    TestDialog dialog(log);
    dialog.postOnInit = true;
    EXPECT_EQ(dialog.RunModal(Instance(), IDD_UI_TEST, nullptr), kEndedByOk);
    // IDOK is 1 and BN_CLICKED is 0, hence "command 1 0".
    EXPECT_EQ(log, (std::vector<std::string>{"init bound", "probe 0", "command 1 0"}));
    EXPECT_EQ(dialog.Window(), nullptr);
}

// Both dialogs share one template and one dialog procedure, so only the object stored in each
// window can tell them apart. The different probe numbers would show a message that reached the
// wrong one.
TEST(BoundDialog, EachModelessDialogReachesItsOwnObject) {
    std::vector<std::string> firstLog, secondLog;
    TestDialog first(firstLog), second(secondLog);
    HWND firstWindow = first.CreateModeless(Instance(), IDD_UI_TEST, nullptr);
    HWND secondWindow = second.CreateModeless(Instance(), IDD_UI_TEST, nullptr);
    ASSERT_NE(firstWindow, nullptr);
    ASSERT_NE(secondWindow, nullptr);
    EXPECT_EQ(first.Window(), firstWindow);
    EXPECT_EQ(second.Window(), secondWindow);

    // Sending to a window of the same thread calls its procedure directly, so the logs are
    // complete on return without a message loop.
    SendMessageA(firstWindow, kProbe, 1, 0);
    SendMessageA(secondWindow, kProbe, 2, 0);
    SendMessageA(firstWindow, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(firstLog, (std::vector<std::string>{"init bound", "probe 1", "command 2 0"}));
    EXPECT_EQ(secondLog, (std::vector<std::string>{"init bound", "probe 2"}));

    // DestroyWindow delivers WM_NCDESTROY before it returns, which unbinds the first object and
    // leaves the second alone.
    DestroyWindow(firstWindow);
    EXPECT_EQ(first.Window(), nullptr);
    EXPECT_EQ(second.Window(), secondWindow);
    DestroyWindow(secondWindow);
    EXPECT_EQ(second.Window(), nullptr);
}

TEST(BoundDialog, DialogWhoseObjectWentIsNoLongerHandled) {
    std::vector<std::string> log;
    auto* dialog = new TestDialog(log);
    HWND window = dialog->CreateModeless(Instance(), IDD_UI_TEST, nullptr);
    ASSERT_NE(window, nullptr);
    // The destructor takes the object out of the window. The messages below then find none and go
    // unhandled, instead of reaching freed memory.
    delete dialog;
    SendMessageA(window, kProbe, 3, 0);
    // With the object still bound, this command would have been logged and would have called
    // EndDialog.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"init bound"}));
    EXPECT_TRUE(IsWindow(window));
    // The object's destructor leaves the window standing, so the test has to destroy it.
    DestroyWindow(window);
}

TEST(BoundDialog, HandlerExceptionEndsTheDialogWithCancel) {
    std::vector<std::string> log;
    TestDialog dialog(log);
    dialog.postOnInit = true;
    dialog.throwOnProbe = true;
    // The probe handler throws, the dispatcher catches it, and the default OnHandlerFailed ends
    // the dialog with IDCANCEL, which RunModal hands back.
    EXPECT_EQ(dialog.RunModal(Instance(), IDD_UI_TEST, nullptr), IDCANCEL);
    EXPECT_EQ(log, (std::vector<std::string>{"init bound"}));
    EXPECT_EQ(dialog.Window(), nullptr);
}

constexpr char kTestClass[] = "TrazzleUiTestWindow";

class TestWindow : public BoundWindow {
public:
    explicit TestWindow(std::vector<std::string>& log) : m_log(log) {}
    HWND Make() {
        return Create(0, kTestClass, "Bound window", WS_POPUP, 3, 5, 201, 101, nullptr, Instance());
    }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_CREATE:
            // WM_CREATE follows WM_NCCREATE, at which the binding is made, so the window must be
            // known here.
            m_log.push_back(Window() != nullptr ? "create bound" : "create unbound");
            return 0;
        case kProbe:
            m_log.push_back("probe " + std::to_string(wParam));
            // A value that default processing would not give, so the sender can tell that this
            // handler answered.
            return 42;
        case WM_DESTROY:
            m_log.push_back("destroy");
            return 0;
        default:
            // WM_NCCREATE also arrives here, already bound. It needs the nonzero answer of default
            // processing, as 0 would stop the window from being created.
            return BoundWindow::OnMessage(message, wParam, lParam);
        }
    }

    std::vector<std::string>& m_log;
};

class BoundWindowTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since a class name can be registered only once
    // per module.
    static void SetUpTestSuite() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = BoundWindow::Procedure;
        windowClass.hInstance = Instance();
        windowClass.lpszClassName = kTestClass;
        RegisterClassA(&windowClass);
    }
};

TEST_F(BoundWindowTest, WindowReachesItsObjectFromCreationToItsEnd) {
    std::vector<std::string> log;
    TestWindow object(log);
    HWND window = object.Make();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object.Window(), window);
    EXPECT_EQ(SendMessageA(window, kProbe, 4, 0), 42);
    DestroyWindow(window);
    EXPECT_EQ(object.Window(), nullptr);
    // WM_DESTROY is still logged because the binding lasts until WM_NCDESTROY, which comes later.
    EXPECT_EQ(log, (std::vector<std::string>{"create bound", "probe 4", "destroy"}));
}

TEST_F(BoundWindowTest, WindowWhoseObjectWentGetsDefaultProcessing) {
    std::vector<std::string> log;
    auto* object = new TestWindow(log);
    HWND window = object->Make();
    ASSERT_NE(window, nullptr);
    delete object;
    // 0 is the default answer to an unknown message; 42 would mean that the deleted object's
    // handler still ran.
    EXPECT_EQ(SendMessageA(window, kProbe, 5, 0), 0);
    DestroyWindow(window);
    EXPECT_EQ(log, (std::vector<std::string>{"create bound"}));
}

TEST_F(BoundWindowTest, PumpingDispatchesPendingMessagesAndHandsBackTheQuitRequest) {
    std::vector<std::string> log;
    TestWindow object(log);
    HWND window = object.Make();
    ASSERT_NE(window, nullptr);
    PostMessageA(window, kProbe, 6, 0);
    // The system reports a quit request only once the posted messages are used up, so the probe is
    // dispatched first although pumping does not stop before the quit.
    PostQuitMessage(5);
    PumpMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"create bound", "probe 6"}));
    MSG quit = {};
    // The request must still be in the queue after pumping, with its exit code 5, so that an outer
    // message loop can end on it.
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 5u);
    DestroyWindow(window);
}

TEST_F(BoundWindowTest, CentreWindowKeepsTheSizeAndRoundsHalvesTowardZero) {
    const struct { int width, height; } cases[] = {{201, 101}, {200, 100}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Made without an object as creation parameter, so BoundWindow::Procedure gives these
        // windows default processing only.
        HWND window = CreateWindowExA(0, kTestClass, "centred", WS_POPUP, 3, 5, c.width, c.height,
                                      nullptr, nullptr, Instance(), nullptr);
        ASSERT_NE(window, nullptr);
        CentreWindow(window);
        RECT placed;
        ASSERT_TRUE(GetWindowRect(window, &placed));
        // Integer division drops the half: on a screen 1920 wide, a window of 201 goes to 1719 / 2
        // = 859.
        EXPECT_EQ(placed.left, (GetSystemMetrics(SM_CXSCREEN) - c.width) / 2);
        EXPECT_EQ(placed.top, (GetSystemMetrics(SM_CYSCREEN) - c.height) / 2);
        EXPECT_EQ(placed.right - placed.left, c.width);
        EXPECT_EQ(placed.bottom - placed.top, c.height);
        DestroyWindow(window);
    }
}

TEST(BusyCursor, NestsAndPutsBackTheCursorItReplaced) {
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    SetCursor(cross);
    {
        BusyCursor busy;
        busy.BeginBusy();
        EXPECT_EQ(GetCursor(), wait);
        // Two levels deep now, so the first EndBusy must keep the wait cursor and only the second
        // puts the cross back.
        busy.BeginBusy();
        busy.EndBusy();
        EXPECT_EQ(GetCursor(), wait);
        busy.EndBusy();
        EXPECT_EQ(GetCursor(), cross);
        busy.EndBusy(); // one too many: nothing changes
        // With the cursor cleared, a surplus EndBusy that restored the old cross again would be
        // seen.
        SetCursor(nullptr);
        busy.EndBusy();
        EXPECT_EQ(GetCursor(), nullptr);
        SetCursor(cross);
        // One call must be enough after the surplus ends; a count that had dropped below zero
        // would not show the wait cursor here.
        busy.BeginBusy();
        EXPECT_EQ(GetCursor(), wait);
    }
    // Still busy when it went: the cursor it replaced is back.
    EXPECT_EQ(GetCursor(), cross);
}

} // namespace
