// The information file the downloader writes beside a received file: a header of any length,
// the separator CR LF CR LF (its first occurrence ends the header), four bytes that are not
// read, then one metadata record in the transfer library's raw form up to the end of the file.
// Free of windows.h.
#pragma once

#include <cstddef>
#include <cstdint>

// A larger information file is not read at all.
constexpr size_t kInfoFileSizeLimit = 8u * 1024u * 1024u;

// Where the raw record starts: 8 bytes after the first byte of the first separator. Returns
// false when there is no separator or the bytes end within the 4 bytes after it.
bool FindRawRecordOffset(const uint8_t* bytes, size_t size, size_t* offset);

// The raw record of an information file's bytes, when it is present and complete: a valid raw
// form whose own length fits in the bytes after the offset. Null otherwise (no separator, cut
// short, malformed, or more bytes than kInfoFileSizeLimit).
const uint8_t* InfoFileRawRecord(const uint8_t* bytes, size_t size);
