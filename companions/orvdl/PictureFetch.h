// The picture of a file on the exchange, for the browser, made into a bitmap that fits a box: an
// exchange service's preview of it fetched through the transfer library into memory; from an
// exchange folder its archive fetched into a temporary file and the picture member (Picture.h)
// taken out of it. Temporary files go with the call.
#pragma once

#include "TransferLibrary.h"
#include "Win32Owners.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The JPEG bytes (through the system's picture reader) scaled to fit width x height pixels in the
// middle of a bitmap of that size in the system colour background (a COLOR_ index), original
// receiving the picture's own size; null (original unchanged) when they cannot be read.
BitmapHandle DecodeJpeg(const std::vector<uint8_t>& bytes, int width, int height, SIZE& original,
                        int background);

// Longest preview fetched.
constexpr uint32_t kMaxPreviewSize = 1024 * 1024;

// The preview at path (a record's "FilePreview") scaled to fit width x height pixels, without a
// caption; "The picture cannot be shown" when it is no JPEG this system
// reads or too long, "The picture could not be fetched" (not lasting) when it did not arrive.
FetchedPicture FetchPreview(const TransferLibrary& library, FO_OBJECT object, const char* path,
                            int width, int height);
