// The four pages of the setup dialog as data: what each page shows and enables, which texts it
// sets, how Next and Back move between them, and the painted progress bar's filled part. Free of
// windows.h.
#pragma once

#include <cstddef>

// The page state of the setup dialog.
enum SetupPage {
    SETUP_PAGE_NONE = 0, // before the dialog is initialised
    SETUP_PAGE_DESTINATION = 1,
    SETUP_PAGE_CONFIRM = 2,
    SETUP_PAGE_COPYING = 3,
    SETUP_PAGE_COMPLETE = 4,
};

// What a page does to a control: leaves it as it was, or shows (enables) or hides (disables) it.
enum class ControlChange { Keep, On, Off };

constexpr size_t kMaxPageInstructions = 4;

struct SetupPageLayout {
    SetupPage page;
    unsigned titleId;                                 // string id of the dialog's title
    unsigned instructionIds[kMaxPageInstructions];    // in order; 0 ends the list
    ControlChange folderControls;                     // the folder group, the folder, Browse
    ControlChange progressText;                       // the progress line
    ControlChange back;                               // enabled state of the three buttons
    ControlChange next;
    ControlChange cancel;
    bool cancelReadsFinished;                         // Cancel gets the "&Finished" label
};

// The layout of page; null for a page outside 1 to 4.
const SetupPageLayout* FindPageLayout(int page);

// Next: 1 to 2, 2 to 3, 3 to 4. Back: 2 to 1, 3 to 2. SETUP_PAGE_NONE where the button leads
// nowhere.
SetupPage PageAfter(int page);
SetupPage PageBefore(int page);

// Whether the progress bar is painted: on the copying and the complete page.
bool PageShowsProgressBar(int page);

// What Cancel (or the close box) does on page.
enum class CancelAction {
    EndWithoutAsking, // the complete page: Cancel reads "&Finished"
    Ask,              // the question, Yes ends the dialog
    Ignore,           // the copying page, where Cancel is disabled while the files are copied
};
CancelAction CancelActionFor(int page);

// The dialog's results when Cancel ends it.
constexpr int kSetupResultFinished = 1;
constexpr int kSetupResultCancelled = 2;

// The width of the filled part of a bar width pixels wide: width * done / total in integers
// (computed without overflow, never more than width); 0 when total is 0 or width not positive.
long ProgressFillWidth(long width, unsigned long done, unsigned long total);

// The instructions hold at most 2,304 characters.
constexpr size_t kInstructionsCapacity = 2305;
// Appends part to text (capacity cap), after an empty line ("\r\n\r\n") when text is not empty;
// cut to fit.
void AppendInstruction(char* text, size_t cap, const char* part);

// Whether a path typed into the folder picker is taken: it starts with a backslash or has ":"
// as its second character.
bool IsPickerPathAccepted(const char* path);
