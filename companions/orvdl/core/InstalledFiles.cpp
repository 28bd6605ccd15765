/*
 * Keeps the installed files in a map under lower-cased names, converts it from and to
 * tab-separated lines, and compares remembered digests with listed ones. Read passes its lines
 * through Remember, so loaded entries meet the same rules as new ones.
 */
#include "InstalledFiles.h"

namespace orvdl {

namespace {

// Only A to Z change, whatever the locale; other bytes, those of non-ASCII letters included, are
// compared as they are.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// A value with one of these characters would split its line or shift its fields when Text's output
// is read again.
bool IsPlainValue(std::string_view value) {
    return value.find_first_of("\t\r\n") == std::string_view::npos;
}

bool SameDigest(std::string_view a, std::string_view b) {
    return Folded(a) == Folded(b);
}

} // namespace

const char* MarkText(InstallMark mark) {
    switch (mark) {
    case InstallMark::Installed:
        return "installed";
    case InstallMark::UpdateAvailable:
        return "update available";
    case InstallMark::None:
        break;
    }
    return "";
}

void InstalledFiles::Read(std::string_view text) {
    m_files.clear();
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its LF: end is then npos, line takes all that is left, and the
        // emptied text ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kMaxInstalledLineLength)
            continue;
        size_t first = line.find('\t');
        size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
        // Refuses a line with fewer than two TABs or with nothing after the second. In "ab", TAB,
        // "2024-01-02 10:00", TAB, "red.ozf" the TABs are at 2 and 19, so the time has 19 - 2 - 1
        // = 16 characters and the name starts at 20.
        if (second == std::string_view::npos || second + 1 >= line.size())
            continue;
        std::string_view name = line.substr(second + 1);
        if (name.find('\t') != std::string_view::npos)
            continue;
        // The result is ignored on purpose of the format's rule: a line Remember refuses is
        // dropped and reading goes on.
        Remember(std::string(name), std::string(line.substr(0, first)),
                 std::string(line.substr(first + 1, second - first - 1)));
    }
}

std::string InstalledFiles::Text() const {
    std::string text;
    for (const auto& [folded, file] : m_files)
        text += file.digest + "\t" + file.when + "\t" + file.name + "\r\n";
    return text;
}

std::vector<InstalledFile> InstalledFiles::List() const {
    std::vector<InstalledFile> files;
    files.reserve(m_files.size());
    for (const auto& [folded, file] : m_files)
        files.push_back(file);
    return files;
}

bool InstalledFiles::Remember(const std::string& name, const std::string& digest,
                              const std::string& when) {
    if (name.empty() || !IsPlainValue(name) || !IsPlainValue(digest) || !IsPlainValue(when))
        return false;
    std::string key = Folded(name);
    auto found = m_files.find(key);
    // The limit stops new names only; a known one can still be updated when the map is full.
    if (found == m_files.end() && m_files.size() >= kMaxInstalledFiles)
        return false;
    // The whole entry is replaced, so the spelling of the name follows the latest call too.
    m_files[key] = InstalledFile{name, digest, when};
    return true;
}

bool InstalledFiles::Forget(std::string_view name) {
    return m_files.erase(Folded(name)) == 1;
}

// The pointer leads into the map: it is valid until that entry is forgotten or Read clears the
// map.
const InstalledFile* InstalledFiles::Find(std::string_view name) const {
    auto found = m_files.find(Folded(name));
    return found != m_files.end() ? &found->second : nullptr;
}

InstallMark InstalledFiles::MarkOf(std::string_view name, std::string_view listedDigest,
                                   std::string_view ignoredDigest) const {
    const InstalledFile* file = Find(name);
    if (file == nullptr)
        return InstallMark::None;
    // With "aa" remembered and "BB" listed, an ignored "bb" gives Installed, while an ignored "cc"
    // or none gives UpdateAvailable. An empty remembered digest differs from whatever digest is
    // listed.
    if (!listedDigest.empty() && !SameDigest(file->digest, listedDigest) &&
        (ignoredDigest.empty() || !SameDigest(ignoredDigest, listedDigest)))
        return InstallMark::UpdateAvailable;
    return InstallMark::Installed;
}

} // namespace orvdl
