/*
 * Finds an archive's picture, decodes it, scales it to two JPEGs, stores these by digest and
 * serves them. MakePictures does the work on a PictureMaker thread, and Pictures::Make and MakeFor
 * wait for it a bounded time. Record then writes the files before the rows, inside the caller's
 * transaction. MakeMissing drives MakeFor over the stored archives in digest order. Get reads the
 * row and then the file and puts the picture in m_kept, from which Kept answers.
 */
#include "Pictures.h"

#include "ArchivePicture.h"
#include "Answers.h"
#include "Encodings.h"
#include "Log.h"
#include "Names.h"
#include "Queries.h"

#include <magick/api.h>
#include <pqxx/pqxx>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace exchange {

namespace {

// How many digests MakeMissing reads with one query; the lease of that query ends before the work
// on them starts.
constexpr long kPassBatch = 100;
// What a picture's file may hold when it is read to be sent (a 256 x 256 JPEG is far less).
constexpr uint64_t kMaxPictureBytes = 4u << 20;

// The process's decoder, started once with the limits of the first maker (there is one).
void StartMagick(const PictureLimits& limits) {
    static std::once_flag started;
    std::call_once(started, [&limits] {
        // The library has to be started before its other functions are used, so the limits follow
        // it.
        InitializeMagick(nullptr);
        SetMagickResourceLimit(WidthResource, limits.maxSide);
        SetMagickResourceLimit(HeightResource, limits.maxSide);
        SetMagickResourceLimit(PixelsResource, static_cast<magick_int64_t>(limits.maxPixels));
        // Mebibytes to bytes: 512 << 20 is 536870912.
        SetMagickResourceLimit(MemoryResource,
                               static_cast<magick_int64_t>(limits.maxMemoryMiB) << 20);
        // With no mapped files and no disk, pixels cannot spill out of memory: an image too big
        // for the memory limit fails to decode instead.
        SetMagickResourceLimit(MapResource, 0);
        SetMagickResourceLimit(DiskResource, 0);
        // Each operation stays on the thread that called it, so the number of workers bounds the
        // threads that decode.
        SetMagickResourceLimit(ThreadsResource, 1);
        SetMagickResourceLimit(ReadResource, limits.maxMemberBytes);
    });
}

// DestroyImage frees one image, not a list, which is why Decode frees the images after the first
// itself.
struct ImageDeleter {
    void operator()(Image* image) const { DestroyImage(image); }
};
struct ImageInfoDeleter {
    void operator()(ImageInfo* info) const { DestroyImageInfo(info); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;
using ImageInfoPtr = std::unique_ptr<ImageInfo, ImageInfoDeleter>;

// Owns an ExceptionInfo.
class Exception {
public:
    Exception() { GetExceptionInfo(&m_info); }
    ~Exception() { DestroyExceptionInfo(&m_info); }
    // A copy would free the same strings a second time.
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;
    ExceptionInfo* Get() { return &m_info; }

private:
    ExceptionInfo m_info;
};

// strncpy writes no terminator when the text fills the field, so the last byte is set by hand.
// Taking the array by reference makes a field of another size a compile error.
void SetText(char (&field)[MaxTextExtent], const char* text) {
    std::strncpy(field, text, MaxTextExtent - 1);
    field[MaxTextExtent - 1] = '\0';
}

// The image decoded by the reader of its format alone (the format is never guessed).
ImagePtr Decode(const ArchivePictureMember& member) {
    ImageInfoPtr info(CloneImageInfo(nullptr));
    if (!info)
        return nullptr;
    const char* format = member.format == PictureFormat::Bmp ? "BMP" : "JPEG";
    SetText(info->magick, format);
    // The prefix in the name picks GraphicsMagick's reader, in agreement with the magick field.
    SetText(info->filename, member.format == PictureFormat::Bmp ? "BMP:picture" : "JPEG:picture");
    Exception exception;
    ImagePtr image(BlobToImage(info.get(), member.bytes.data(), member.bytes.size(),
                               exception.Get()));
    // Any complaint, a warning too (a truncated file decodes with one), leaves the picture out.
    if (!image || exception.Get()->severity != UndefinedException ||
        std::strcmp(image->magick, format) != 0)
        return nullptr;
    // A file of several images shows its first.
    if (image->next != nullptr) {
        DestroyImageList(image->next);
        image->next = nullptr;
    }
    return image;
}

// Makes one size: fits, resizes, converts, strips, encodes and hashes. A step that fails gives
// nullopt. The digest is that of the JPEG's bytes, so archives whose pictures come out equal share
// one file.
std::optional<MadePicture> Scaled(const Image& image, uint32_t box, unsigned quality) {
    PictureSize size = FitWithin({static_cast<uint32_t>(image.columns),
                                  static_cast<uint32_t>(image.rows)},
                                 box);
    if (size.width == 0 || size.height == 0)
        return std::nullopt;
    Exception exception;
    ImagePtr scaled(ResizeImage(&image, size.width, size.height, LanczosFilter, 1.0,
                                exception.Get()));
    if (!scaled)
        return std::nullopt;
    // A source JPEG may hold CMYK, for one; the made picture is encoded from RGB.
    if (scaled->colorspace != RGBColorspace)
        TransformColorspace(scaled.get(), RGBColorspace);
    // Drops the embedded profiles and text of the source, EXIF for one, which would otherwise be
    // written into the JPEG.
    StripImage(scaled.get());
    ImageInfoPtr info(CloneImageInfo(nullptr));
    if (!info)
        return std::nullopt;
    SetText(info->magick, "JPEG");
    // The scaled copy of a BMP still carries BMP as its format and would be encoded as one.
    SetText(scaled->magick, "JPEG");
    info->quality = quality;
    size_t length = 0;
    // The library allocated the blob, so its own MagickFree has to free it.
    std::unique_ptr<void, void (*)(void*)> blob(
        ImageToBlob(info.get(), scaled.get(), &length, exception.Get()), MagickFree);
    if (!blob || length == 0)
        return std::nullopt;
    MadePicture made;
    const auto* bytes = static_cast<const uint8_t*>(blob.get());
    made.bytes.assign(bytes, bytes + length);
    made.hex = Sha256Hex(made.bytes.data(), made.bytes.size());
    made.mediaType = "image/jpeg";
    made.width = size.width;
    made.height = size.height;
    return made;
}

} // namespace

MadePictures MakePictures(const uint8_t* data, size_t size, const PictureLimits& limits) {
    MadePictures made;
    std::optional<ArchivePictureMember> member =
        FindArchivePicture(data, size, limits.maxMemberBytes);
    if (!member)
        return made;
    ImagePtr image = Decode(*member);
    // The sides are tested here too, since a caller without a PictureMaker has not set the
    // library's limits.
    if (!image || image->columns == 0 || image->rows == 0 || image->columns > limits.maxSide ||
        image->rows > limits.maxSide)
        return made;
    made.preview = Scaled(*image, limits.previewBox, limits.jpegQuality);
    // Scaled from the full image and not from the preview, so it does not take on the losses of a
    // first JPEG encoding.
    made.thumbnail = Scaled(*image, limits.thumbnailBox, limits.jpegQuality);
    // Both or neither: Record relies on this when it tests the preview alone.
    if (!made.preview || !made.thumbnail)
        return MadePictures();
    return made;
}

PictureMaker::PictureMaker(const PictureLimits& limits, unsigned threads, unsigned waiting)
    : m_limits(limits), m_workers(threads, waiting) {
    // The workers exist already, but no job can reach them before the constructor returns, so the
    // library is started before the first decoding.
    StartMagick(m_limits);
}

std::optional<MadePictures> PictureMaker::Make(const std::string& path,
                                               std::chrono::milliseconds wait,
                                               std::shared_ptr<const void> keep) {
    // The job may outlive a caller that stopped waiting: it owns the pictures it makes.
    auto made = std::make_shared<MadePictures>();
    // path and keep are copied into the job for the same reason: a late job may not refer to the
    // caller's variables.
    auto outcome = m_workers.Run(
        [this, made, path, keep] {
            try {
                MappedFile archive(path);
                if (archive.Ok())
                    *made = MakePictures(archive.Data(), archive.Size(), m_limits);
            } catch (const std::bad_alloc&) {
                *made = MadePictures();
            }
        },
        wait);
    // Nullopt means not made now, to be tried again. Empty pictures are an outcome of their own:
    // Record writes a row for them, and the archive is not taken up again.
    if (outcome != BoundedWorkers::Outcome::Done)
        return std::nullopt;
    return std::move(*made);
}

// The thread count is also the length of the queue: with 2 threads, 2 archives are decoded, 2 wait
// and a fifth is refused.
Pictures::Pictures(std::unique_ptr<BlobStore> files, BlobStore& archives,
                   const PictureLimits& limits, unsigned threads, uint64_t keptBytes)
    : m_archives(archives), m_files(std::move(files)),
      m_kept(std::chrono::milliseconds(0), static_cast<size_t>(keptBytes)),
      m_maker(limits, threads, threads) {}

bool Pictures::Prepare(std::string& error) {
    return m_files->Prepare(error);
}

bool Pictures::ReadPicture(const std::string& hex, size_t size, std::string& bytes) const {
    UniqueFd fd = m_files->Open(hex);
    if (fd.Get() < 0)
        return false;
    bytes.resize(size);
    size_t got = 0;
    while (got < size) {
        // From the start, wherever the store left the descriptor's offset.
        ssize_t n = pread(fd.Get(), bytes.data() + got, size - got, static_cast<off_t>(got));
        // A read of 0 bytes is the end of a file shorter than its row says. On false, bytes may be
        // partly filled and is not to be used.
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Writes to a temporary file, and only one written whole reaches Commit, which files it under its
// digest. O_EXCL makes the open fail if the path already exists.
bool Pictures::Store(const MadePicture& picture) {
    TempFile temp = m_files->NewTemp();
    UniqueFd fd(open(temp.Path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.Get() < 0)
        return false;
    size_t written = 0;
    while (written < picture.bytes.size()) {
        ssize_t n = write(fd.Get(), picture.bytes.data() + written, picture.bytes.size() - written);
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    // Closes the descriptor before Commit takes the file by its path.
    fd = UniqueFd();
    return m_files->Commit(temp, picture.hex);
}

std::optional<MadePictures> Pictures::Make(const std::string& path) {
    return m_maker.Make(path, m_maker.Limits().uploadWait);
}

bool Pictures::Made(pqxx::transaction_base& tx, const std::string& archiveHex) {
    return queries::ArchivePicturesMade(tx, archiveHex);
}

bool Pictures::Record(pqxx::transaction_base& tx, const std::string& archiveHex,
                      const MadePictures& pictures) {
    // A sweep removing the file of an equal picture that no archive named waits for the commit.
    std::vector<std::string> digests;
    for (const auto* picture : {&pictures.preview, &pictures.thumbnail})
        if (*picture)
            digests.push_back((*picture)->hex);
    // Pictures that are both empty need no lock, yet they still get a row below, with both digests
    // null, which marks the archive as done.
    if (!digests.empty())
        queries::LockPictureFilesShared(tx, digests);
    // Nullopt both for a picture that was not made and for one that could not be written; the test
    // below tells the two apart.
    auto row = [this](const std::optional<MadePicture>& picture) -> std::optional<queries::PictureRow> {
        if (!picture || !Store(*picture))
            return std::nullopt;
        return queries::PictureRow{picture->hex, picture->mediaType,
                                   static_cast<int64_t>(picture->bytes.size()),
                                   static_cast<int>(picture->width),
                                   static_cast<int>(picture->height)};
    };
    std::optional<queries::PictureRow> preview = row(pictures.preview);
    std::optional<queries::PictureRow> thumbnail = row(pictures.thumbnail);
    if (pictures.preview && (!preview || !thumbnail)) {
        Log("error: the pictures of sha256:" + archiveHex + " could not be stored");
        return false;
    }
    queries::InsertArchivePictures(tx, archiveHex, preview, thumbnail);
    return true;
}

bool Pictures::MakeFor(pqxx::connection& connection, const std::string& archiveHex) {
    // The stored archive as the store gives it (a file of the folder, or one fetched from an
    // object store), read through its descriptor, which the job holds while it runs.
    auto archive = std::make_shared<UniqueFd>(m_archives.Open(archiveHex));
    if (archive->Get() < 0)
        return false;
    // The path through /proc/self/fd reaches the open file itself, so it works even when its name
    // is gone. The descriptor goes along as keep: closed early, its number could come to stand for
    // another file while a late job still reads.
    std::optional<MadePictures> made =
        m_maker.Make("/proc/self/fd/" + std::to_string(archive->Get()),
                     m_maker.Limits().uploadWait, archive);
    if (!made)
        return false;
    try {
        pqxx::work tx(connection);
        // Leaving without a commit rolls the transaction back and lets go of the locks Record
        // took.
        if (!Record(tx, archiveHex, *made))
            return false;
        tx.commit();
        return true;
    } catch (const pqxx::broken_connection&) {
        // A lost connection is of no more use to the caller, so it is not treated as one archive's
        // failure; in MakeMissing it ends the pass. This handler has to stand before the general
        // one.
        throw;
    } catch (const std::exception& e) {
        Log(std::string("error: the pictures of sha256:") + archiveHex +
            " could not be recorded: " + e.what());
        return false;
    }
}

long Pictures::MakeMissing(ConnectionPool& pool, const std::function<bool()>& stop) {
    long made = 0;
    std::string after;
    try {
        while (!stop()) {
            std::vector<std::string> batch;
            {
                ConnectionPool::Lease lease = pool.Acquire();
                pqxx::nontransaction tx(lease.Connection());
                batch = queries::ArchivesWithoutPictures(tx, after, kPassBatch);
            }
            if (batch.empty())
                break;
            for (const std::string& hex : batch) {
                if (stop())
                    break;
                ConnectionPool::Lease lease = pool.Acquire();
                // An archive found to have no picture to show counts as well, for MakeFor returns
                // true once that is recorded.
                if (MakeFor(lease.Connection(), hex))
                    ++made;
            }
            // The next batch starts past the last digest, whether its archives succeeded or not.
            // One that failed is therefore not met again in this pass, and the loop comes to an
            // end.
            after = batch.back();
        }
    } catch (const std::exception& e) {
        Log(std::string("error: the pass making the pictures of stored archives stopped: ") +
            e.what());
    }
    return made;
}

namespace {

// Builds the answer for both Get and Kept, so the two send the same headers. The digest fixes the
// bytes, so it serves as the ETag, and caches may keep the picture for 31536000 seconds, which is
// 365 days.
Response PictureAnswer(const std::string& hex, const std::string& mediaType, std::string bytes) {
    Response answer;
    answer.contentType = mediaType;
    answer.body = std::move(bytes);
    answer.headers.emplace_back("ETag", QuotedEtag(DigestName(hex)));
    answer.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    return answer;
}

} // namespace

// A name that is no digest gives nullopt too, and Get then answers it with 400.
std::optional<Response> Pictures::Kept(const Request& request) {
    std::optional<std::string> hex = ParseDigest(request.route.name);
    if (!hex)
        return std::nullopt;
    std::shared_ptr<const KeptAnswer> kept = m_kept.Find(*hex, AnswerCache::Clock::now());
    if (!kept)
        return std::nullopt;
    return PictureAnswer(*hex, kept->mediaType, kept->body);
}

Response Pictures::Get(Request& request, ConnectionPool::Lease& lease) {
    std::optional<std::string> hex = ParseDigest(request.route.name);
    if (!hex)
        return Error(400, "A picture is named as sha256:<64 hex digits>.");
    // Read before the database and handed to Keep at the end, so it stands for the cache as it was
    // before the row was read.
    const uint64_t generation = m_kept.Generation();
    std::optional<queries::PictureRow> picture;
    {
        pqxx::nontransaction tx(lease.Connection());
        picture = queries::Picture(tx, *hex);
    }
    if (!picture)
        return Error(404, "No picture on the exchange has this digest.");
    // A picture is small: its bytes go in the answer's body, in one write with the header.
    std::string bytes;
    // The size is tested before ReadPicture allocates that much: at most 4 MiB. The negative test
    // comes first because the cast would turn -1 into a huge number.
    if (picture->size < 0 || static_cast<uint64_t>(picture->size) > kMaxPictureBytes ||
        !ReadPicture(*hex, static_cast<size_t>(picture->size), bytes)) {
        Log("error: the picture file of sha256:" + *hex + " is missing or not whole");
        return Error(500, "The picture's bytes are missing on the exchange.");
    }
    // The cache gets a copy; the next line moves bytes away, so the two cannot change places.
    m_kept.Keep(*hex, {picture->mediaType, bytes}, generation, AnswerCache::Clock::now());
    return PictureAnswer(*hex, picture->mediaType, std::move(bytes));
}

} // namespace exchange
