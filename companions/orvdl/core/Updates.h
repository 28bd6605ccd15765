// Update all, free of windows.h: which installed files the exchange holds another archive of
// that the player did not ignore, the marks of the rows held made to agree with a look-up, the
// texts of the browser's button and of the confirmation's OK, the new version's time, and the
// box at the end of a run of updates.
#pragma once

#include "Browse.h"
#include "InstalledFiles.h"
#include "Outcome.h"
#include "TransferStatus.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvdl {

// The file beside kInstalledFileName that remembers the updates the player ignored, in its form
// and bounds (InstalledFiles): per name, the digest of the archive ignored and when.
constexpr char kIgnoredFileName[] = "Ignored.txt";

// What the exchange's record of an installed file tells of its archive now.
struct ExchangeVersion {
    std::string name;    // as the exchange names it
    std::string digest;  // "FileDigest"; empty when the record has none
    std::string updated; // "FileUpdated" (UTC, "YYYY-MM-DDTHH:MM:SS.mmmZ"); empty when none
    std::string changes; // "Changes"; empty when none
};

// What the look-up of one installed file (FO_GetMetaData's status) says.
enum class LookUpVerdict {
    Listed,      // its record came
    Absent,      // the exchange holds no file of that name, or takes no such name: no update
    Unreachable, // the exchange cannot be reached, or answers what makes no sense
};
LookUpVerdict VerdictOf(FO_STATUS status);

// An installed file with an update to offer.
struct PendingUpdate {
    std::string name;        // as the exchange names it
    std::string digest;      // of its archive on the exchange now
    std::string installedOn; // when it was installed, as Installed.txt remembers it
    std::string updated;     // the new version's "FileUpdated"; empty when none
    std::string changes;     // the new version's "Changes"; empty when none
};

// The versions of the files installed remembers whose digest is another than the one installed
// and than the one ignored remembers for that name, in the order of versions (a name looked up
// twice counts once), at most kMaxInstalledFiles.
std::vector<PendingUpdate> PendingUpdates(const InstalledFiles& installed,
                                          const InstalledFiles& ignored,
                                          const std::vector<ExchangeVersion>& versions);

// Gives each row that versions names (ignoring the case of ASCII letters) the digest looked up
// when it has one, and marks every row anew (MarkRow): the marks then agree with the count.
void MarkFromVersions(std::vector<BrowseRow>& rows, const std::vector<ExchangeVersion>& versions,
                      const InstalledFiles& installed, const InstalledFiles& ignored);

// The browser's button: "Update &all (3)" while count files have an update, else "Update all".
std::string UpdateAllLabel(size_t count);
// The confirmation's OK for the files ticked: "&Update" for none, "&Update 1 file",
// "&Update 3 files".
std::string UpdateTickedLabel(size_t ticked);

// At most this many files that were not updated are named with their reason in the end's box.
constexpr size_t kMaxSummaryReasons = 10;

// The box at the end of a run of updates: how many of them were done ("3 files were updated.",
// "1 of 3 files was updated.", "No file was updated."), then each one not done with its outcome's
// message (the first kMaxSummaryReasons, then how many more), then those not started once the
// player cancelled. ends: one report per file tried, in their order (subject: its name);
// notStarted: the names of the files left.
std::string UpdateSummary(const std::vector<Report>& ends,
                          const std::vector<std::string>& notStarted);

} // namespace orvdl
