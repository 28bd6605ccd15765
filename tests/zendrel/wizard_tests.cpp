// An empty command line opens the wizard frame; the program ends with exit code 18 when the
// frame closes.
#include "ZendrelFixture.h"

namespace {

TEST_F(ZendrelTest, EmptyCommandLineShowsTheWizardFrame) {
    for (bool byCancel : {false, true}) {
        SCOPED_TRACE(byCancel ? "Cancel" : "close box");
        Start("");
        HWND frame = m_run.WaitForWindow(kDialogClass, "Trazzle for Gorvath");
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(IsWindowVisible(frame));
        // The program's main window stays in the background, minimised.
        std::vector<HWND> main = m_run.Windows("Orvupload_receiver");
        ASSERT_EQ(main.size(), 1u);
        EXPECT_EQ(WindowCaption(main[0]), "Gorvath Swap");
        EXPECT_TRUE(IsIconic(main[0]));
        if (byCancel)
            EXPECT_TRUE(PressButton(frame, IDCANCEL));
        else
            RequestClose(frame);
        EXPECT_TRUE(m_run.WaitUntilGone(frame));
        ExpectEndWithoutBox(18);
    }
}

// The main window hands every message it does not handle itself to the default procedure with
// its whole wParam: a text buffer of more than 65535 bytes still gets the whole caption, where a
// wParam cut to 16 bits would cut it to a few characters.
TEST_F(ZendrelTest, MainWindowPassesTheWholeWParamOn) {
    Start("");
    HWND frame = m_run.WaitForWindow(kDialogClass, "Trazzle for Gorvath");
    ASSERT_NE(frame, nullptr);
    std::vector<HWND> main = m_run.Windows("Orvupload_receiver");
    ASSERT_EQ(main.size(), 1u);
    const WPARAM size = 0x10000 + 6; // 6 when cut to its low 16 bits
    std::vector<char> text(size, '\0');
    DWORD_PTR copied = 0;
    ASSERT_TRUE(SendMessageTimeoutA(main[0], WM_GETTEXT, size,
                                    reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                                    kDefaultWaitMs, &copied));
    EXPECT_STREQ(text.data(), "Gorvath Swap");
    EXPECT_TRUE(PressButton(frame, IDCANCEL));
    EXPECT_TRUE(m_run.WaitUntilGone(frame));
    ExpectEndWithoutBox(18);
}

} // namespace
