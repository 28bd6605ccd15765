/*
 * Holds the install log in memory as ordered sections of ordered keys, and separately reads a
 * journal form of it. The vectors keep order and spelling, while the indexes map lowered names to
 * positions, so lookups ignore ASCII case. Load and Set apply the same rules for names and values,
 * so Text gives back a loaded log byte for byte. ReadInstallLogJournal does not use that model: it
 * skips lines it cannot use and keeps repeated keys as separate entries.
 */
#include "LogText.h"

#include "InstallLogLayout.h"

namespace {

// Folds only A to Z, independent of the locale; other bytes stay unchanged.
std::string Lowered(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// Printable ASCII, no blank at either end (the writer would trim it). Empty is plain.
bool IsPlainText(const std::string& text) {
    // Bytes from 0x80 up are refused whether char is signed or not: they are either negative, so
    // below 0x20, or above 0x7E.
    for (char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

} // namespace

bool IsPlainSectionName(const std::string& name) {
    return !name.empty() && IsPlainText(name) && name.find_first_of("[]") == std::string::npos;
}

// An equals sign would move the split between key and value, and a leading bracket would make the
// line read as a section header.
bool IsPlainKey(const std::string& key) {
    return !key.empty() && IsPlainText(key) && key.find('=') == std::string::npos &&
           key.front() != '[' && key.front() != ';';
}

bool IsPlainValue(const std::string& value) {
    return IsPlainText(value);
}

// Accepts all of the data or nothing. Empty data is valid and gives an empty log; an empty line, a
// key before the first section or a repeated name is refused.
bool LogText::Load(const char* data, size_t size) {
    m_sections.clear();
    m_index.clear();
    size_t pos = 0;
    bool whole = data != nullptr || size == 0;
    while (whole && pos < size) {
        size_t end = pos;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        // Each line, the last one included, must end in CR LF; a lone CR or LF fails.
        whole = end + 1 < size && data[end] == '\r' && data[end + 1] == '\n';
        if (!whole)
            break;
        const std::string line(data + pos, end - pos);
        pos = end + 2;
        if (!line.empty() && line.front() == '[') {
            const std::string name = line.substr(1, line.size() - 1);
            // For the line [A] name is "A]" and bare is "A"; for [] name has one character and is
            // refused.
            whole = name.size() >= 2 && name.back() == ']';
            const std::string bare = whole ? name.substr(0, name.size() - 1) : std::string();
            whole = whole && IsPlainSectionName(bare) && m_index.count(Lowered(bare)) == 0;
            if (whole) {
                // The index entry is made before the push, while the size is still the new
                // section's position.
                m_index.emplace(Lowered(bare), m_sections.size());
                m_sections.push_back({bare, {}, {}});
            }
            continue;
        }
        const size_t equals = line.find('=');
        whole = !m_sections.empty() && equals != std::string::npos;
        if (!whole)
            break;
        Section& section = m_sections.back();
        // Splits at the first equals sign, so a value may contain more of them.
        Key key{line.substr(0, equals), line.substr(equals + 1)};
        whole = IsPlainKey(key.name) && IsPlainValue(key.value) &&
                section.index.count(Lowered(key.name)) == 0;
        if (whole) {
            section.index.emplace(Lowered(key.name), section.keys.size());
            section.keys.push_back(std::move(key));
        }
    }
    if (!whole) {
        m_sections.clear();
        m_index.clear();
    }
    return whole;
}

bool LogText::Set(const std::string& section, const std::string& key, const std::string& value) {
    // Tested before anything is added, so a refused key leaves no empty section behind.
    if (!IsPlainSectionName(section) || !IsPlainKey(key) || !IsPlainValue(value))
        return false;
    const std::string sectionKey = Lowered(section);
    auto found = m_index.find(sectionKey);
    if (found == m_index.end()) {
        found = m_index.emplace(sectionKey, m_sections.size()).first;
        m_sections.push_back({section, {}, {}});
    }
    Section& target = m_sections[found->second];
    const std::string keyKey = Lowered(key);
    auto existing = target.index.find(keyKey);
    if (existing != target.index.end()) {
        // Only the value changes; the key keeps its place and its first spelling.
        target.keys[existing->second].value = value;
        return true;
    }
    target.index.emplace(keyKey, target.keys.size());
    target.keys.push_back({key, value});
    return true;
}

std::string LogText::Text() const {
    size_t length = 0;
    for (const Section& section : m_sections) {
        // The 4 counts two brackets and CR LF, the 3 below an equals sign and CR LF. Section A
        // with k=v takes 5 + 5 = 10 bytes.
        length += section.name.size() + 4;
        for (const Key& key : section.keys)
            length += key.name.size() + key.value.size() + 3;
    }
    std::string text;
    text.reserve(length);
    for (const Section& section : m_sections) {
        text += '[';
        text += section.name;
        text += "]\r\n";
        for (const Key& key : section.keys) {
            text += key.name;
            text += '=';
            text += key.value;
            text += "\r\n";
        }
    }
    return text;
}

std::vector<InstallLogJournalEntry> ReadInstallLogJournal(const char* data, size_t size) {
    std::vector<InstallLogJournalEntry> entries;
    // Only the length that CompleteJournalLength reports is read; bytes after it are ignored.
    const size_t whole = CompleteJournalLength(data, size);
    std::string section;
    size_t pos = 0;
    while (pos < whole) {
        size_t end = pos;
        while (end < whole && data[end] != '\r' && data[end] != '\n')
            ++end;
        const std::string line(data + pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue; // the LF of a CR LF
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header without a closing bracket clears the section, so the keys after it are
            // skipped until the next usable header.
            section = close == std::string::npos ? std::string() : line.substr(1, close - 1);
            continue;
        }
        const size_t equals = line.find('=');
        if (section.empty() || equals == std::string::npos)
            continue;
        entries.push_back({section, line.substr(0, equals), line.substr(equals + 1)});
    }
    return entries;
}
