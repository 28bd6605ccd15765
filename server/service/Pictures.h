// The pictures of archives: at each upload, and once at start for the archives stored before,
// an archive's picture member (ArchivePicture.h) is decoded with GraphicsMagick and scaled to fit
// 256 x 256 (the preview) and 64 x 64 (the thumbnail), each stored as a JPEG named by its SHA-256
// under <blob dir>/pictures and served at GET /v1/pictures/{digest}, immutable.
//
// GraphicsMagick was chosen because it decodes both formats the archives hold (BMP with its own
// reader, JPEG through libjpeg-turbo), is a small, long-kept C library that is fuzzed without
// pause, and bounds what one image may cost by its resource limits; libvips reads BMP only
// through ImageMagick. Decoding runs on threads of its own under those limits (width, height,
// pixels, memory, no disk), a fixed number at once and a bounded number waiting; a request waits
// for its pictures a bounded time. A picture that cannot be made (no member, a bad or truncated
// image, one past the limits) leaves the archive without pictures and fails nothing.
#pragma once

#include "AnswerCache.h"
#include "BlobStore.h"
#include "BoundedWorkers.h"
#include "ConnectionPool.h"
#include "Request.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace exchange {

struct PictureLimits {
    uint32_t maxMemberBytes = 32u << 20; // a picture member's decoded bytes
    uint32_t maxSide = 8192;             // an image's width and height, in pixels
    uint64_t maxPixels = 40'000'000;     // an image's pixels
    uint64_t maxMemoryMiB = 512;         // what the decoder may hold at once, in all
    uint32_t previewBox = 256;
    uint32_t thumbnailBox = 64;
    unsigned jpegQuality = 85;
    std::chrono::milliseconds uploadWait{10000}; // how long an upload waits for its pictures
};

struct MadePicture {
    std::string hex; // SHA-256 of bytes
    std::vector<uint8_t> bytes;
    std::string mediaType;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct MadePictures {
    std::optional<MadePicture> preview;
    std::optional<MadePicture> thumbnail;
};

// The pictures of an archive's bytes, made on the calling thread under the limits (the process's
// GraphicsMagick limits are set by PictureMaker). Neither when the archive has no picture to show.
MadePictures MakePictures(const uint8_t* data, size_t size, const PictureLimits& limits);

// Runs MakePictures on threads of its own: threads at once, waiting more queued.
class PictureMaker {
public:
    PictureMaker(const PictureLimits& limits, unsigned threads, unsigned waiting);
    PictureMaker(const PictureMaker&) = delete;
    PictureMaker& operator=(const PictureMaker&) = delete;

    // The pictures of the archive file at path; nullopt when every thread is busy and as many wait
    // as may, or when they are not made within wait (they are then made and dropped).
    // keep is held by the job as long as it runs (the file that path names, say).
    std::optional<MadePictures> Make(const std::string& path, std::chrono::milliseconds wait,
                                     std::shared_ptr<const void> keep = nullptr);

    const PictureLimits& Limits() const { return m_limits; }

private:
    const PictureLimits m_limits;
    BoundedWorkers m_workers; // last: the pictures begun finish before the rest goes
};

class Pictures {
public:
    // The pictures' files go to files; the archives they are made from are read from archives.
    // keptBytes: the memory for the pictures most asked for, sent again without the database or
    // the store (a picture never changes: what is kept of it never goes stale).
    Pictures(std::unique_ptr<BlobStore> files, BlobStore& archives, const PictureLimits& limits,
             unsigned threads, uint64_t keptBytes);

    // Makes the folders; false with error set when they cannot be used.
    bool Prepare(std::string& error);

    // The pictures of the archive file at path, made on the decoding threads; nullopt when they
    // could not be made now (every thread busy, or not within the upload's wait).
    std::optional<MadePictures> Make(const std::string& path);

    // Whether pictures were made from the archive (or it was found to have none to show).
    static bool Made(pqxx::transaction_base& tx, const std::string& archiveHex);

    // Stores the pictures' files and records them in tx for the archive (whose row tx holds).
    // False when a file could not be written: nothing is recorded then.
    bool Record(pqxx::transaction_base& tx, const std::string& archiveHex,
                const MadePictures& pictures);

    // Makes and records the pictures of a stored archive unless that was done; a failure is
    // logged and costs nothing else. False when they could not be made now (busy, too slow, a
    // file not written), to be tried again by a later pass.
    bool MakeFor(pqxx::connection& connection, const std::string& archiveHex);

    // The pass over the archives stored without pictures (those stored before pictures were
    // made, and those whose upload found the decoding threads busy): the number it made pictures
    // for. Stops early when stop() turns true.
    long MakeMissing(ConnectionPool& pool, const std::function<bool()>& stop);

    // Where the pictures' files are kept.
    BlobStore& Files() { return *m_files; }
    // The picture is no longer on the exchange (the sweep removed it): it is not sent again.
    void Forget(const std::string& hex) { m_kept.Remove(hex); }

    // GET /v1/pictures/{digest}: a picture's bytes, cacheable for good.
    Response Get(Request& request, ConnectionPool::Lease& lease);
    // The same from memory alone; nullopt when the picture is not kept there.
    std::optional<Response> Kept(const Request& request);

private:
    // Stores a picture's bytes under its digest; false when they could not be written.
    bool Store(const MadePicture& picture);
    // The size bytes of a stored picture; false when its file is missing or shorter.
    bool ReadPicture(const std::string& hex, size_t size, std::string& bytes) const;

    BlobStore& m_archives;
    std::unique_ptr<BlobStore> m_files;
    AnswerCache m_kept;
    PictureMaker m_maker;
};

// The route table's handler of pictures.
class PictureHandlers {
public:
    explicit PictureHandlers(Pictures& pictures) : m_pictures(pictures) {}
    Response Get(Request& request, ConnectionPool::Lease& lease) {
        return m_pictures.Get(request, lease);
    }
    std::optional<Response> Kept(const Request& request) { return m_pictures.Kept(request); }

private:
    Pictures& m_pictures;
};

} // namespace exchange
