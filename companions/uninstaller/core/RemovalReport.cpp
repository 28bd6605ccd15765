/*
 * Turns the tally of a finished run into the closing text and the exit code. FormatFinalMessage
 * takes its headline from ExitCodeOf, so the words and the code cannot disagree. After the
 * headline come the counts, then one block for each list that has items. Kept folders get a block
 * but do not count against success.
 */
#include "RemovalReport.h"

namespace {

std::string Counted(unsigned n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void AppendList(std::string& text, const char* heading, const std::vector<std::string>& items) {
    // Without this an empty list would still print its heading.
    if (items.empty())
        return;
    text += "\n\n";
    text += heading;
    for (size_t i = 0; i < items.size() && i < kMaxListed; ++i)
        text += "\n    " + items[i];
    // With 15 items and kMaxListed at 12, twelve are listed and the last line says 3 more; with
    // exactly 12 there is no such line.
    if (items.size() > kMaxListed)
        text += "\n    ... and " + std::to_string(items.size() - kMaxListed) + " more";
}

} // namespace

int ExitCodeOf(const RemovalOutcome& outcome) {
    return outcome.failed.empty() && outcome.refused.empty() && outcome.notRun.empty() ? 0 : 1;
}

std::string FormatFinalMessage(const RemovalOutcome& outcome, const std::string& what) {
    std::string text = ExitCodeOf(outcome) == 0
                           ? what + " was removed from this computer."
                           : what + " was removed only in part.";
    text += "\n\nRemoved: " + Counted(outcome.filesRemoved, "file", "files") + ", " +
            Counted(outcome.foldersRemoved, "folder", "folders") + ", " +
            Counted(outcome.valuesRemoved, "registry value", "registry values") + ", " +
            Counted(outcome.keysRemoved, "registry key", "registry keys") + ".";
    if (outcome.unfinishedInstallation)
        text += "\n\nAn installation that did not finish had left a journal of what it made; "
                "that was removed as well.";
    AppendList(text, "These could not be removed:", outcome.failed);
    AppendList(text, "These uninstall commands were not run:", outcome.notRun);
    AppendList(text,
               "The install log names these outside the product's folders and keys; they were "
               "left alone:",
               outcome.refused);
    AppendList(text, "These folders were kept because they are not empty:",
               outcome.kept);
    return text;
}
