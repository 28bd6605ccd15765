#include "PictureFetch.h"

#include "OrvZipFile.h"
#include "Picture.h"
#include "TemporaryFile.h"

#include <olectl.h>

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

// A device context of the screen, released when it goes.
class ScreenDC {
public:
    ScreenDC() : m_dc(GetDC(nullptr)) {}
    ~ScreenDC() {
        if (m_dc != nullptr)
            ReleaseDC(nullptr, m_dc);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

// A memory device context with one bitmap selected into it, put back when it goes.
class MemoryDC {
public:
    MemoryDC(HDC like, HBITMAP bitmap) : m_dc(CreateCompatibleDC(like)) {
        if (m_dc != nullptr)
            m_old = SelectObject(m_dc, bitmap);
    }
    ~MemoryDC() {
        if (m_dc != nullptr) {
            SelectObject(m_dc, m_old);
            DeleteDC(m_dc);
        }
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

// A bitmap of the box's size in the dialog's colour with source (width x height) scaled to fit
// in its middle; null when it cannot be made. (A picture control fills what a smaller bitmap
// leaves free with the bitmap's first pixel.)
BitmapHandle Fitted(HBITMAP source, int width, int height, int boxWidth, int boxHeight) {
    orvdl::PictureSize size = orvdl::FitInside(width, height, boxWidth, boxHeight);
    if (size.width == 0)
        return BitmapHandle();
    ScreenDC screen;
    BitmapHandle fitted(CreateCompatibleBitmap(screen.Get(), boxWidth, boxHeight));
    if (!fitted.IsValid())
        return fitted;
    MemoryDC from(screen.Get(), source);
    MemoryDC to(screen.Get(), fitted.Get());
    if (from.Get() == nullptr || to.Get() == nullptr)
        return BitmapHandle();
    RECT whole = {0, 0, boxWidth, boxHeight};
    FillRect(to.Get(), &whole, GetSysColorBrush(COLOR_3DFACE));
    SetStretchBltMode(to.Get(), HALFTONE);
    SetBrushOrgEx(to.Get(), 0, 0, nullptr);
    if (!StretchBlt(to.Get(), (boxWidth - size.width) / 2, (boxHeight - size.height) / 2,
                    size.width, size.height, from.Get(), 0, 0, width, height, SRCCOPY))
        return BitmapHandle();
    return fitted;
}

// The bitmap file at path, scaled to the box; null when it is no bitmap.
BitmapHandle LoadBitmapFile(const char* path, int boxWidth, int boxHeight, SIZE& original) {
    BitmapHandle loaded(static_cast<HBITMAP>(
        LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
    BITMAP info;
    if (!loaded.IsValid() || GetObjectA(loaded.Get(), sizeof info, &info) != sizeof info)
        return BitmapHandle();
    original = {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
    return Fitted(loaded.Get(), original.cx, original.cy, boxWidth, boxHeight);
}

// The JPEG file at path (through the system's picture reader), scaled to the box; null when it
// cannot be read.
BitmapHandle LoadJpegFile(const char* path, int boxWidth, int boxHeight, SIZE& original) {
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart == 0 ||
        size.QuadPart > kMaxPictureMemberSize)
        return BitmapHandle();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size.QuadPart));
    if (memory == nullptr)
        return BitmapHandle();
    void* bytes = GlobalLock(memory);
    DWORD read = 0;
    bool whole = bytes != nullptr &&
                 ReadFile(file.Get(), bytes, static_cast<DWORD>(size.QuadPart), &read, nullptr) &&
                 read == size.QuadPart;
    if (bytes != nullptr)
        GlobalUnlock(memory);
    IStream* stream = nullptr;
    // The stream frees the memory when it goes.
    if (!whole || CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
        GlobalFree(memory);
        return BitmapHandle();
    }
    IPicture* picture = nullptr;
    HRESULT loaded = OleLoadPicture(stream, static_cast<LONG>(size.QuadPart), FALSE, IID_IPicture,
                                    reinterpret_cast<void**>(&picture));
    stream->Release();
    if (loaded != S_OK || picture == nullptr)
        return BitmapHandle();
    BitmapHandle fitted;
    OLE_HANDLE handle = 0;
    if (picture->get_Handle(&handle) == S_OK && handle != 0) {
        BITMAP info;
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle));
        if (GetObjectA(bitmap, sizeof info, &info) == sizeof info) {
            original = {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
            fitted = Fitted(bitmap, original.cx, original.cy, boxWidth, boxHeight);
        }
    }
    picture->Release();
    return fitted;
}

} // namespace

FetchedPicture FetchPicture(const TransferLibrary& library, FO_OBJECT object, const char* name,
                            int width, int height) {
    TemporaryFile archive;
    if (!archive.CreateInTemporaryFolder(kTemporaryPrefix) ||
        library.CallFO_GetFile(object, name, archive.Path(), nullptr, nullptr) != FO_OK)
        return Caption("The picture could not be fetched", false);

    OrvZipFile zip(archive.Path(), OZF_MODE_READ);
    std::vector<std::string> names;
    for (unsigned long i = 0; i < zip.GetNumFiles(); ++i) {
        const char* member = zip.GetFileName(i);
        names.emplace_back(member != nullptr ? member : "");
    }
    orvdl::PictureMember chosen;
    if (!orvdl::ChoosePictureMember(names, chosen))
        return Caption("No picture in this file");
    const std::string& member = names[chosen.index];
    unsigned long size = zip.GetFileSize(static_cast<unsigned long>(chosen.index));
    TemporaryFile extracted;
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
