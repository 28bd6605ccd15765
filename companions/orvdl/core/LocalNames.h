// Local file names for archives from the exchange, and the paths that may be handed to the
// receiving program. Free of windows.h.
//
// The receiving program reads its command line "-f<file> -i<info>" by a grammar that ends a path
// at every '-' and keeps blanks in it, so no path handed to it may hold a '-' or a blank. A name
// from the exchange becomes a local name only after the archive library's member-name checks;
// then its '-' and blanks are mapped to '_' ("red-car 2.ozf" is saved as "red_car_2.ozf"). Names
// that are no plain file name are refused, never mapped: folder parts, '..', a drive, device
// names, characters Windows refuses in file names, a trailing dot or blank.
#pragma once

#include <cstddef>

namespace orvdl {

enum class LocalNameResult {
    Same,    // the name is its own local name
    Mapped,  // '-' or blanks were mapped to '_'
    Refused, // no plain file name: nothing may be written under it
};

// Room for any local name: the longest archive name and the terminator.
constexpr size_t kLocalNameCapacity = 129;

// The extension the information file adds to the archive's local name ("red.ozf.inf").
constexpr char kInfoExtension[] = ".inf";

// Writes the local name of exchangeName into out (capacity cap). Refused, and out empty when cap
// allows, for a hostile name or one that does not fit.
LocalNameResult MakeLocalFileName(const char* exchangeName, char* out, size_t cap);

// True when path can be handed to the receiving program whole: it holds no '-' and no blank.
bool CanCarryPath(const char* path);

} // namespace orvdl
