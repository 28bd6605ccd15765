/*
 * Makes a picture from the exchange into a bitmap of exactly the asked box size, with the picture
 * centred in it. A preview is fetched into memory and decoded as JPEG; an archive is fetched into
 * a temporary file, one member is chosen and extracted into a second one, and that is read as a
 * bitmap or a JPEG. Both ways end in the same scaling step. A failure comes back as a caption
 * without a bitmap, marked not lasting when the fetch itself failed.
 */
#include "PictureFetch.h"

#include "FileCalls.h"
#include "OrvZipFile.h"
#include "Picture.h"
#include "TemporaryFile.h"

#include <olectl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kTemporaryPrefix[] = "odp";

FetchedPicture Caption(const char* text, bool lasting = true) {
    FetchedPicture picture;
    picture.caption = text;
    picture.lasting = lasting;
    return picture;
}

// A bitmap of the box's size in the system colour background (the dialog's by default) with
// source (width x height) scaled to fit in its middle; null when it cannot be made. (A picture
// control fills what a smaller bitmap leaves free with the bitmap's first pixel.)
BitmapHandle Fitted(HBITMAP source, int width, int height, int boxWidth, int boxHeight,
                    int background = COLOR_3DFACE) {
    orvdl::PictureSize size = orvdl::FitInside(width, height, boxWidth, boxHeight);
    if (size.width == 0)
        return BitmapHandle();
    WindowDC screen = ClientDC(nullptr);
    // Made for the screen's DC, not a memory DC: a new memory DC holds a monochrome bitmap, and
    // one made compatible with it would be monochrome too.
    BitmapHandle fitted(CreateCompatibleBitmap(screen.Get(), boxWidth, boxHeight));
    if (!fitted.IsValid())
        return fitted;
    MemoryDC from(CreateCompatibleDC(screen.Get()));
    MemoryDC to(CreateCompatibleDC(screen.Get()));
    if (!from.IsValid() || !to.IsValid())
        return BitmapHandle();
    // Selected after the bitmap's owner was made, so put back before it may be deleted.
    SelectedObject fromSelected(from.Get(), source);
    SelectedObject toSelected(to.Get(), fitted.Get());
    RECT whole = {0, 0, boxWidth, boxHeight};
    FillRect(to.Get(), &whole, GetSysColorBrush(background));
    // HALFTONE averages the source's pixels when shrinking instead of dropping them. Windows wants
    // the brush origin set again after this mode is chosen, or brushes may be misaligned.
    SetStretchBltMode(to.Get(), HALFTONE);
    SetBrushOrgEx(to.Get(), 0, 0, nullptr);
    // Half of the free space goes on each side: a 100 x 50 result in a 200 x 200 box starts at
    // (50, 75).
    if (!StretchBlt(to.Get(), (boxWidth - size.width) / 2, (boxHeight - size.height) / 2,
                    size.width, size.height, from.Get(), 0, 0, width, height, SRCCOPY))
        return BitmapHandle();
    return fitted;
}

// The bitmap file at path, scaled to the box; null when it is no bitmap.
BitmapHandle LoadBitmapFile(const char* path, int boxWidth, int boxHeight, SIZE& original) {
    // With 0, 0 and no default-size flag the bitmap keeps the file's own size, and as a DIB
    // section it keeps its own colours rather than the screen's.
    BitmapHandle loaded(static_cast<HBITMAP>(
        LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
    BITMAP info;
    if (!loaded.IsValid() || GetObjectA(loaded.Get(), sizeof info, &info) != sizeof info)
        return BitmapHandle();
    // A negative height marks rows stored top-down; the scaling and the caption need the plain
    // size.
    original = {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
    return Fitted(loaded.Get(), original.cx, original.cy, boxWidth, boxHeight);
}

} // namespace

BitmapHandle DecodeJpeg(const std::vector<uint8_t>& read, int boxWidth, int boxHeight,
                        SIZE& original, int background) {
    if (read.empty())
        return BitmapHandle();
    // A stream on global memory needs a movable block, so the bytes are copied into one. It is
    // unlocked again before the stream takes it over.
    GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, read.size()));
    if (!memory.IsValid())
        return BitmapHandle();
    void* bytes = GlobalLock(memory.Get());
    if (bytes == nullptr)
        return BitmapHandle();
    std::memcpy(bytes, read.data(), read.size());
    GlobalUnlock(memory.Get());
    IStream* stream = nullptr;
    // TRUE makes the stream the owner of the memory. Should this call fail, the memory still
    // belongs to the local owner, which frees it.
    if (CreateStreamOnHGlobal(memory.Get(), TRUE, &stream) != S_OK)
        return BitmapHandle();
    memory.Release(); // the stream frees it when it goes
    IPicture* picture = nullptr;
    HRESULT loaded = OleLoadPicture(stream, static_cast<LONG>(read.size()), FALSE, IID_IPicture,
                                    reinterpret_cast<void**>(&picture));
    // Released before the result is looked at, so that success and failure alike let the stream
    // go.
    stream->Release();
    if (loaded != S_OK || picture == nullptr)
        return BitmapHandle();
    BitmapHandle fitted;
    OLE_HANDLE handle = 0;
    // The handle still belongs to the picture and is only borrowed here, so the scaled copy must
    // be finished before the picture is released.
    if (picture->get_Handle(&handle) == S_OK && handle != 0) {
        BITMAP info;
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle));
        // A picture that is not a bitmap, such as an icon or a metafile, does not fill a whole
        // BITMAP and ends as null.
        if (GetObjectA(bitmap, sizeof info, &info) == sizeof info) {
            original = {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
            fitted = Fitted(bitmap, original.cx, original.cy, boxWidth, boxHeight, background);
        }
    }
    picture->Release();
    return fitted;
}

namespace {

// The JPEG file at path, scaled to the box; null when it cannot be read.
BitmapHandle LoadJpegFile(const char* path, int boxWidth, int boxHeight, SIZE& original) {
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    std::vector<uint8_t> read;
    if (!file.IsValid() || !files::ReadWhole(file.Get(), kMaxPictureMemberSize, read))
        return BitmapHandle();
    file.Close();
    return DecodeJpeg(read, boxWidth, boxHeight, original, COLOR_3DFACE);
}

} // namespace

FetchedPicture FetchPreview(const TransferLibrary& library, FO_OBJECT object, const char* path,
                            int width, int height) {
    std::vector<uint8_t> bytes(kMaxPreviewSize);
    uint32_t size = 0;
    FO_STATUS status = library.CallFO_GetPicture(object, path, bytes.data(),
                                                 static_cast<uint32_t>(bytes.size()), &size);
    // A bad answer is taken as a fault of the picture itself and is lasting; for the other
    // failures a later try may do better.
    if (status == FO_ERROR_BAD_ANSWER)
        return Caption("The picture cannot be shown");
    if (status != FO_OK)
        return Caption("The picture could not be fetched", false);
    // Only the first size bytes were received; the unused rest of the buffer must not reach the
    // decoder.
    bytes.resize(size);
    SIZE original = {};
    FetchedPicture picture;
    picture.bitmap = DecodeJpeg(bytes, width, height, original, COLOR_3DFACE);
    if (!picture.bitmap.IsValid())
        return Caption("The picture cannot be shown");
    return picture;
}

FetchedPicture FetchPicture(const TransferLibrary& library, FO_OBJECT object, const char* name,
                            int width, int height) {
    TemporaryFile archive;
    if (!archive.CreateInTemporaryFolder(kTemporaryPrefix) ||
        library.CallFO_GetFile(object, name, archive.Path(), nullptr, nullptr) != FO_OK)
        return Caption("The picture could not be fetched", false);

    // Declared after archive, so that on an early return it is destroyed before the temporary file
    // it reads.
    OrvZipFile zip(archive.Path(), OZF_MODE_READ);
    std::vector<std::string> names;
    for (unsigned long i = 0; i < zip.GetNumFiles(); ++i) {
        const char* member = zip.GetFileName(i);
        // A member without a name still gets an empty entry, so that chosen.index means the same
        // member in names and in the archive.
        names.emplace_back(member != nullptr ? member : "");
    }
    orvdl::PictureMember chosen;
    if (!orvdl::ChoosePictureMember(names, chosen))
        return Caption("No picture in this file");
    const std::string& member = names[chosen.index];
    unsigned long size = zip.GetFileSize(static_cast<unsigned long>(chosen.index));
    TemporaryFile extracted;
    // The size is checked before the extraction, so an oversized member is never written to disk.
    if (size == 0 || size > kMaxPictureMemberSize ||
        !extracted.CreateInTemporaryFolder(kTemporaryPrefix) ||
        !zip.ExtractFile(member.c_str(), extracted.Path()))
        return Caption("The picture cannot be shown");
    zip.Close();

    SIZE original = {};
    FetchedPicture picture;
    picture.bitmap = chosen.format == orvdl::PictureFormat::Bitmap
                         ? LoadBitmapFile(extracted.Path(), width, height, original)
                         : LoadJpegFile(extracted.Path(), width, height, original);
    if (!picture.bitmap.IsValid())
        return Caption("The picture cannot be shown");
    picture.caption =
        member + ", " + std::to_string(original.cx) + " x " + std::to_string(original.cy);
    return picture;
}
