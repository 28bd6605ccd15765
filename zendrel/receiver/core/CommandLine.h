// The receiver's command-line grammar: "-F<file>", "-I<info>", "-REGISTER" and "-UNREGISTER" in
// any letter case. Free of windows.h; the dispatcher acts on what ParseCommandLine decides.
#pragma once

#include <cstddef>

// Both path buffers hold 255 characters and their terminator. A longer value is refused, never
// cut, since a cut path names another file; only blanks past the 255th character are dropped,
// as Windows drops a path's trailing blanks itself.
constexpr size_t kSwitchPathCapacity = 256;

enum class CommandAction {
    Install,         // install the "-F" file described by the "-I" file (either may be empty)
    Register,        // "-REGISTER" (only its first nine characters are compared)
    Unregister,      // "-UNREGISTER" (only its first eleven characters are compared)
    BadRegistration, // a switch starting "-R" or "-U" that is neither of the two
};

struct CommandRequest {
    CommandAction action = CommandAction::Install;
    char filePath[kSwitchPathCapacity] = {};
    char infoPath[kSwitchPathCapacity] = {};
    bool fileRefused = false; // the last "-F" value did not fit: filePath is empty
    bool infoRefused = false; // the same for "-I"
};

// Upper-cases line in place (ASCII letters only) and scans it. A "-F" or "-I" followed by
// something takes every character up to the next '-' or the end (blanks included, nothing
// trimmed); the last one that carries a value wins. The first "-R" or "-U" followed by something
// ends the scan: it decides Register, Unregister or BadRegistration, and the paths found so far
// no longer matter. A null line is taken as empty.
CommandRequest ParseCommandLine(char* line);
