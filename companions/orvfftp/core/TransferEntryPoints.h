// The names of the transfer library's entry points, in the order the receiver looks them up.
// A library is usable only when it exports every one of them. Free of windows.h.
#pragma once

#include <cstddef>

namespace transfer {

constexpr size_t kEntryPointCount = 114;

extern const char* const kEntryPointNames[kEntryPointCount];

// The entry points the library exports beyond those, for the downloader; the receiver neither
// looks them up nor needs them.
constexpr const char* kDownloaderEntryPointNames[] = {"FO_ReportFile",  "FO_GetPicture",
                                                      "FO_GetVersions", "FO_GetFileVersion",
                                                      "FO_RateFile",    "FO_GetOwnRating"};

} // namespace transfer
