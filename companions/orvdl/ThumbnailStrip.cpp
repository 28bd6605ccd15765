/*
 * Supplies a list view with thumbnails loaded on a worker thread. ImageOf answers at once, with a
 * loading image while a thumbnail is still wanted. One job at a time goes through m_job to the
 * worker, which tries the disk cache, then the transfer library, and leaves the result in m_made;
 * the posted message must lead to OnReady, which stores the image and sends the next job. The lock
 * guards m_job, m_made and m_stopping. The worker does not touch the image list, slots and
 * failures, and it alone uses the cache folder and its index.
 */
#include "ThumbnailStrip.h"

#include "DownloadFolder.h"
#include "FileCalls.h"
#include "PictureFetch.h"
#include "Sha256.h"
#include "TemporaryFile.h"

#include <objbase.h>

#include <vector>

using orvdl::kThumbnailCell;

namespace {

constexpr char kTemporaryPrefix[] = "odt";

// The system time as one number on the same scale as a file's write time, so that the index can
// compare the two.
uint64_t Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

bool HashesTo(const std::vector<uint8_t>& bytes, const std::string& hex) {
    return orvfftp::DigestTextOf(bytes.data(), bytes.size()) == "sha256:" + hex;
}

// A square of the cell in the list's colour; with frame, a neutral picture frame in its middle.
BitmapHandle Blank(bool frame) {
    WindowDC screen = ClientDC(nullptr);
    BitmapHandle bitmap(CreateCompatibleBitmap(screen.Get(), kThumbnailCell, kThumbnailCell));
    MemoryDC dc(CreateCompatibleDC(screen.Get()));
    if (!bitmap.IsValid() || !dc.IsValid())
        return BitmapHandle();
    SelectedObject selected(dc.Get(), bitmap.Get());
    RECT whole = {0, 0, kThumbnailCell, kThumbnailCell};
    FillRect(dc.Get(), &whole, GetSysColorBrush(COLOR_WINDOW));
    if (frame) {
        // A landscape's outline in a frame: a picture, none to show.
        const int inset = kThumbnailCell / 8;
        RECT inner = {inset, inset + inset / 2, kThumbnailCell - inset,
                      kThumbnailCell - inset - inset / 2};
        FillRect(dc.Get(), &inner, GetSysColorBrush(COLOR_3DFACE));
        FrameRect(dc.Get(), &inner, GetSysColorBrush(COLOR_3DSHADOW));
        PenHandle pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW)));
        SelectedObject penSelected(dc.Get(), pen.Get());
        const int w = inner.right - inner.left, h = inner.bottom - inner.top;
        // From the lower left: a peak at half the height, a dip to a third, a taller peak at two
        // thirds, and down to the lower right.
        const POINT hills[] = {{inner.left + 2, inner.bottom - 3},
                               {inner.left + w / 3, inner.top + h / 2},
                               {inner.left + w / 2, inner.bottom - h / 3},
                               {inner.left + 2 * w / 3, inner.top + h / 3},
                               {inner.right - 3, inner.bottom - 3}};
        Polyline(dc.Get(), hills, static_cast<int>(std::size(hills)));
    }
    return bitmap;
}

// Initialises COM on the calling thread for the system's picture reader, for as long as it lives.
class ComApartment {
public:
    // An apartment that already exists on the thread also counts as success and needs its own
    // CoUninitialize; a failed call must not be balanced by one.
    ComApartment() : m_initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (m_initialised)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_initialised;
};

} // namespace

ThumbnailStrip::~ThumbnailStrip() {
    {
        // Set under the lock, so that the worker cannot miss it between testing its condition and
        // going to sleep. The join then waits for a load in progress, as the worker uses this
        // object's members.
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_worker.joinable())
        m_worker.join();
}

bool ThumbnailStrip::Attach(HWND owner, HWND list, UINT readyMessage) {
    // Starts with room for 32 thumbnails after the fixed images and grows by 32.
    m_images.Reset(ImageList_Create(kThumbnailCell, kThumbnailCell, ILC_COLOR24,
                                    orvdl::kFirstThumbnailImage + 32, 32));
    BitmapHandle loading = Blank(false);
    // The image list copies each bitmap, so these two may go at the end of the call. They must be
    // added in this order, because the indices returned are compared with the fixed constants.
    BitmapHandle placeholder = Blank(true);
    if (!m_images.IsValid() || !loading.IsValid() || !placeholder.IsValid() ||
        ImageList_Add(m_images.Get(), loading.Get(), nullptr) != orvdl::kLoadingImage ||
        ImageList_Add(m_images.Get(), placeholder.Get(), nullptr) != orvdl::kPlaceholderImage) {
        m_images.Reset(nullptr);
        return false;
    }
    // Set before the thread starts, because the worker reads the owner and the message without the
    // lock.
    m_owner = owner;
    m_list = list;
    m_readyMessage = readyMessage;
    try {
        m_worker = std::thread([this] { Work(); });
    } catch (const std::exception&) {
        m_images.Reset(nullptr);
        return false;
    }
    // The image list stays this object's: the list view does not destroy it with itself.
    SetWindowLongPtrA(list, GWL_STYLE, GetWindowLongPtrA(list, GWL_STYLE) | LVS_SHAREIMAGELISTS);
    ListView_SetImageList(list, m_images.Get(), LVSIL_SMALL);
    return true;
}

int ThumbnailStrip::ImageOf(size_t row, const std::string& path) {
    if (!m_images.IsValid())
        return orvdl::kLoadingImage;
    const std::string hex = orvdl::ThumbnailHexOf(path);
    // Failures are tested before the slots and the wants, so a thumbnail that failed is not queued
    // again with every repaint.
    if (hex.empty() || m_failed.count(hex) != 0)
        return orvdl::kPlaceholderImage;
    int slot = m_slots.Find(hex);
    if (slot >= 0)
        return orvdl::kFirstThumbnailImage + slot;
    // The thumbnail the worker already has is not wanted a second time.
    if (hex != m_asked) {
        m_wanted.Want(row, hex, path);
        AskNext();
    }
    return orvdl::kLoadingImage;
}

// Sends a job only when none is out. Choosing this late lets the choice follow the rows in view
// now, not those in view when the thumbnails were first wanted.
void ThumbnailStrip::AskNext() {
    if (!m_asked.empty())
        return;
    // The list's answers are kept from going negative, as a cast to size_t would make them huge.
    // With 8 whole rows from row 10, the range passed on is 10 to 19.
    const size_t top = static_cast<size_t>(std::max(0, ListView_GetTopIndex(m_list)));
    // The rows in view, the last one shown in part among them.
    const size_t shown = static_cast<size_t>(std::max(0, ListView_GetCountPerPage(m_list))) + 1;
    std::optional<orvdl::ThumbnailRequest> next =
        m_wanted.Next(top, top + shown, [](const orvdl::ThumbnailRequest&) { return true; });
    if (!next)
        return;
    // Stays set until OnReady takes the answer for this thumbnail, which holds back further jobs.
    m_asked = next->hex;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_job = Job{next->hex, next->path};
    }
    m_wake.notify_one();
}

void ThumbnailStrip::OnReady() {
    std::optional<Made> made;
    {
        // The result is moved out under the lock, and the drawing is done without it so that the
        // worker is not held up.
        std::lock_guard<std::mutex> hold(m_lock);
        made.swap(m_made);
    }
    if (!made)
        return;
    if (made->hex == m_asked)
        m_asked.clear();
    // A slot whose image already exists in the list is being reused and gets its image replaced. A
    // new slot must land exactly at its own index, or ImageOf would later show the wrong picture.
    int slot = made->bitmap.IsValid() ? m_slots.Take(made->hex) : -1;
    const int image = orvdl::kFirstThumbnailImage + slot;
    const bool drawn =
        slot >= 0 &&
        (image < ImageList_GetImageCount(m_images.Get())
             ? ImageList_Replace(m_images.Get(), image, made->bitmap.Get(), nullptr) != FALSE
             : ImageList_Add(m_images.Get(), made->bitmap.Get(), nullptr) == image);
    // Remembered until RowsChanged(true), so that ImageOf shows the placeholder meanwhile.
    if (!drawn)
        m_failed.insert(made->hex);
    // The rows in view are all repainted, since thumbnails are kept by their hash and several rows
    // may share one.
    const int top = ListView_GetTopIndex(m_list);
    ListView_RedrawItems(m_list, top, top + ListView_GetCountPerPage(m_list));
    AskNext();
}

void ThumbnailStrip::RowsChanged(bool retry) {
    // The wants carry row numbers, which mean nothing once the rows change. A job already with the
    // worker goes on, and its result is still good because it is kept by hash.
    m_wanted.Clear();
    if (retry)
        m_failed.clear();
}

void ThumbnailStrip::Work() {
    // COM is set up for each thread separately, and DecodeJpeg runs on this one.
    ComApartment apartment;
    TransferObjectHandle object(m_library);
    *object.Receive() = m_library.CallFO_CreateFftpObject();
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            // The condition is tested before sleeping too, so a job or a stop that came earlier is
            // not missed. Stopping comes first, and a job still waiting is then dropped.
            m_wake.wait(hold, [this] { return m_stopping || m_job.has_value(); });
            if (m_stopping)
                return;
            job = std::move(*m_job);
            m_job.reset();
        }
        // Without a transfer object each job is answered with a null bitmap, so the window still
        // gets its message and m_asked is cleared.
        BitmapHandle bitmap = object.Get() != 0 ? Load(object.Get(), job) : BitmapHandle();
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_made = Made{job.hex, std::move(bitmap)};
        }
        // Posted, not sent: the worker must not wait for the window's thread, which may be waiting
        // in the destructor for the worker to end.
        PostMessageA(m_owner, m_readyMessage, 0, 0);
    }
}

// Tries the cache first and the exchange second. Downloaded bytes are kept only when they match
// the hash and can be decoded.
BitmapHandle ThumbnailStrip::Load(FO_OBJECT object, const Job& job) {
    BitmapHandle cached = ReadCached(job.hex);
    if (cached.IsValid())
        return cached;
    std::vector<uint8_t> bytes(orvdl::kMaxThumbnailSize);
    uint32_t size = 0;
    if (m_library.CallFO_GetPicture(object, job.path.c_str(), bytes.data(),
                                    static_cast<uint32_t>(bytes.size()), &size) != FO_OK)
        return BitmapHandle();
    bytes.resize(size);
    SIZE original = {};
    // Bytes that are not what the path names are shown as no picture, and never kept.
    BitmapHandle bitmap =
        HashesTo(bytes, job.hex)
            ? DecodeJpeg(bytes, kThumbnailCell, kThumbnailCell, original, COLOR_WINDOW)
            : BitmapHandle();
    if (bitmap.IsValid())
        Keep(job.hex, bytes);
    return bitmap;
}

const std::string& ThumbnailStrip::CacheFolder() {
    // An empty optional means not yet looked for, an empty string looked for without success, so a
    // failure is not tried again for each thumbnail.
    if (!m_folder) {
        m_folder.emplace();
        char downloads[MAX_PATH];
        if (PrepareDownloadFolder(downloads, sizeof downloads) == DownloadFolderStatus::Ready) {
            // A file's name is a SHA-256 in hex, 64 characters. A folder of 194 characters gives
            // 194 + 1 + 64 = 259 and fits with the closing null; one of 195 is refused, and the
            // cache goes unused.
            std::string folder = std::string(downloads) + "\\" + orvdl::kThumbnailFolderName;
            // Room for the name of a file in it.
            if (folder.size() + 1 + 64 < MAX_PATH)
                *m_folder = folder;
        }
    }
    return *m_folder;
}

BitmapHandle ThumbnailStrip::ReadCached(const std::string& hex) {
    const std::string& folder = CacheFolder();
    if (folder.empty())
        return BitmapHandle();
    const std::string path = folder + "\\" + hex;
    std::vector<uint8_t> bytes;
    BitmapHandle bitmap;
    {
        // Writing attributes is asked for because SetFileTime below needs it. Sharing deletion
        // lets others remove or rename the file while it is read.
        FileHandle file(CreateFileA(path.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid())
            return BitmapHandle();
        SIZE original = {};
        // The hash is checked on each read, so a cut or damaged file does not pass as the
        // thumbnail.
        if (files::ReadWhole(file.Get(), orvdl::kMaxThumbnailSize, bytes) && HashesTo(bytes, hex))
            bitmap = DecodeJpeg(bytes, kThumbnailCell, kThumbnailCell, original, COLOR_WINDOW);
        if (bitmap.IsValid()) {
            // Its time is when it was last used, for the eviction of the least recently used.
            const uint64_t now = Now();
            FILETIME used = {static_cast<DWORD>(now), static_cast<DWORD>(now >> 32)};
            SetFileTime(file.Get(), nullptr, nullptr, &used);
            // An index not yet built needs no touch: it will read the time just set from the file.
            if (m_index)
                m_index->Touch(hex, now);
            return bitmap;
        }
    }
    // Reached when the file exists but is unusable. Its handle was closed with the block above, so
    // the name is free for a fresh copy.
    DeleteFileA(path.c_str());
    if (m_index)
        m_index->Remove(hex);
    return BitmapHandle();
}

// Built from the folder's listing when first needed, each file's last write time standing for its
// last use. Subfolders and files with other names are left out, so they are not put up for
// eviction.
orvdl::ThumbnailIndex& ThumbnailStrip::Index() {
    if (m_index)
        return *m_index;
    m_index.emplace(orvdl::kMaxCachedThumbnails, orvdl::kMaxCachedThumbnailBytes);
    const std::string& folder = CacheFolder();
    WIN32_FIND_DATAA found;
    FindHandle search(folder.empty() ? INVALID_HANDLE_VALUE
                                     : FindFirstFileA((folder + "\\*").c_str(), &found));
    if (!search.IsValid())
        return *m_index;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            orvdl::IsThumbnailFileName(found.cFileName))
            m_index->Put(found.cFileName,
                         (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                         (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                             found.ftLastWriteTime.dwLowDateTime);
    } while (FindNextFileA(search.Get(), &found));
    return *m_index;
}

// Failures here are silent, as the thumbnail is already decoded and is shown anyway; it is merely
// fetched again another time.
void ThumbnailStrip::Keep(const std::string& hex, const std::vector<uint8_t>& bytes) {
    const std::string& folder = CacheFolder();
    if (folder.empty())
        return;
    // Made with the first thumbnail it keeps.
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return;
    orvdl::ThumbnailIndex& index = Index();
    // Written in full under a temporary name in the same folder before it is committed, so that a
    // broken write does not leave a partial file under the hash.
    HeldTemporaryFile temporary;
    const std::string path = folder + "\\" + hex;
    if (!temporary.Create(folder.c_str(), kTemporaryPrefix) ||
        !files::WriteWhole(temporary.Handle(), bytes.data(), bytes.size()) ||
        !temporary.Commit(path.c_str(), true))
        return;
    index.Put(hex, bytes.size(), Now());
    // Each name the index gives up loses its file too, which keeps the two in step. A file that
    // cannot be deleted is counted again when a later index lists the folder.
    for (const std::string& evicted : index.Evict(hex))
        DeleteFileA((folder + "\\" + evicted).c_str());
}
