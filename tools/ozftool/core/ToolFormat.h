// Texts that ozftool prints for members, made without touching the system (no windows.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ozftool {

// A Windows FILETIME (100-nanosecond intervals since 1601-01-01 UTC) as "YYYY-MM-DD hh:mm:ss",
// cut to fit out (cap characters). Every value has a date; years past 9999 take more digits.
void FormatFileTime(uint64_t fileTime, char* out, size_t cap);

// File attribute bits as "0x21 R..A": the value in hexadecimal, then R read-only, H hidden,
// S system and A archive, '.' for each that is not set. Cut to fit out.
void FormatAttributes(uint32_t attributes, char* out, size_t cap);

// Copies a stored name for printing: control characters (below 0x20, and 0x7F) become '?', so
// that a hostile name cannot steer the terminal. Cut to fit out.
void PrintableName(const char* name, char* out, size_t cap);

// One line of the member list (without its line end): size, compressed size, time stamp,
// attributes, stored name; under the columns of kListHeading. Cut to fit out.
void FormatMemberLine(uint32_t size, uint32_t compressedSize, uint64_t fileTime,
                      uint32_t attributes, const char* name, char* out, size_t cap);

extern const char kListHeading[];

} // namespace ozftool
