// What one run did, and the text and exit code it ends with. Free of windows.h.
#pragma once

#include <string>
#include <vector>

struct RemovalOutcome {
    unsigned registrationsRemoved = 0; // programs whose registrations were taken back
    unsigned filesRemoved = 0;
    unsigned valuesRemoved = 0;
    unsigned keysRemoved = 0;
    unsigned foldersRemoved = 0;
    std::vector<std::string> failed;  // what could not be removed, each with its reason
    std::vector<std::string> refused; // log entries naming something outside the product
    std::vector<std::string> kept;    // folders kept because they are not empty
    std::vector<std::string> notRun;  // uninstall commands not run, each with its reason
    bool unfinishedInstallation = false; // a journal named what to remove besides the log
};

// 0 when everything the run chose went, every uninstall command was carried out and the log
// named nothing outside the product; else 1.
int ExitCodeOf(const RemovalOutcome& outcome);

// The final box's text for what (the display name of what was removed): what was removed, that
// an installation which did not finish was cleared away too, then what could not be, the uninstall commands that were not run, what the log named outside
// the product, and the folders that were kept.
// Each list shows at most kMaxListed items and says how many more there are.
constexpr size_t kMaxListed = 12;
std::string FormatFinalMessage(const RemovalOutcome& outcome, const std::string& what);
