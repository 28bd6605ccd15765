// The picture of a file on the exchange, for the browser: its archive fetched through the
// transfer library into a temporary file, the picture member (Picture.h) taken out of it and made
// into a bitmap that fits a box. Temporary files go with the call.
#pragma once

#include "TransferLibrary.h"
#include "Win32Owners.h"

#include <windows.h>

#include <string>

struct FetchedPicture {
    BitmapHandle bitmap; // null when there is no picture to show
    std::string caption; // what the browser writes under it
    bool lasting = true; // false for a failure that a later try may not have
};

// Longest picture member read (a bitmap's file; a bigger one is not shown).
constexpr DWORD kMaxPictureMemberSize = 16 * 1024 * 1024;

// The picture of the file name, scaled to fit width x height pixels. Its caption: the member's
// name and size ("skin.bmp, 64 x 64"), "No picture in this file", "The picture cannot be shown"
// (a member that is no bitmap this system reads, or too big), or "The picture could not be
// fetched" (the archive did not arrive; not lasting).
FetchedPicture FetchPicture(const TransferLibrary& library, FO_OBJECT object, const char* name,
                            int width, int height);
