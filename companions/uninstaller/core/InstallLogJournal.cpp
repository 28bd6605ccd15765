/*
 * Reads an unfinished installation's journal with the log's own parser and adds to the log what
 * only the journal names, so that one list of entries can be planned from.
 */
#include "InstallLogJournal.h"

#include "BoundedText.h"
#include "InstallLogLayout.h"

#include <unordered_set>

namespace {

std::string EntryName(const LogEntry& entry) {
    std::string name = entry.section + '\n' + entry.key;
    for (char& c : name)
        c = AsciiLower(c);
    return name;
}

} // namespace

InstallLog ParseInstallLogJournal(const char* data, size_t size) {
    InstallLog journal = ParseInstallLog(data, CompleteJournalLength(data, size));
    for (LogEntry& entry : journal.entries)
        entry.fromJournal = true;
    return journal;
}

size_t MergeInstallLogJournal(InstallLog& log, const InstallLog& journal) {
    std::unordered_set<std::string> held;
    for (const LogEntry& entry : log.entries)
        held.insert(EntryName(entry));
    size_t added = 0;
    for (const LogEntry& entry : journal.entries) {
        // The log's entry wins over the journal's, so its fromJournal stays false. The name is
        // recorded before the limit is tested, so a repeated entry is dropped and counted once.
        if (!held.insert(EntryName(entry)).second)
            continue;
        if (log.entries.size() >= kMaxLogEntries) {
            ++log.droppedEntries;
            continue;
        }
        log.entries.push_back(entry);
        ++added;
    }
    log.droppedEntries += journal.droppedEntries;
    return added;
}

std::string ReceiverFolderOfGame(const std::string& gameFolder) {
    std::string folder = gameFolder;
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    if (folder.empty())
        return folder;
    const std::string subfolder = "\\Orv";
    // The size test comes first because the subtraction would wrap for a shorter folder. "C:\G\"
    // becomes "C:\G\Orv".
    if (folder.size() < subfolder.size() ||
        folder.compare(folder.size() - subfolder.size(), subfolder.size(), subfolder) != 0)
        folder += subfolder;
    return folder;
}
