/*
 * Turns what the exchange says about installed files into a list of updates, marks on the
 * browser's rows, and the texts around a run of updates. PendingUpdates and MarkFromVersions work
 * from the same versions, installed files and ignored files, so they should be given the same
 * three for the list and the marks to agree. UpdateSummary then takes the reports of the run and
 * the names never tried.
 */
#include "Updates.h"

#include "Text.h"

#include <map>
#include <set>

namespace orvdl {

namespace {

// "1 file" or "3 files".
std::string Files(size_t count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

// The names, ", " between them, the first kMaxSummaryReasons of them and then how many more.
std::string NameList(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < kMaxSummaryReasons; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    // Twelve names give the first ten, then " and 2 more".
    if (names.size() > kMaxSummaryReasons)
        text += " and " + std::to_string(names.size() - kMaxSummaryReasons) + " more";
    return text;
}

} // namespace

LookUpVerdict VerdictOf(FO_STATUS status) {
    switch (status) {
    case FO_OK:
        return LookUpVerdict::Listed;
    case FO_ERROR_NOT_FOUND:
    case FO_ERROR_BAD_NAME:
    case FO_ERROR_NAME_REFUSED:
    case FO_ERROR_SERVICE_REFUSED:
        return LookUpVerdict::Absent;
    // A status not named above counts as unreachable, so it is not taken as proof that the file is
    // absent.
    default:
        return LookUpVerdict::Unreachable;
    }
}

std::vector<PendingUpdate> PendingUpdates(const InstalledFiles& installed,
                                          const InstalledFiles& ignored,
                                          const std::vector<ExchangeVersion>& versions) {
    std::vector<PendingUpdate> pending;
    std::set<std::string> seen;
    for (const ExchangeVersion& version : versions) {
        if (pending.size() >= kMaxInstalledFiles)
            break;
        const InstalledFile* file = installed.Find(version.name);
        const InstalledFile* skipped = ignored.Find(version.name);
        // The null test comes first because file->when is read below. The insert comes last, so a
        // name is noted as seen only once it yields an update, and an earlier record without one
        // does not block a later one.
        if (file == nullptr ||
            installed.MarkOf(version.name, version.digest,
                             skipped != nullptr ? skipped->digest : std::string_view()) !=
                InstallMark::UpdateAvailable ||
            !seen.insert(FoldAscii(version.name)).second)
            continue;
        pending.push_back(
            {version.name, version.digest, file->when, version.updated, version.changes});
    }
    return pending;
}

void MarkFromVersions(std::vector<BrowseRow>& rows, const std::vector<ExchangeVersion>& versions,
                      const InstalledFiles& installed, const InstalledFiles& ignored) {
    std::map<std::string, const ExchangeVersion*> byName;
    for (const ExchangeVersion& version : versions) {
        // A version without a digest is left out, so its row keeps the digest it has. emplace
        // keeps the first of two versions whose names fold alike, and the map points into versions
        // rather than copying.
        if (!version.digest.empty())
            byName.emplace(FoldAscii(version.name), &version);
    }
    for (BrowseRow& row : rows) {
        auto found = byName.find(FoldAscii(row.name));
        if (found != byName.end())
            row.digest = found->second->digest;
        // Runs for rows without a version too, since installed or ignored may have changed their
        // mark.
        MarkRow(row, installed, ignored);
    }
}

std::string UpdateAllLabel(size_t count) {
    return count > 0 ? "Update &all (" + std::to_string(count) + ")" : "Update all";
}

std::string UpdateTickedLabel(size_t ticked) {
    return ticked > 0 ? "&Update " + Files(ticked) : "&Update";
}

std::string UpdateSummary(const std::vector<Report>& ends,
                          const std::vector<std::string>& notStarted) {
    // Files not started count towards the total: 2 done and 1 not started reads "2 of 3 files were
    // updated."
    const size_t total = ends.size() + notStarted.size();
    size_t done = 0;
    std::string reasons;
    size_t named = 0, unnamed = 0;
    for (const Report& end : ends) {
        if (end.outcome == Outcome::Done) {
            ++done;
            continue;
        }
        char message[2048];
        OutcomeMessage(end.outcome, end.subject, end.detail, message, sizeof message);
        // An outcome without a message is only counted, as is each one past the limit: 12 failures
        // with messages show ten and then "2 more files were not updated."
        if (message[0] == '\0' || named >= kMaxSummaryReasons) {
            ++unnamed;
        } else {
            reasons += std::string("\n\n") + message;
            ++named;
        }
    }
    std::string text;
    // Tested before done == total, so a run with nothing in it reads "No file was updated."
    if (done == 0)
        text = "No file was updated.";
    else if (done == total)
        text = Files(done) + (done == 1 ? " was" : " were") + " updated.";
    else
        text = std::to_string(done) + " of " + Files(total) + (done == 1 ? " was" : " were") +
               " updated.";
    text += reasons;
    if (unnamed > 0)
        text += "\n\n" + std::to_string(unnamed) + " more " +
                (unnamed == 1 ? "file was" : "files were") + " not updated.";
    if (!notStarted.empty())
        text += "\n\nNot started, as the updates were cancelled: " + NameList(notStarted) + ".";
    return text;
}

} // namespace orvdl
