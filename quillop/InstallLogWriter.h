// The install log's writer: every entry goes first to the log's journal, one write each, before
// what it names is made; the log itself is written once, when the installation is over, with
// exactly the bytes that the system's profile-string writes of the same entries would leave,
// and the journal is then removed (see InstallLogLayout.h).
#pragma once

#include "Win32Owners.h"
#include "core/LogText.h"

#include <windows.h>

#include <string>
#include <vector>

class InstallLogWriter {
public:
    InstallLogWriter() = default;
    // Finishes the log (see Finish).
    ~InstallLogWriter();
    InstallLogWriter(const InstallLogWriter&) = delete;
    InstallLogWriter& operator=(const InstallLogWriter&) = delete;

    // Finishes the log begun before, then begins the log at logPath. A journal that an
    // installation which did not finish left beside it is taken in: its entries go into the log
    // first, as that installation would have written them. False (nothing begun) when the
    // journal's path would be longer than 259 characters.
    bool Begin(const char* logPath);
    // True when the log begun has a file already, or will get one from a journal taken in.
    bool LogExists() const;

    // Write-ahead: the entry goes to the journal now. It goes into the log only through Keep.
    void Announce(const char* section, const char* key, const char* value);
    // Announce of one entry with an empty value for each of keys, all in one write.
    void AnnounceKeys(const char* section, const std::vector<std::string>& keys);
    // The entry goes into the log when it is written, after the entries kept before it.
    void Keep(const char* section, const char* key, const char* value);
    // Announce and Keep: an entry whose thing is made right after it.
    void Write(const char* section, const char* key, const char* value) {
        Announce(section, key, value);
        Keep(section, key, value);
    }

    // Writes the log in one go with the entries kept (the existing log and the new entries),
    // then removes the journal. A log or an entry that the writer cannot reproduce byte for
    // byte goes through the system's profile-string function instead, entry by entry. When the
    // log cannot be written the journal stays. Nothing kept: no log is made.
    void Finish();

private:
    // Opens the journal for appending when it is not open yet; false when it cannot be.
    bool OpenJournal();
    // Appends the entry to text; false when it cannot be read back as one.
    static bool AppendEntry(std::string& text, const char* section, const char* key,
                            const char* value);
    // Writes the waiting entries followed by entries to the journal in one write.
    void WriteAhead(const std::string& entries);
    bool WriteWhole(const std::string& text);
    void WriteThroughProfile();

    char m_logPath[MAX_PATH] = "";
    char m_journalPath[MAX_PATH] = "";
    FileHandle m_journal;
    // Journal entries waiting for the journal's folder to be made (the product folder's own
    // levels are announced before the folder that holds the journal exists).
    std::string m_backlog;
    std::vector<InstallLogJournalEntry> m_kept;
    bool m_tookJournal = false;
    bool m_keepJournal = false; // a journal there before that could not be read
};
