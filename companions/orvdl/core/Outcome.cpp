/*
 * Turns an Outcome into the process's exit code, the choice of whether a box appears and counts as
 * an error, and the message itself. OutcomeMessage finds the outcome's format in kTexts and fills
 * in subject and detail; MakeReport bundles the same three inputs for later use. The functions
 * change no shared state.
 */
#include "Outcome.h"

#include "BoundedText.h"
#include "RegistryLayout.h"

#include <cstdio>

namespace orvdl {

namespace {

// One message: format goes to snprintf with two text arguments, so it may hold two %s at most and
// no other conversion, and a literal percent sign must be doubled.
struct OutcomeText {
    Outcome outcome;
    const char* format;      // the subject's %s, then the detail's (some show only one of them)
    bool detailOnly = false; // the one %s is the detail
};

// Done and Declined have no row, so OutcomeMessage leaves their text empty. Where a row uses both
// texts, the subject comes first: PathTooLong shows the file name, then the folder.
constexpr OutcomeText kTexts[] = {
    {Outcome::BadCommandLine,
     "OrvDL cannot read its command line:\n%s\n\nStart it with orvdl:<file name>, a file name, "
     "-register or -unregister, or with nothing to list the exchange's files."},
    {Outcome::LibraryMissing, "The transfer library %s cannot be loaded, or it is incomplete."},
    {Outcome::NoTransferObject, "The transfer library cannot open the exchange."},
    {Outcome::ListFailed, "The exchange's files cannot be listed.\n\n%s", true},
    {Outcome::BadName,
     "\"%s\" cannot be saved: it is not a plain file name (it names a folder, a drive or a "
     "device)."},
    {Outcome::FolderUnusable,
     "The download folder %s cannot be used: its path holds a '-' or a blank, which the "
     "receiving program cannot read. Name another folder in the setting DownloadFolder of "
     "HKEY_LOCAL_MACHINE\\" TRAZZLE_DOWNLOADER_KEY "."},
    {Outcome::FolderNotCreated, "The download folder %s cannot be created."},
    {Outcome::FolderNotFullPath,
     "The download folder \"%s\" is not a full path (the setting DownloadFolder of "
     "HKEY_LOCAL_MACHINE\\" TRAZZLE_DOWNLOADER_KEY ")."},
    {Outcome::PathTooLong, "\"%s\" cannot be saved: its path in %s would be too long."},
    {Outcome::NotFound, "The file \"%s\" is not on the exchange."},
    {Outcome::LookUpFailed, "The file \"%s\" cannot be looked up on the exchange.\n\n%s"},
    {Outcome::NotRegistered,
     "No program is registered to open \"%s\" (its kind is \"%s\"). Nothing was downloaded."},
    {Outcome::Cancelled, "The download of \"%s\" was cancelled. Nothing was saved."},
    {Outcome::TransferFailed, "\"%s\" could not be downloaded. Nothing was saved.\n\n%s"},
    {Outcome::Damaged, "\"%s\" is damaged and was not opened (%s). Nothing was saved."},
    {Outcome::NotSaved, "\"%s\" could not be saved in %s."},
    {Outcome::StartFailed, "The program registered to open \"%s\" could not be started: %s."},
    {Outcome::Kept, "\"%s\" was not installed: the file already installed was kept."},
    {Outcome::NotInstalled,
     "\"%s\" was not installed: the program that received it ended with code %s."},
};

} // namespace

// Only an unreadable command line has a code of its own; the default gives 1 to the rest, which
// includes Declined, Cancelled and Kept although they are no errors to IsError.
int ExitCodeOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::Done:
        return 0;
    case Outcome::BadCommandLine:
        return 2;
    default:
        return 1;
    }
}

// Kept and NotInstalled show no box even though kTexts has a text for them, so an empty message is
// not the test for a missing box.
bool ShowsBox(Outcome outcome) {
    return outcome != Outcome::Done && outcome != Outcome::Declined && outcome != Outcome::Kept &&
           outcome != Outcome::NotInstalled;
}

// Built on ShowsBox, so an outcome without a box is no error either; Cancelled is the one that has
// a box and still is none.
bool IsError(Outcome outcome) {
    return ShowsBox(outcome) && outcome != Outcome::Cancelled;
}

void OutcomeMessage(Outcome outcome, const char* subject, const char* detail, char* out,
                    size_t cap) {
    ClearText(out, cap);
    if (cap == 0)
        return;
    // This case must come before the table: the row for NotRegistered would show an empty pair of
    // quotes as the kind.
    if (outcome == Outcome::NotRegistered && (detail == nullptr || detail[0] == '\0')) {
        std::snprintf(out, cap,
                      "No program is registered to open \"%s\": its record names no kind. Nothing "
                      "was downloaded.",
                      subject != nullptr ? subject : "");
        return;
    }
    for (const OutcomeText& text : kTexts) {
        if (text.outcome == outcome) {
            // A detailOnly row has a single %s, so the detail has to be the first argument:
            // ListFailed with "timeout" ends in "timeout" and the subject is not shown.
            const char* first = text.detailOnly ? detail : subject;
            // Null becomes an empty text because %s needs a valid string. The second argument is
            // passed even to formats with one %s, where snprintf ignores it; a text longer than
            // cap is cut.
            std::snprintf(out, cap, text.format, first != nullptr ? first : "",
                          detail != nullptr ? detail : "");
            return;
        }
    }
}

} // namespace orvdl

namespace orvdl {

// The texts are copied into the report's own arrays, so it can outlive the strings passed in.
Report MakeReport(Outcome outcome, const char* subject, const char* detail) {
    Report report;
    report.outcome = outcome;
    // Texts for the user's message: cut to fit.
    CopyTextCut(report.subject, sizeof report.subject, subject);
    CopyTextCut(report.detail, sizeof report.detail, detail);
    return report;
}

} // namespace orvdl
