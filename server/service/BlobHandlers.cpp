#include "BlobHandlers.h"

#include "AccountHandlers.h"
#include "Answers.h"
#include "Http.h"
#include "Log.h"
#include "Names.h"
#include "Queries.h"
#include "Records.h"
#include "Encodings.h"
#include "UploadCheck.h"

#include <pqxx/pqxx>

#include <algorithm>

namespace exchange {

namespace {

// The checks that may be in hand at once, running or waiting: half the workers, at least one.
unsigned ChecksInHand(const Config& config) {
    return std::max(1u, config.workers / 2);
}

unsigned CheckThreads(const Config& config) {
    return std::min(config.checkThreads == 0 ? 2u : config.checkThreads, ChecksInHand(config));
}

} // namespace

BlobHandlers::BlobHandlers(const Config& config, BlobStore& blobs, DownloadCounter& downloads,
                           Pictures& pictures)
    : m_config(config), m_blobs(blobs), m_downloads(downloads), m_pictures(pictures),
      m_checks(UploadLimits{UploadLimits().maxDecodedBytes, config.maxDecodedRatio},
               CheckThreads(config), ChecksInHand(config) - CheckThreads(config)) {}

Response BlobHandlers::Upload(Request& request, ConnectionPool::Lease& lease) {
    pqxx::connection& connection = lease.Connection();
    std::optional<queries::AccountRow> account = SignedIn(request, connection);
    if (!account)
        return NeedsSignIn();
    MappedFile bytes(request.bodyFile.Path());
    if (!bytes.Ok())
        return Error(500, "The upload could not be read back.");
    if (bytes.Size() > m_config.maxArchiveBytes)
        return Error(413, "The archive is larger than the exchange takes.");
    std::string hex = Sha256Hex(bytes.Data(), bytes.Size());
    std::optional<UploadVerdict> verdict = m_checks.Check(hex, bytes.Data(), bytes.Size());
    if (!verdict) {
        Response busy = Error(503, "The exchange is busy checking archives; try again in a moment.");
        busy.headers.emplace_back("Retry-After", "2");
        return busy;
    }
    if (!verdict->good)
        return Refused(verdict->status, verdict->reason, account->name);
    int64_t size = static_cast<int64_t>(bytes.Size());
    // The pictures are made before the transaction, which then records them with the archive;
    // those that cannot be made now are left to the pictures' pass.
    std::optional<MadePictures> pictures;
    {
        pqxx::nontransaction read(connection);
        if (!Pictures::Made(read, hex))
            pictures = m_pictures.Make(request.bodyFile.Path());
    }
    pqxx::work tx(connection);
    queries::UpsertBlob(tx, hex, size);
    if (pictures)
        m_pictures.Record(tx, hex, *pictures);
    queries::RecordUpload(tx, account->id, hex);
    // The quota before the file takes its digest's name: an upload refused leaves no archive.
    if (!queries::ChargeQuota(tx, account->id, hex, size, m_config.quotaBytes))
        return Refused(507, "This account's quota is used up.", account->name);
    queries::LockBlobFileShared(tx, hex);
    if (!m_blobs.Commit(request.bodyFile, hex))
        return Error(500, "The archive could not be stored.");
    tx.commit();
    Response answer = Answer(201, {{"digest", DigestName(hex)}, {"size", size}});
    answer.account = account->name;
    return answer;
}

Response BlobHandlers::Get(Request& request, ConnectionPool::Lease& lease) {
    std::optional<std::string> hex = ParseDigest(request.route.name);
    if (!hex)
        return Error(400, "An archive is named as sha256:<64 hex digits>.");
    std::optional<queries::AccountRow> viewer = SignedIn(request, lease.Connection());
    pqxx::nontransaction tx(lease.Connection());
    std::optional<queries::BlobAccessRow> blob =
        queries::BlobAccess(tx, *hex, viewer ? viewer->id : 0);
    if (!blob)
        return Error(404, "No archive on the exchange has this digest.");
    // An archive that only hidden files name reaches their owners and the moderators alone, and
    // no shared cache keeps it for anyone else.
    bool withheld = blob->onlyHidden;
    if (withheld && !(viewer && (MayModerate(viewer->role) || blob->viewerOwnsOne)))
        return Error(451, "The exchange's moderators have withheld this archive.");
    // The bytes never change: a cache that asks again (nginx after --proxy-cache-seconds) is told
    // they stand without being sent them.
    const std::string tag = QuotedEtag(DigestName(*hex));
    if (!withheld && ListsEtag(request.ifNoneMatch, tag)) {
        Response unchanged;
        unchanged.status = 304;
        unchanged.contentType.clear();
        unchanged.headers.emplace_back("ETag", tag);
        unchanged.headers.emplace_back("X-Accel-Expires", std::to_string(m_config.proxyCacheSeconds));
        return unchanged;
    }
    Response answer = Send(request, *hex, static_cast<uint64_t>(blob->size), 0);
    if (answer.status == 200 || answer.status == 206) {
        answer.headers.emplace_back("Cache-Control", withheld
                                                         ? "private, no-store"
                                                         : "public, max-age=31536000, immutable");
        // The proxy in front keeps an archive for a minute only, then asks again, so that one
        // the sweep removed or the moderators withheld is not served from its cache for long.
        if (!withheld)
            answer.headers.emplace_back("X-Accel-Expires", std::to_string(m_config.proxyCacheSeconds));
    }
    return answer;
}

Response BlobHandlers::Send(const Request& request, const std::string& hex, uint64_t size,
                            int64_t fileId) {
    if (std::string url = m_blobs.DownloadUrl(hex); !url.empty()) {
        // The store sends the bytes (ranges too); the redirect itself holds for a while only.
        Response moved;
        moved.status = 302;
        moved.contentType.clear();
        moved.headers.emplace_back("Location", url);
        moved.headers.emplace_back("Cache-Control", "no-store");
        moved.headers.emplace_back("ETag", QuotedEtag(DigestName(hex)));
        if (fileId != 0 && request.range.empty())
            CountWhenSent(moved, request, fileId);
        return moved;
    }
    ByteRange range = ParseRange(request.range, size);
    Response answer;
    answer.headers.emplace_back("ETag", QuotedEtag(DigestName(hex)));
    answer.headers.emplace_back("Accept-Ranges", "bytes");
    if (range.kind == ByteRange::Unsatisfiable) {
        answer = Error(416, "The range lies outside the archive.");
        answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return answer;
    }
    uint64_t offset = 0;
    UniqueFd fd = m_blobs.OpenPart(hex, range.first, range.length, size, offset);
    if (fd.Get() < 0) {
        Log("error: the archive file of sha256:" + hex + " is missing");
        return Error(500, "The archive's bytes are missing on the exchange.");
    }
    answer.contentType = "application/octet-stream";
    answer.file = std::move(fd);
    answer.fileOffset = offset;
    answer.fileLength = range.length;
    if (range.kind == ByteRange::Part) {
        answer.status = 206;
        answer.headers.emplace_back("Content-Range",
                                    "bytes " + std::to_string(range.first) + "-" +
                                        std::to_string(range.first + range.length - 1) + "/" +
                                        std::to_string(size));
    } else if (fileId != 0) {
        CountWhenSent(answer, request, fileId);
    }
    return answer;
}

void BlobHandlers::CountWhenSent(Response& answer, const Request& request, int64_t fileId) {
    answer.whenSent = [&downloads = m_downloads, fileId, client = LimiterKey(request.clientAddress)] {
        downloads.Count(fileId, client);
    };
}

} // namespace exchange
