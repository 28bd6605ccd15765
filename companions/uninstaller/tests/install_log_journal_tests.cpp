/*
 * Follows the journal of an unfinished installation from its text to the final message. Small logs
 * and journals are parsed from strings and merged into one log, which PlanRemoval then turns into
 * steps that are checked in both removal modes. Entries flattens a log to strings so that order,
 * content and origin are compared at once. Separate tests cover the receiver's folder and the
 * closing text.
 */
#include "InstallLogJournal.h"
#include "RemovalPlan.h"
#include "RemovalReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The suffix |J marks an entry that came from the journal, so a merge that lost fromJournal would
// fail the comparison.
std::vector<std::string> Entries(const InstallLog& log) {
    std::vector<std::string> entries;
    for (const LogEntry& e : log.entries)
        entries.push_back(e.section + "|" + e.key + "|" + e.value + (e.fromJournal ? "|J" : ""));
    return entries;
}

struct JournalCase {
    const char* name;
    std::string data;
    std::vector<std::string> entries;
};

// An entry counts only once its line end has been written: C:\P\a= with nothing after it yields
// none, since the append may have stopped there.
TEST(InstallLogJournalReader, ReadsWholeEntriesWithTheLogsRules) {
    const JournalCase cases[] = {
        {"entries in order", "[Trazzle Dirs]\r\nC:\\P=\r\n[Trazzle Files]\r\nC:\\P\\a=\r\n",
         {"Trazzle Dirs|C:\\P||J", "Trazzle Files|C:\\P\\a||J"}},
        {"an append cut short is no entry",
         "[Trazzle Dirs]\r\nC:\\P=\r\n[Trazzle Files]\r\nC:\\P\\Trazz",
         {"Trazzle Dirs|C:\\P||J"}},
        {"a section line alone names nothing", "[Trazzle Dirs]\r\nC:\\P=\r\n[Trazzle Files]\r\n",
         {"Trazzle Dirs|C:\\P||J"}},
        {"blanks around names go as in the log", "[ Zendrel Files ]\r\n C:\\z = \r\n",
         {"Zendrel Files|C:\\z||J"}},
        {"nothing whole", "[Trazzle Files]\r\nC:\\P\\a=", {}},
    };
    for (const JournalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Entries(ParseInstallLogJournal(c.data.data(), c.data.size())), c.entries);
    }
}

TEST(InstallLogJournalReader, MergeAddsWhatTheLogDoesNotHold) {
    const std::string logText = "[Trazzle Files]\r\nC:\\P\\a=\r\n[Trazzle Dirs]\r\nC:\\P=\r\n";
    InstallLog log = ParseInstallLog(logText.data(), logText.size());
    const std::string journalText =
        "[trazzle files]\r\nc:\\p\\A=\r\n"          // held by the log, in another case
        "[Trazzle Dirs]\r\nC:\\P\\sub=\r\n"         // new
        "[Zendrel Files]\r\nC:\\P\\a=\r\n"          // same key, another section: new
        "[Trazzle Dirs]\r\nC:\\P\\sub=\r\n";        // named twice by the journal
    const InstallLog journal = ParseInstallLogJournal(journalText.data(), journalText.size());
    // Of the four entries in the journal text one is in the log already, ignoring case, and one
    // repeats an earlier one, which leaves 2 added. Section and key decide together: C:\P\a counts
    // as new under Zendrel Files.
    EXPECT_EQ(MergeInstallLogJournal(log, journal), 2u);
    EXPECT_EQ(Entries(log), (std::vector<std::string>{
                                "Trazzle Files|C:\\P\\a|", "Trazzle Dirs|C:\\P|",
                                "Trazzle Dirs|C:\\P\\sub||J", "Zendrel Files|C:\\P\\a||J"}));
}

TEST(InstallLogJournalReader, MergeKeepsTheLogsBound) {
    InstallLog log;
    // Fills all places but one, so the first journal entry fits and the second is counted in
    // droppedEntries instead of growing the log.
    for (size_t i = 0; i + 1 < kMaxLogEntries; ++i)
        log.entries.push_back({"Trazzle Files", "C:\\P\\f" + std::to_string(i), "", false, i + 1});
    const std::string journalText = "[Trazzle Files]\r\nC:\\P\\x=\r\n[Trazzle Files]\r\nC:\\P\\y=\r\n";
    const InstallLog journal = ParseInstallLogJournal(journalText.data(), journalText.size());
    EXPECT_EQ(MergeInstallLogJournal(log, journal), 1u);
    EXPECT_EQ(log.entries.size(), kMaxLogEntries);
    EXPECT_EQ(log.droppedEntries, 1u);
}

TEST(InstallLogJournalReader, AnUninstallCommandOnlyTheJournalNamesIsNotRun) {
    const std::string zendrel = "C:\\Games\\Gorvath\\Orv\\Zendrel.exe";
    const std::string logText = "[Uninstall Command Line]\r\nC:\\P\\OrvDL.exe=C:\\P\\OrvDL.exe -unregister\r\n";
    InstallLog log = ParseInstallLog(logText.data(), logText.size());
    const std::string journalText = "[Uninstall Command Line]\r\n" + zendrel + "=" + zendrel +
                                    " -unregister\r\n[Zendrel Files]\r\n" + zendrel + "=\r\n";
    // Merged entries go behind the log's own, giving OrvDL.exe index 0, the journal's command 1
    // and its file 2; the bookkeeping check below relies on that.
    MergeInstallLogJournal(log, ParseInstallLogJournal(journalText.data(), journalText.size()));
    const ProductScope scope = MakeProductScope("Trazzle", "Zendrel", "Trazzle for Gorvath",
                                                {"C:\\P", "C:\\Games\\Gorvath\\Orv"});
    const auto keep = [](const std::string& path) { return path; };
    for (RemovalMode mode : {RemovalMode::WholeProduct, RemovalMode::ReceiverOnly}) {
        SCOPED_TRACE(mode == RemovalMode::WholeProduct ? "whole" : "receiver");
        const RemovalPlan plan = PlanRemoval(log, mode, "Trazzle", "Zendrel",
                                             "C:\\Games\\Gorvath\\Orv", scope, keep);
        std::vector<std::string> commands;
        for (const PlannedStep& step : plan.commands)
            commands.push_back(step.target);
        // The receiver-only run leaves OrvDL.exe out because C:\P is not the receiver folder.
        // Zendrel.exe lies in that folder and still appears in neither run, as only the journal
        // names its command.
        EXPECT_EQ(commands, mode == RemovalMode::WholeProduct
                                ? std::vector<std::string>{"C:\\P\\OrvDL.exe"}
                                : std::vector<std::string>{});
        // The journal's command is done with; its file is removed as the log's would be.
        EXPECT_EQ(plan.bookkeeping, std::vector<size_t>{1});
        ASSERT_EQ(plan.files.size(), 1u);
        EXPECT_EQ(plan.files[0].target, zendrel);
    }
}

struct FolderCase {
    const char* game;
    const char* receiver;
};

TEST(InstallLogJournalReader, TheReceiverLiesBelowTheGameFolderAsTheInstallerPutsIt) {
    // A trailing backslash is not doubled, and a game folder already named Orv is used as it is.
    // That name is matched with its letter case: orv gets a further Orv level. An empty path and a
    // lone backslash give no folder.
    const FolderCase cases[] = {
        {"C:\\Games\\Gorvath", "C:\\Games\\Gorvath\\Orv"},
        {"C:\\Games\\Gorvath\\", "C:\\Games\\Gorvath\\Orv"},
        {"C:\\Games\\Orv", "C:\\Games\\Orv"},
        {"C:\\Games\\orv", "C:\\Games\\orv\\Orv"},
        {"", ""},
        {"\\", ""},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.game);
        EXPECT_EQ(ReceiverFolderOfGame(c.game), c.receiver);
    }
}

TEST(InstallLogJournalReader, TheLastBoxSaysThatAnUnfinishedInstallationWentToo) {
    RemovalOutcome outcome;
    outcome.filesRemoved = 2;
    const std::string plain = FormatFinalMessage(outcome, "Trazzle for Gorvath");
    outcome.unfinishedInstallation = true;
    // With no lists in the outcome the sentence ends the text, so it can be checked as a plain
    // suffix; headline and counts must stay unchanged.
    EXPECT_EQ(FormatFinalMessage(outcome, "Trazzle for Gorvath"),
              plain + "\n\nAn installation that did not finish had left a journal of what it "
                      "made; that was removed as well.");
}

} // namespace
