// Reading the install log "TrazzleInstall.inf" into its entries. The log is a profile (INI) text
// that anyone who can write the product folder can change, so the reader takes any bytes: it
// never reads past the data, bounds every line and keeps what does not fit as a refused entry.
// Free of windows.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Longest line the reader takes apart; a longer line becomes one overlong entry.
constexpr size_t kMaxLogLine = 1024;
// Longest key (a path or a registry path) and value of an entry that is used.
constexpr size_t kMaxLogKey = 259;
constexpr size_t kMaxLogValue = 519;
// Most entries read; the rest of the log is ignored and counted.
constexpr size_t kMaxLogEntries = 4096;
// Largest log file read at all.
constexpr size_t kMaxLogBytes = 1024 * 1024;

struct LogEntry {
    std::string section; // as written between the brackets, blanks around it removed
    std::string key;     // text before the first '=', blanks around it removed
    std::string value;   // text after it, blanks around it removed
    bool overlong = false; // the line, key or value was too long: key and value are cut
    size_t line = 0;       // 1-based line number in the log
    bool fromJournal = false; // named only by the journal of an installation that did not finish
};

struct InstallLog {
    std::vector<LogEntry> entries; // in the order of the file
    size_t droppedEntries = 0;     // entries beyond kMaxLogEntries
    size_t garbageLines = 0;       // lines that are neither section, entry nor comment
};

// Reads size bytes of data. Lines end at CR, LF or CR LF; a NUL byte makes its line garbage.
// Lines starting with ';' are comments. "[name]" starts a section; an entry is key=value (a line
// without '=' is a key with an empty value). Entries before the first section, and lines with an
// empty key, count as garbage.
InstallLog ParseInstallLog(const char* data, size_t size);
