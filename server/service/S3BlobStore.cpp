/*
 * Keeps blobs as objects in an S3 bucket, with a local folder as the way in and out. An upload
 * lies in a temporary file there until Commit, which asks the store for the digest and sends the
 * bytes in parts only when it does not report having them. Reads go the other way through Fetch,
 * which fills an unnamed local file and hands over its descriptor. KeyOf maps digests to keys for
 * these calls, and WrittenBefore undoes that mapping when it lists the bucket. Prepare comes
 * first, since it readies the folder as well as testing the bucket.
 */
#include "S3BlobStore.h"

#include "Log.h"
#include "Names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exchange {

namespace {

// Bounds one call to 100 requests, thus 100,000 keys looked at, even when few of them are old
// enough to count towards the limit.
constexpr size_t kMaxListPages = 100; // of 1000 keys each, in one call of WrittenBefore

// Reads exactly size bytes or fails: a file that ends early gives n == 0 and so false. pread
// leaves the descriptor's own position alone, and a call broken by a signal is made again. A size
// of 0 succeeds with out empty.
bool ReadAll(int fd, uint64_t offset, std::string& out, size_t size) {
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Part numbers start at 1 and follow the order of etags, so etags[0] must come from the part that
// Upload sent as number 1.
std::string CompleteBody(const std::vector<std::string>& etags) {
    std::string xml = "<CompleteMultipartUpload>";
    for (size_t i = 0; i < etags.size(); ++i)
        xml += "<Part><PartNumber>" + std::to_string(i + 1) + "</PartNumber><ETag>" + etags[i] +
               "</ETag></Part>";
    return xml + "</CompleteMultipartUpload>";
}

} // namespace

std::optional<S3Settings> S3SettingsOf(const Config& config, std::string& error) {
    S3Settings settings;
    std::optional<S3Location> location = ParseS3Location(config.blobStore, error);
    if (!location)
        return std::nullopt;
    std::optional<S3Endpoint> endpoint = ParseS3Endpoint(config.s3Endpoint, error);
    if (!endpoint)
        return std::nullopt;
    settings.location = std::move(*location);
    settings.endpoint = std::move(*endpoint);
    settings.credentials = {config.s3AccessKey, config.s3SecretKey, config.s3Region, "s3"};
    settings.pathStyle = config.s3PathStyle;
    settings.timeoutSeconds = config.s3TimeoutSeconds;
    return settings;
}

S3BlobStore::S3BlobStore(S3Settings settings, const Config& config)
    : m_client(std::move(settings)), m_spool(config.blobDir), m_maxBytes(config.maxArchiveBytes),
      m_redirect(config.redirectDownloads), m_presignSeconds(config.presignSeconds) {}

// With the prefix "a", a digest beginning 3f9c becomes a/3f/3f9c...; without a prefix it becomes
// 3f/3f9c..., with no leading slash. WrittenBefore takes keys apart by the same layout, so the two
// must change together.
std::string S3BlobStore::KeyOf(const std::string& hex) const {
    const std::string& prefix = m_client.Settings().location.prefix;
    return (prefix.empty() ? "" : prefix + "/") + hex.substr(0, 2) + "/" + hex;
}

bool S3BlobStore::Prepare(std::string& error) {
    if (!m_spool.Prepare(error))
        return false;
    // An empty key addresses the bucket itself, so this tests its existence and the keys without
    // needing an object.
    S3Reply reply = m_client.Send("HEAD", "");
    if (reply.status == 200)
        return true;
    const S3Settings& s = m_client.Settings();
    error = "the object store's bucket " + s.location.bucket + " at " + s.endpoint.host + ":" +
            std::to_string(s.endpoint.port) + " cannot be used: " +
            (reply.status == 404   ? "it does not exist"
             : reply.status == 403 ? "the keys are refused"
                                   : Describe(reply));
    return false;
}

// Starts a multipart upload, sends the parts in order and completes it with their etags. Any
// failure after the start leads to the abort at the end, so every exit from the loop must set
// failure and leave ok false.
bool S3BlobStore::Upload(int fd, uint64_t size, const std::string& key) const {
    S3Reply started = m_client.Send("POST", key, {{"uploads", ""}});
    std::optional<std::string> uploadId =
        started.status == 200 ? XmlElement(started.body, "UploadId") : std::nullopt;
    if (!uploadId || uploadId->empty()) {
        Log("error: the object store did not start an upload of " + key + ": " + Describe(started));
        return false;
    }
    std::vector<std::string> etags;
    std::string part;
    bool ok = true;
    std::string failure;
    // A file of 20 MiB goes as parts of 8, 8 and 4 MiB. The test for empty etags lets an empty
    // file through once, as a single part of no bytes, because a completion has to name at least
    // one part.
    for (uint64_t offset = 0; ok && (offset < size || etags.empty()); offset += kPartBytes) {
        size_t length = static_cast<size_t>(std::min(kPartBytes, size - offset));
        if (!ReadAll(fd, offset, part, length)) {
            ok = false;
            failure = "the upload's file could not be read";
            break;
        }
        S3Reply sent = m_client.Send(
            "PUT", key, {{"partNumber", std::to_string(etags.size() + 1)}, {"uploadId", *uploadId}},
            part);
        if (sent.status != 200 || sent.etag.empty()) {
            ok = false;
            failure = "part " + std::to_string(etags.size() + 1) + ": " + Describe(sent);
            break;
        }
        etags.push_back(sent.etag);
    }
    if (ok) {
        // The store may answer 200 and still report an error in the body.
        S3Reply done = m_client.Send("POST", key, {{"uploadId", *uploadId}}, CompleteBody(etags));
        if (done.status == 200 && !XmlElement(done.body, "Error") &&
            XmlElement(done.body, "ETag"))
            return true;
        failure = "completion: " + Describe(done);
    }
    Log("error: the upload of " + key + " to the object store failed, " + failure);
    // Parts already sent would otherwise stay in the bucket. The reply is not looked at; an upload
    // that this leaves behind can still be ended by EndUploadsBegunBefore.
    m_client.Send("DELETE", key, {{"uploadId", *uploadId}});
    return false;
}

bool S3BlobStore::Commit(TempFile& temp, const std::string& hex) {
    UniqueFd fd(open(temp.Path().c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st = {};
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0) {
        temp.Forget();
        // Without a readable file, success depends on the store already holding the digest. No
        // clear answer (nullopt) compares unequal to true and so counts as failure.
        return Has(hex) == true;
    }
    // Here an unclear answer from Has leads to an upload, which at worst sends the same bytes
    // again. When the upload fails, temp is left as it was.
    const std::string key = KeyOf(hex);
    // The same bytes stored before: the digest names them already.
    if (Has(hex) != true && !Upload(fd.Get(), static_cast<uint64_t>(st.st_size), key))
        return false;
    temp = TempFile(); // removes the file
    return true;
}

// The status must be exactly the expected one: 206 for a range, so a store that ignored the range
// and sent the whole object with 200 is refused. A length of 0 means that the length is not
// checked. The file has no name, so its space is freed when the descriptor closes.
UniqueFd S3BlobStore::Fetch(const std::string& hex, const std::string& range, unsigned expected,
                            uint64_t length) const {
    UniqueFd fd(open((m_spool.Dir() + "/tmp").c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        Log("error: no unnamed file can be made in " + m_spool.Dir() + "/tmp for a download");
        return {};
    }
    S3Client::Query headers;
    if (!range.empty())
        headers.emplace_back("range", range);
    S3Reply reply = m_client.Send("GET", KeyOf(hex), {}, {}, fd.Get(), m_maxBytes, headers);
    if (reply.status != expected || (length != 0 && reply.length != length)) {
        if (reply.status != 404)
            Log("error: the object store did not send sha256:" + hex + ": " + Describe(reply));
        return {};
    }
    return fd;
}

UniqueFd S3BlobStore::Open(const std::string& hex) const {
    return Fetch(hex, "", 200, 0);
}

// HTTP ranges include their last byte: first 100 and length 50 ask for bytes=100-149. The length
// must be at least 1.
UniqueFd S3BlobStore::OpenPart(const std::string& hex, uint64_t first, uint64_t length,
                               uint64_t size, uint64_t& offset) const {
    if (first == 0 && length == size)
        return BlobStore::OpenPart(hex, first, length, size, offset);
    UniqueFd fd = Fetch(hex,
                        "bytes=" + std::to_string(first) + "-" + std::to_string(first + length - 1),
                        206, length);
    // The file holds the part alone, so sending starts at 0, not at first.
    if (fd.Get() >= 0)
        offset = 0;
    return fd;
}

// An object already gone (404) counts as removed, so removing twice does no harm.
void S3BlobStore::Remove(const std::string& hex) const {
    S3Reply reply = m_client.Send("DELETE", KeyOf(hex));
    if (reply.status != 204 && reply.status != 200 && reply.status != 404)
        Log("warning: the object store kept sha256:" + hex + " (the sweep tries again): " +
            Describe(reply));
}

// Three answers: there, not there, and unknown (nullopt). Compare the result with true or false;
// tested as a plain condition, an optional holding false would pass.
std::optional<bool> S3BlobStore::Has(const std::string& hex) const {
    S3Reply reply = m_client.Send("HEAD", KeyOf(hex));
    if (reply.status == 200)
        return true;
    if (reply.status == 404)
        return false;
    return std::nullopt;
}

std::vector<std::string> S3BlobStore::WrittenBefore(std::time_t before, size_t limit) const {
    std::vector<std::string> old;
    const std::string& prefix = m_client.Settings().location.prefix;
    const std::string listed = prefix.empty() ? "" : prefix + "/";
    std::string token;
    for (size_t page = 0; page < kMaxListPages && old.size() < limit; ++page) {
        S3Client::Query query = {{"list-type", "2"}, {"prefix", listed}, {"max-keys", "1000"}};
        if (!token.empty())
            query.emplace_back("continuation-token", token);
        S3Reply reply = m_client.Send("GET", "", query);
        if (reply.status != 200) {
            Log("warning: the object store's objects could not be listed: " + Describe(reply));
            // What earlier pages gave is still returned, so a short or empty list does not prove
            // that nothing else is old.
            break;
        }
        std::vector<std::string> keys = XmlElements(reply.body, "Contents", "Key");
        std::vector<std::string> times = XmlElements(reply.body, "Contents", "LastModified");
        for (size_t i = 0; i < keys.size() && i < times.size() && old.size() < limit; ++i) {
            std::string_view key = keys[i];
            if (key.substr(0, listed.size()) != listed)
                continue;
            key.remove_prefix(listed.size());
            // <2 hex digits>/<64 hex digits>, the first two the same
            if (key.size() != 67 || key[2] != '/' || key.substr(0, 2) != key.substr(3, 2))
                continue;
            // The 67 characters are 2 digits, a slash and 64 digits, so the digest starts at 3.
            // ParseDigest and the time must both hold, which keeps other objects under the prefix
            // out of the list.
            std::string hex(key.substr(3));
            std::optional<std::time_t> written = ParseIsoTime(times[i]);
            if (ParseDigest("sha256:" + hex) && written && *written < before)
                old.push_back(hex);
        }
        std::optional<std::string> next = XmlElement(reply.body, "NextContinuationToken");
        // An empty token must end the loop: the next query would leave it out and list the first
        // page again.
        if (XmlElement(reply.body, "IsTruncated") != "true" || !next || next->empty())
            break;
        token = *next;
    }
    return old;
}

// The store is shared by machines, so before must lie further back than any upload still running
// may have begun, or that upload is aborted. Entries whose time cannot be read are left alone.
size_t S3BlobStore::EndUploadsBegunBefore(std::time_t before) const {
    const std::string& prefix = m_client.Settings().location.prefix;
    S3Reply reply = m_client.Send("GET", "", {{"uploads", ""}, {"prefix", prefix.empty() ? "" : prefix + "/"}});
    if (reply.status != 200) {
        Log("warning: the object store's unfinished uploads could not be listed: " +
            Describe(reply));
        return 0;
    }
    std::vector<std::string> keys = XmlElements(reply.body, "Upload", "Key");
    std::vector<std::string> ids = XmlElements(reply.body, "Upload", "UploadId");
    std::vector<std::string> begun = XmlElements(reply.body, "Upload", "Initiated");
    size_t ended = 0;
    for (size_t i = 0; i < keys.size() && i < ids.size() && i < begun.size(); ++i) {
        std::optional<std::time_t> when = ParseIsoTime(begun[i]);
        if (!when || *when >= before || ids[i].empty())
            continue;
        S3Reply aborted = m_client.Send("DELETE", keys[i], {{"uploadId", ids[i]}});
        // 404 means the upload was completed or aborted since the listing, so it counts as ended.
        if (aborted.status == 204 || aborted.status == 200 || aborted.status == 404)
            ++ended;
    }
    return ended;
}

// An empty text means no redirect: the service sends the bytes itself.
std::string S3BlobStore::DownloadUrl(const std::string& hex) const {
    return m_redirect ? m_client.PresignedGet(KeyOf(hex), m_presignSeconds) : std::string();
}

} // namespace exchange
