// The thumbnails in the Name column of the browser's list (Thumbnails.h): an image list that the
// list view draws, filled by a worker thread of its own one thumbnail at a time, only for the rows
// in view. The worker reads each from the disk cache (kThumbnailFolderName in the download folder,
// a file per thumbnail named by its digest, checked against it) or else fetches it through the
// transfer library (FO_GetPicture, on a transfer object of its own) and keeps it there through a
// temporary file, the cache's bounds evicting the least recently used; what it made is posted to
// the browser's window. A file without a thumbnail, or with one that cannot be shown or fetched,
// shows the neutral placeholder.
#pragma once

#include "Thumbnails.h"
#include "TransferLibrary.h"
#include "Win32Owners.h"

#include <windows.h>

#include <commctrl.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>

class ThumbnailStrip {
public:
    explicit ThumbnailStrip(const TransferLibrary& library) : m_library(library) {}
    // Stops the worker, waiting for the thumbnail under way.
    ~ThumbnailStrip();
    ThumbnailStrip(const ThumbnailStrip&) = delete;
    ThumbnailStrip& operator=(const ThumbnailStrip&) = delete;

    // Gives list (a list view of owner's) the image list, its rows then kThumbnailCell high, and
    // starts the worker, which posts readyMessage to owner for each thumbnail it made. False,
    // the list left without pictures, when the image list cannot be made.
    bool Attach(HWND owner, HWND list, UINT readyMessage);

    // The image of row, whose file's "FileThumbnail" is path (empty: none): the thumbnail when it
    // is drawn, kPlaceholderImage for none or one that failed, else kLoadingImage, the thumbnail
    // then wanted for that row.
    int ImageOf(size_t row, const std::string& path);
    // readyMessage came: the thumbnail made is drawn (or its failure noted), the rows in view
    // drawn again and the next thumbnail wanted in view asked for.
    void OnReady();
    // The rows changed: the thumbnails wanted are dropped (those in view are wanted again as the
    // list draws them); with retry the failures are forgotten too, to be asked again.
    void RowsChanged(bool retry);

private:
    struct Job {
        std::string hex;
        std::string path;
    };
    struct Made {
        std::string hex;
        BitmapHandle bitmap; // kThumbnailCell square; null: the placeholder
    };
    struct ImageListTraits {
        using Handle = HIMAGELIST;
        static Handle Invalid() { return nullptr; }
        static bool IsValid(Handle images) { return images != nullptr; }
        static void Close(Handle images) { ImageList_Destroy(images); }
    };

    // Hands the worker the first thumbnail wanted in view, when it is idle.
    void AskNext();
    void Work();
    // Made on the worker: the thumbnail hex at path, from the cache or the exchange.
    BitmapHandle Load(FO_OBJECT object, const Job& job);
    // The cache's folder (made by the first Keep); empty when there can be none (nothing is
    // then kept).
    const std::string& CacheFolder();
    // The cached file of hex drawn, its use noted; null (the file deleted) when it is missing,
    // does not hash to its name or cannot be shown.
    BitmapHandle ReadCached(const std::string& hex);
    // bytes kept as the file of hex, through a temporary file, and the cache brought within its
    // bounds.
    void Keep(const std::string& hex, const std::vector<uint8_t>& bytes);
    // The index of the files the cache holds, read from its folder at the first need.
    orvdl::ThumbnailIndex& Index();

    const TransferLibrary& m_library;
    HWND m_owner = nullptr;
    HWND m_list = nullptr;
    UINT m_readyMessage = 0;
    UniqueHandle<ImageListTraits> m_images;

    // The window's thread's.
    orvdl::ThumbnailSlots m_slots{orvdl::kThumbnailSlots};
    orvdl::ThumbnailRequests m_wanted{orvdl::kThumbnailSlots};
    std::unordered_set<std::string> m_failed; // thumbnails shown as the placeholder
    std::string m_asked;                      // the thumbnail the worker makes; empty: idle

    // Between the two threads, under m_lock.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<Job> m_job;
    std::optional<Made> m_made;
    bool m_stopping = false;

    // The worker's.
    std::optional<std::string> m_folder;
    std::optional<orvdl::ThumbnailIndex> m_index;

    std::thread m_worker; // last: it ends before what it uses goes
};
