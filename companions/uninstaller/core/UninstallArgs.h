// The uninstaller's command line. Free of windows.h.
#pragma once

#include <cstddef>
#include <string>

struct UninstallArgs {
    bool silent = false;       // "-silent": no box at all, the exit code says how it went
    std::string productId;     // "-productid=" value; empty: the whole product
    // Set only by the uninstaller itself when it starts its clean-up copy: the file to delete
    // once the process with the handle number waitHandle has ended.
    std::string cleanupPath;
    unsigned long waitHandle = 0;
    // A value longer than kMaxArgumentValue characters: the command line is refused whole,
    // since a cut value names something else.
    bool refused = false;
};

constexpr size_t kMaxArgumentValue = 259;

// Reads the switches, ignoring the letter case of their names: "-silent", "-productid=" with a
// value that runs to the next blank (or, in double quotes, to the closing quote), and the
// clean-up pair "-cleanup=" (path, quoted or not) and "-waitfor=" (a decimal number). A switch
// counts only at the start of the text or after a blank. Unknown words are ignored. A value
// too long sets refused and is left empty.
UninstallArgs ParseUninstallArgs(const char* commandLine);
