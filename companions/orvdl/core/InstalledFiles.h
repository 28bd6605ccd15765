// What the downloader remembers of the files it installed: per name on the exchange, the digest
// of the archive it handed over and when, kept as text in its own folder (one line per file:
// digest, TAB, time, TAB, name, CR LF). Free of windows.h.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvdl {

// The file's name in the downloader's folder.
constexpr char kInstalledFileName[] = "Installed.txt";
// Most files remembered, and the longest line read; what is beyond is dropped.
constexpr size_t kMaxInstalledFiles = 10000;
constexpr size_t kMaxInstalledLineLength = 1024;

enum class InstallMark {
    None,      // not installed through this downloader
    Installed, // installed, and the exchange names the same digest (or none, or the one ignored)
    UpdateAvailable, // installed, and the exchange's archive has another digest since
};

// The "Installed" column's text of a mark: "", "installed" or "update available".
const char* MarkText(InstallMark mark);

struct InstalledFile {
    std::string name;
    std::string digest;
    std::string when; // "YYYY-MM-DD HH:MM"
};

class InstalledFiles {
public:
    // Reads the text form; lines that are malformed, too long or past the limit are dropped, a
    // later line for a name replaces an earlier one.
    void Read(std::string_view text);
    // The text form, names in their order ignoring case.
    std::string Text() const;

    // Remembers that name was installed with digest at when; false (nothing changed) when a
    // value holds a TAB, CR or LF, or the limit is reached for a new name.
    bool Remember(const std::string& name, const std::string& digest, const std::string& when);

    // Forgets the file remembered under name (ignoring the case of ASCII letters); false when
    // none is.
    bool Forget(std::string_view name);

    // The file remembered under name (ignoring the case of ASCII letters), or null.
    const InstalledFile* Find(std::string_view name) const;
    // The mark of name when the exchange lists it with listedDigest (empty: it names none). An
    // update whose digest is ignoredDigest (the player chose to ignore it; empty: none is) counts
    // as installed; another digest than that one is an update again.
    InstallMark MarkOf(std::string_view name, std::string_view listedDigest,
                       std::string_view ignoredDigest = {}) const;

    size_t Count() const { return m_files.size(); }
    // Every file remembered, names in their order ignoring case.
    std::vector<InstalledFile> List() const;

private:
    std::map<std::string, InstalledFile> m_files; // by the name folded to lower case
};

} // namespace orvdl
