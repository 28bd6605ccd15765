// Quillop's command line: "-silent", "-receivedir=" folder and "-trazzledir=" folder. Free of
// windows.h.
#pragma once

#include <cstddef>

constexpr const char* kSilentSwitch = "-silent";
constexpr const char* kReceiverDirSwitch = "-receivedir=";
constexpr const char* kProductDirSwitch = "-trazzledir=";

// The longest argument text that is read; a longer one is refused whole, never cut, since a cut
// folder names another folder.
constexpr size_t kMaxArgumentLength = 259;

struct InstallerSwitches {
    bool silent;
    char receiverFolder[260]; // lower case, as the whole command line is read
    char productFolder[260];
};

// Reads the argument text (without the program name), lower-cased first, so the folders come
// out in lower case. "-silent" counts only when its first occurrence starts the text or follows
// a blank. False, with no switch set, when the text is longer than kMaxArgumentLength
// characters.
bool ParseCommandLine(const char* arguments, InstallerSwitches* out);

// value (capacity cap) := the value after the first occurrence of name (which includes its
// "="), when that starts text or follows a blank: up to the next double quote when it starts
// with one, else up to the next blank. Empty when the switch is not there. False, value empty,
// when the value does not fit cap.
bool GetSwitchValue(const char* text, const char* name, char* value, size_t cap);

// Whether folder can be a destination: every path below it becomes a key of the install log,
// and a profile key ends at its first "=", so a folder whose text holds "=" would be logged cut
// and never removed again. Such a folder is refused like one that does not fit.
bool IsLoggableFolder(const char* folder);
