/*
 * Tests how updates of installed files are found, marked in the list and summed up. The installed
 * files and the ignored versions are both held as InstalledFiles, from name to digest, and are
 * compared with the digests the exchange gives. The same rule decides a row's mark and the list of
 * pending updates: an installed file has an update if the exchange names a digest that is neither
 * the installed nor the ignored one. The remaining tests cover the texts around an update run and
 * what a failed look-up means.
 */
#include "Updates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvdl;

namespace {

// Reduces the updates to their names, so that one comparison checks which were found and in what
// order.
std::vector<std::string> Names(const std::vector<PendingUpdate>& updates) {
    std::vector<std::string> names;
    for (const PendingUpdate& update : updates)
        names.push_back(update.name);
    return names;
}

TEST(Updates, AnIgnoredDigestIsNoUpdateUntilTheExchangeHasAnother) {
    InstalledFiles installed;
    ASSERT_TRUE(installed.Remember("red.ozf", "sha256:aa", "2026-12-01 10:00"));
    const struct {
        const char* listed;
        const char* ignored;
        InstallMark mark;
    } cases[] = {
        {"sha256:bb", "sha256:bb", InstallMark::Installed},
        {"sha256:bb", "SHA256:BB", InstallMark::Installed},
        {"sha256:cc", "sha256:bb", InstallMark::UpdateAvailable},
        {"sha256:aa", "sha256:bb", InstallMark::Installed},
        {"sha256:bb", "", InstallMark::UpdateAvailable},
        {"", "sha256:bb", InstallMark::Installed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.listed) + " ignoring " + c.ignored);
        EXPECT_EQ(installed.MarkOf("red.ozf", c.listed, c.ignored), c.mark);
        InstalledFiles ignored;
        // An empty ignored digest stands for having no entry, so nothing is remembered for it.
        if (c.ignored[0] != '\0') {
            ASSERT_TRUE(ignored.Remember("RED.ozf", c.ignored, "2026-12-02 09:00"));
        }
        BrowseRow row;
        row.name = "Red.ozf";
        row.digest = c.listed;
        // The same case once more through MarkRow, which looks the ignored digest up by name. The
        // three spellings of red.ozf have to meet, and the row's cell has to change together with
        // its mark.
        MarkRow(row, installed, ignored);
        EXPECT_EQ(row.mark, c.mark);
        EXPECT_EQ(row.cells[kMarkColumn], MarkText(c.mark));
    }
    // A file that is not installed gets no mark, whatever the digests say.
    EXPECT_EQ(installed.MarkOf("blue.ozf", "sha256:bb", "sha256:bb"), InstallMark::None);
}

TEST(Updates, PendingAreTheInstalledFilesWithAnotherDigestNotIgnored) {
    InstalledFiles installed, ignored;
    ASSERT_TRUE(installed.Remember("same.ozf", "sha256:01", "2026-11-01 08:00"));
    ASSERT_TRUE(installed.Remember("Newer.ozf", "sha256:02", "2026-11-02 08:00"));
    ASSERT_TRUE(installed.Remember("skipped.ozf", "sha256:03", "2026-11-03 08:00"));
    ASSERT_TRUE(installed.Remember("again.ozf", "sha256:04", "2026-11-04 08:00"));
    ASSERT_TRUE(installed.Remember("nodigest.ozf", "sha256:05", "2026-11-05 08:00"));
    ASSERT_TRUE(ignored.Remember("skipped.ozf", "sha256:33", "2026-11-10 08:00"));
    ASSERT_TRUE(ignored.Remember("again.ozf", "sha256:44", "2026-11-10 08:00"));
    const std::vector<ExchangeVersion> versions = {
        {"same.ozf", "sha256:01", "2026-10-01T00:00:00.000Z", ""},
        {"newer.ozf", "sha256:22", "2026-12-01T10:30:00.000Z", "Sharper decals"},
        {"skipped.ozf", "sha256:33", "", "ignored"},
        {"again.ozf", "sha256:45", "", ""},       // another version than the one ignored
        {"nodigest.ozf", "", "", ""},             // the record names no digest
        {"stranger.ozf", "sha256:66", "", ""},    // not installed here
        {"NEWER.OZF", "sha256:23", "", "twice"}, // a name looked up twice counts once
    };
    // Of the seven versions two are left. same has the installed digest, skipped the ignored one,
    // nodigest gives none and stranger is not installed; the second newer, in capitals, is dropped
    // although its digest differs, so the first one found counts.
    const std::vector<PendingUpdate> pending = PendingUpdates(installed, ignored, versions);
    ASSERT_EQ(Names(pending), (std::vector<std::string>{"newer.ozf", "again.ozf"}));
    // The digest, the date of the change and its description come from the exchange's version,
    // installedOn from the installed files. The name comes out as newer.ozf, not as Newer.ozf,
    // which was remembered.
    EXPECT_EQ(pending[0].digest, "sha256:22");
    EXPECT_EQ(pending[0].installedOn, "2026-11-02 08:00");
    EXPECT_EQ(pending[0].updated, "2026-12-01T10:30:00.000Z");
    EXPECT_EQ(pending[0].changes, "Sharper decals");
    EXPECT_EQ(pending[1].changes, "");
    EXPECT_TRUE(PendingUpdates(installed, ignored, {}).empty());
    EXPECT_TRUE(PendingUpdates(InstalledFiles(), ignored, versions).empty());
}

// The rows held take the digests looked up since they were listed, and their marks agree.
TEST(Updates, TheRowsTakeTheDigestsLookedUp) {
    InstalledFiles installed, ignored;
    ASSERT_TRUE(installed.Remember("red.ozf", "sha256:aa", "2026-11-01 08:00"));
    ASSERT_TRUE(installed.Remember("blue.ozf", "sha256:bb", "2026-11-01 08:00"));
    ASSERT_TRUE(installed.Remember("green.ozf", "sha256:cc", "2026-11-01 08:00"));
    ASSERT_TRUE(ignored.Remember("green.ozf", "sha256:c2", "2026-11-02 08:00"));
    std::vector<BrowseRow> rows(4);
    const char* names[] = {"Red.ozf", "blue.ozf", "green.ozf", "other.ozf"};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].name = names[i];
        rows[i].digest = "sha256:old";
    }
    // blue starts out with its installed digest, so its update mark can come only from the version
    // looked up.
    rows[1].digest = "sha256:bb";
    const std::vector<ExchangeVersion> versions = {{"red.ozf", "sha256:aa", "", ""},
                                                   {"blue.ozf", "sha256:b2", "", ""},
                                                   {"green.ozf", "sha256:c2", "", ""},
                                                   {"other.ozf", "", "", ""}};
    MarkFromVersions(rows, versions, installed, ignored);
    // red takes the installed digest and green the ignored one, so both count as installed, while
    // blue's b2 is new. other keeps its old digest, because an empty one from a look-up must not
    // wipe out what the row had.
    const struct {
        const char* digest;
        InstallMark mark;
    } expected[] = {{"sha256:aa", InstallMark::Installed},
                    {"sha256:b2", InstallMark::UpdateAvailable},
                    {"sha256:c2", InstallMark::Installed},
                    {"sha256:old", InstallMark::None}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].digest, expected[i].digest);
        EXPECT_EQ(rows[i].mark, expected[i].mark);
        EXPECT_EQ(rows[i].cells[kMarkColumn], MarkText(expected[i].mark));
    }
}

// The '&' marks the key that works the button in Windows. With nothing to update, the count is
// left out of both labels. Numbers have no thousands separator here, unlike the sizes in the list.
TEST(Updates, TheButtonsNameHowMany) {
    const struct {
        size_t count;
        const char* all;
        const char* ticked;
    } cases[] = {
        {0, "Update all", "&Update"},
        {1, "Update &all (1)", "&Update 1 file"},
        {3, "Update &all (3)", "&Update 3 files"},
        {10000, "Update &all (10000)", "&Update 10000 files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(UpdateAllLabel(c.count), c.all);
        EXPECT_EQ(UpdateTickedLabel(c.count), c.ticked);
    }
}

TEST(Updates, TheEndsBoxCountsAndNamesWhatWasNotUpdated) {
    const Report done = MakeReport(Outcome::Done);
    const Report kept = MakeReport(Outcome::Kept, "blue.ozf");
    const Report failed = MakeReport(Outcome::TransferFailed, "red.ozf", "The connection broke off.");
    const Report cancelled = MakeReport(Outcome::Cancelled, "green.ozf");
    const struct {
        std::vector<Report> ends;
        std::vector<std::string> notStarted;
        const char* text;
    } cases[] = {
        {{done}, {}, "1 file was updated."},
        {{done, done, done}, {}, "3 files were updated."},
        {{done, kept, done},
         {},
         "2 of 3 files were updated.\n\n\"blue.ozf\" was not installed: the file already "
         "installed was kept."},
        {{failed, done},
         {},
         "1 of 2 files was updated.\n\n\"red.ozf\" could not be downloaded. Nothing was "
         "saved.\n\nThe connection broke off."},
        {{done, cancelled},
         {"gold.ozf", "grey.ozf"},
         "1 of 4 files was updated.\n\nThe download of \"green.ozf\" was cancelled. Nothing was "
         "saved.\n\nNot started, as the updates were cancelled: gold.ozf, grey.ozf."},
        {{cancelled}, {"gold.ozf"},
         "No file was updated.\n\nThe download of \"green.ozf\" was cancelled. Nothing was "
         "saved.\n\nNot started, as the updates were cancelled: gold.ozf."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UpdateSummary(c.ends, c.notStarted), c.text);
    }
}

// However many were not updated, the box names a bounded number of them.
TEST(Updates, TheEndsBoxIsBounded) {
    std::vector<Report> ends;
    // The literals below fit a kMaxSummaryReasons of 10: 13 failures, 1 file done and 12 not
    // started make 26. Another limit means changing the 26 and the names with left as well.
    for (size_t i = 0; i < kMaxSummaryReasons + 3; ++i)
        ends.push_back(MakeReport(Outcome::NotFound, ("file" + std::to_string(i) + ".ozf").c_str()));
    ends.push_back(MakeReport(Outcome::Done));
    std::vector<std::string> notStarted;
    for (size_t i = 0; i < kMaxSummaryReasons + 2; ++i)
        notStarted.push_back("left" + std::to_string(i) + ".ozf");
    const std::string text = UpdateSummary(ends, notStarted);
    // The last failure still named is file9 and the first left out file10; file10 to file12 are
    // the "3 more".
    const std::string last = "file" + std::to_string(kMaxSummaryReasons - 1) + ".ozf";
    const std::string first = "file" + std::to_string(kMaxSummaryReasons) + ".ozf";
    EXPECT_NE(text.find(last), std::string::npos) << text;
    EXPECT_EQ(text.find(first), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n3 more files were not updated."), std::string::npos) << text;
    // The opening sentence has 26 characters, and the two line breaks make 28.
    EXPECT_EQ(text.substr(0, 28), "1 of 26 files was updated.\n\n");
    // The names not started have the same limit, counted apart from the failures: left0 to left9
    // are named, left10 and left11 only counted.
    EXPECT_NE(text.find("left9.ozf and 2 more."), std::string::npos) << text;
    EXPECT_EQ(text.find("left10.ozf"), std::string::npos) << text;
}

TEST(Updates, ALookUpsStatusSaysWhetherTheCheckGoesOn) {
    const struct {
        FO_STATUS status;
        LookUpVerdict verdict;
    } cases[] = {
        {FO_OK, LookUpVerdict::Listed},
        {FO_ERROR_NOT_FOUND, LookUpVerdict::Absent},
        {FO_ERROR_BAD_NAME, LookUpVerdict::Absent},
        {FO_ERROR_NAME_REFUSED, LookUpVerdict::Absent},
        {FO_ERROR_SERVICE_REFUSED, LookUpVerdict::Absent},
        {FO_ERROR_HOST_UNREACHABLE, LookUpVerdict::Unreachable},
        {FO_ERROR_TIMED_OUT, LookUpVerdict::Unreachable},
        {FO_ERROR_CERTIFICATE_UNTRUSTED, LookUpVerdict::Unreachable},
        {FO_ERROR_BAD_ANSWER, LookUpVerdict::Unreachable},
        {FO_ERROR_BAD_HANDLE, LookUpVerdict::Unreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(VerdictOf(c.status), c.verdict);
    }
}

} // namespace
