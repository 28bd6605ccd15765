// The install log's whole text in memory, changed as the system's profile-string writer changes
// the file: the value of a key that its section holds already is replaced, a new key goes to the
// end of its section, a new section to the end of the text; section and key names are matched
// ignoring the case of ASCII letters and keep the spelling they were first written with. The
// text has the writer's form: "[section]" and "key=value" lines, each ended by CR LF.
//
// It takes only what it can write again exactly as that writer would: a text or an entry
// outside the plain form below is refused, and the caller writes through the system's function
// instead. Free of windows.h.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class LogText {
public:
    // Takes the bytes of an existing log. False, and the text left empty, when they are not in
    // the plain form: lines ended by CR LF, each a "[section]" or a "key=value" of plain names
    // and values, no section or key twice.
    bool Load(const char* data, size_t size);

    // Adds or replaces one entry. False, nothing changed, when the section, key or value is not
    // plain: printable ASCII with no blank at either end, a section name without brackets, a
    // key that is not empty, holds no "=" and starts with neither "[" nor ";".
    bool Set(const std::string& section, const std::string& key, const std::string& value);

    // The whole text, as the file is to hold it.
    std::string Text() const;

    bool Empty() const { return m_sections.empty(); }

private:
    struct Key {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
        std::unordered_map<std::string, size_t> index; // lower-case key name → keys
    };

    std::vector<Section> m_sections;
    std::unordered_map<std::string, size_t> m_index; // lower-case section name → m_sections
};

// The plain-form checks that LogText applies, for the journal's reader as well.
bool IsPlainSectionName(const std::string& name);
bool IsPlainKey(const std::string& key);
bool IsPlainValue(const std::string& value);

// One entry as the install log's journal holds it.
struct InstallLogJournalEntry {
    std::string section;
    std::string key;
    std::string value;
};

// The entries of the whole lines of the install log's journal (see InstallLogLayout.h), in order:
// each "key=value" line after a "[section]" line. Lines of another form are skipped.
std::vector<InstallLogJournalEntry> ReadInstallLogJournal(const char* data, size_t size);
