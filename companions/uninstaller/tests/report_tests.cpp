/*
 * Checks the exit code and the closing message made from a RemovalOutcome. The tests fill in an
 * outcome by hand, so nothing is removed. Failed, refused and not-run items turn the exit code to
 * 1, while folders kept because they are not empty do not.
 */
#include "RemovalReport.h"

#include <gtest/gtest.h>

namespace {

TEST(RemovalReport, EverythingRemoved) {
    RemovalOutcome outcome;
    outcome.filesRemoved = 6;
    outcome.foldersRemoved = 1;
    outcome.valuesRemoved = 8;
    outcome.keysRemoved = 1;
    EXPECT_EQ(ExitCodeOf(outcome), 0);
    // The whole text is compared, including the singular: a count of 1 gives "1 folder" and "1
    // registry key", while 6 gives "6 files".
    EXPECT_EQ(FormatFinalMessage(outcome, "Trazzle for Gorvath"),
              "Trazzle for Gorvath was removed from this computer.\n\n"
              "Removed: 6 files, 1 folder, 8 registry values, 1 registry key.");
}

TEST(RemovalReport, KeptFoldersAloneStillMeanDone) {
    RemovalOutcome outcome;
    outcome.kept = {"C:\\Orv\\Trazzle"};
    EXPECT_EQ(ExitCodeOf(outcome), 0);
    EXPECT_NE(FormatFinalMessage(outcome, "X").find("not empty:\n    C:\\Orv\\Trazzle"),
              std::string::npos);
}

// Three separate outcomes are used so that each kind of problem is shown to give exit code 1 by
// itself.
TEST(RemovalReport, FailuresAndRefusalsAreListed) {
    RemovalOutcome failed;
    failed.failed = {"C:\\Orv\\Trazzle\\Orvfftp.dll (in use)"};
    EXPECT_EQ(ExitCodeOf(failed), 1);
    const std::string text = FormatFinalMessage(failed, "X");
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins.
    EXPECT_EQ(text.rfind("X was removed only in part.", 0), 0u);
    EXPECT_NE(text.find("could not be removed:\n    C:\\Orv\\Trazzle\\Orvfftp.dll (in use)"),
              std::string::npos);

    RemovalOutcome refused;
    refused.refused = {"C:\\Windows\\win.ini"};
    EXPECT_EQ(ExitCodeOf(refused), 1);
    EXPECT_NE(FormatFinalMessage(refused, "X").find("left alone:\n    C:\\Windows\\win.ini"),
              std::string::npos);

    RemovalOutcome notRun;
    notRun.notRun = {"C:\\Games\\Orv\\Tool.exe -remove (not started)"};
    EXPECT_EQ(ExitCodeOf(notRun), 1);
    EXPECT_NE(FormatFinalMessage(notRun, "X").find(
                  "were not run:\n    C:\\Games\\Orv\\Tool.exe -remove (not started)"),
              std::string::npos);
}

TEST(RemovalReport, LongListsAreCut) {
    RemovalOutcome outcome;
    // With kMaxListed + 3 failures, numbered from 0, the last name listed is number kMaxListed - 1
    // and the remaining three appear only as a count.
    for (size_t i = 0; i < kMaxListed + 3; ++i)
        outcome.failed.push_back("file" + std::to_string(i));
    const std::string text = FormatFinalMessage(outcome, "X");
    EXPECT_NE(text.find("file" + std::to_string(kMaxListed - 1)), std::string::npos);
    EXPECT_EQ(text.find("file" + std::to_string(kMaxListed) + "\n"), std::string::npos);
    EXPECT_NE(text.find("... and 3 more"), std::string::npos);
}

} // namespace
