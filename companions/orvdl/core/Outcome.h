// How a run of OrvDL ends, and the one message box each outcome shows. Free of windows.h.
#pragma once

#include <cstddef>

namespace orvdl {

enum class Outcome {
    Done,              // the file was handed over, the list closed, or the protocol (un)registered
    BadCommandLine,    // subject: the command line
    LibraryMissing,    // subject: the library's path
    NoTransferObject,  // the library made no transfer object
    ListFailed,        // detail: the library's text
    BadName,           // subject: the name
    FolderUnusable,    // subject: the folder
    FolderNotCreated,  // subject: the folder
    FolderNotFullPath, // subject: the configured folder
    PathTooLong,       // subject: the name; detail: the folder
    NotFound,          // subject: the name
    LookUpFailed,      // subject: the name; detail: the library's text
    NotRegistered,     // subject: the name; detail: its data type name (may be empty)
    Cancelled,         // subject: the name
    TransferFailed,    // subject: the name; detail: the library's text
    Damaged,           // subject: the name; detail: what is wrong with it
    NotSaved,          // subject: the name; detail: the folder
    StartFailed,       // subject: the name; detail: the registered program
    Declined,          // subject: the name; the player answered No to a link's question (no box)
    // Handed over, and the registered program did not install it (it told the player why: no
    // box; the browser shows the message on its status line).
    Kept,         // subject: the name; the player kept the file already installed
    NotInstalled, // subject: the name; detail: the program's exit code
};

// The caption of every box OrvDL shows.
constexpr char kCaption[] = "Trazzle Download";

// Exit codes: 0 done, 1 a download or list that failed or was cancelled, 2 a command line OrvDL
// does not understand, 3 a protocol registration that could not be written or removed (shown
// by no box: the installer starts OrvDL hidden).
int ExitCodeOf(Outcome outcome);
constexpr int kExitRegistrationFailed = 3;

// The message of outcome into out (capacity cap), cut to fit; empty for Done and Declined. Null texts count as
// empty.
void OutcomeMessage(Outcome outcome, const char* subject, const char* detail, char* out,
                    size_t cap);

// Whether outcome shows a box: every one but Done, Declined, Kept and NotInstalled.
bool ShowsBox(Outcome outcome);

// Whether the box is an error (else a notice: the user's own cancel).
bool IsError(Outcome outcome);

} // namespace orvdl

namespace orvdl {

// An outcome with the texts its message names.
struct Report {
    Outcome outcome = Outcome::Done;
    char subject[512] = {};
    char detail[1100] = {};
};

// A report of outcome, its texts cut to fit (null: empty).
Report MakeReport(Outcome outcome, const char* subject = nullptr, const char* detail = nullptr);

} // namespace orvdl
