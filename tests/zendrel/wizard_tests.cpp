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

} // namespace
