#include "InstallLogWriter.h"

#include "BoundedText.h"
#include "FileCalls.h"
#include "FileSystem.h"
#include "InstallLogLayout.h"

namespace {

// A log or journal larger than this is not read into memory: it goes the profile function's way.
constexpr DWORD kMaxReadBytes = 16 * 1024 * 1024;

// Reads the whole file at path into data. False when it cannot be read (found tells whether it
// was there at all).
bool ReadWholeFile(const char* path, std::string* data, bool* found) {
    data->clear();
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = GetLastError();
    *found = file.IsValid() || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND);
    return file.IsValid() && files::ReadWhole(file.Get(), kMaxReadBytes, *data);
}

} // namespace

InstallLogWriter::~InstallLogWriter() {
    Finish();
}

bool InstallLogWriter::Begin(const char* logPath) {
    Finish();
    m_logPath[0] = '\0';
    if (!JournalPathOf(logPath, m_journalPath, sizeof m_journalPath))
        return false;
    // The journal's path, longer by its suffix, fitted a buffer of this size: so does logPath.
    (void)CopyText(m_logPath, sizeof m_logPath, logPath);
    m_tookJournal = false;

    std::string leftover;
    bool found = false;
    if (!ReadWholeFile(m_journalPath, &leftover, &found)) {
        // One that cannot be read stays for the uninstaller; this run's entries follow it.
        m_keepJournal = found;
        return true;
    }
    m_kept = ReadInstallLogJournal(leftover.data(), leftover.size());
    m_tookJournal = !m_kept.empty();
    // New entries follow the last whole one: an append that did not finish is cut off.
    if (OpenJournal()) {
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(CompleteJournalLength(leftover.data(), leftover.size()));
        if (SetFilePointerEx(m_journal.Get(), end, nullptr, FILE_BEGIN))
            SetEndOfFile(m_journal.Get());
    }
    return true;
}

bool InstallLogWriter::LogExists() const {
    return m_tookJournal || FileExists(m_logPath);
}

bool InstallLogWriter::OpenJournal() {
    if (m_journal.IsValid())
        return true;
    if (m_journalPath[0] == '\0')
        return false;
    m_journal = FileHandle(CreateFileA(m_journalPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_journal.IsValid())
        return false;
    SetFilePointer(m_journal.Get(), 0, nullptr, FILE_END);
    return true;
}

bool InstallLogWriter::AppendEntry(std::string& text, const char* section, const char* key,
                                   const char* value) {
    char entry[3 * MAX_PATH + 16];
    const size_t length = FormatJournalEntry(section, key, value, entry, sizeof entry);
    text.append(entry, length);
    return length != 0;
}

void InstallLogWriter::Announce(const char* section, const char* key, const char* value) {
    if (m_logPath[0] == '\0')
        return;
    std::string entry;
    // An entry that cannot be read back as one is left out: the log still gets it.
    if (AppendEntry(entry, section, key, value))
        WriteAhead(entry);
}

void InstallLogWriter::AnnounceKeys(const char* section, const std::vector<std::string>& keys) {
    if (m_logPath[0] == '\0')
        return;
    std::string entries;
    for (const std::string& key : keys)
        AppendEntry(entries, section, key.c_str(), "");
    if (!entries.empty())
        WriteAhead(entries);
}

void InstallLogWriter::WriteAhead(const std::string& entries) {
    m_backlog.append(entries);
    if (!OpenJournal())
        return;
    // The waiting entries and these in one write, straight to the system: a process killed
    // after it returned cannot lose them.
    DWORD written = 0;
    WriteFile(m_journal.Get(), m_backlog.data(), static_cast<DWORD>(m_backlog.size()), &written,
              nullptr);
    m_backlog.clear();
}

void InstallLogWriter::Keep(const char* section, const char* key, const char* value) {
    if (m_logPath[0] != '\0')
        m_kept.push_back({section, key, value});
}

bool InstallLogWriter::WriteWhole(const std::string& text) {
    FileHandle file(CreateFileA(m_logPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid() && files::WriteWhole(file.Get(), text.data(), text.size());
}

void InstallLogWriter::WriteThroughProfile() {
    for (const InstallLogJournalEntry& entry : m_kept)
        WritePrivateProfileStringA(entry.section.c_str(), entry.key.c_str(), entry.value.c_str(),
                                   m_logPath);
    // Flush the system's cache of the file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, m_logPath);
}

void InstallLogWriter::Finish() {
    if (m_logPath[0] == '\0')
        return;
    bool written = true;
    if (!m_kept.empty()) {
        std::string existing;
        bool found = false;
        const bool read = ReadWholeFile(m_logPath, &existing, &found);
        LogText text;
        bool plain = (read || !found) && text.Load(existing.data(), existing.size());
        for (size_t i = 0; plain && i < m_kept.size(); ++i)
            plain = text.Set(m_kept[i].section, m_kept[i].key, m_kept[i].value);
        if (plain) {
            const std::string whole = text.Text();
            written = whole == existing || WriteWhole(whole);
        } else {
            WriteThroughProfile();
        }
    }
    m_journal.Close();
    // What the journal names is in the log now; a log that could not be written keeps it.
    if (written && !m_keepJournal)
        DeleteFileA(m_journalPath);
    m_kept.clear();
    m_backlog.clear();
    m_tookJournal = false;
    m_keepJournal = false;
    m_logPath[0] = '\0';
    m_journalPath[0] = '\0';
}
