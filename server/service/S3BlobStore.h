// The blobs in an S3-compatible object store that every machine of the exchange shares: the
// digest's object is <prefix>/<first 2 hex digits>/<64 hex digits> in the bucket. An upload is
// received into a temporary file of this machine's folder, checked, and sent to the store part by
// part in a multipart upload (each part's SHA-256 signed, so the store checks what it gets); the
// object exists only once the store has confirmed the whole, so the digest never names less.
// Downloads come through the service (the object fetched into an unnamed file of the folder and
// sent from there, ranges as for the folder) or, when the settings say so, from a presigned URL
// the client is redirected to.
#pragma once

#include "BlobStore.h"
#include "S3Client.h"

#include <optional>

namespace exchange {

// The object store of settings that ParseConfig took; nullopt with error set when they spoil it.
std::optional<S3Settings> S3SettingsOf(const Config& config, std::string& error);

class S3BlobStore : public BlobStore {
public:
    // The uploads in flight, and the objects being sent, are kept in config.blobDir.
    S3BlobStore(S3Settings settings, const Config& config);

    // Also asks the bucket: false with the store's answer when it is missing or refuses the keys.
    bool Prepare(std::string& error) override;
    TempFile NewTemp() override { return m_spool.NewTemp(); }
    bool Commit(TempFile& temp, const std::string& hex) override;
    UniqueFd Open(const std::string& hex) const override;
    // A part is asked of the store alone (a ranged GET), into a file of its own.
    UniqueFd OpenPart(const std::string& hex, uint64_t first, uint64_t length, uint64_t size,
                      uint64_t& offset) const override;
    void Remove(const std::string& hex) const override;
    std::optional<bool> Has(const std::string& hex) const override;
    std::vector<std::string> WrittenBefore(std::time_t before, size_t limit) const override;
    std::string DownloadUrl(const std::string& hex) const override;
    // Aborts the multipart uploads under the prefix begun before the time (up to 1000 a call).
    size_t EndUploadsBegunBefore(std::time_t before) const override;

    std::string KeyOf(const std::string& hex) const;

    // The part size of a multipart upload (the store takes 5 MiB at least, but for the last).
    static constexpr uint64_t kPartBytes = 8ull << 20;

private:
    // The object's bytes (a range of them when range is not empty) in a new unnamed file.
    UniqueFd Fetch(const std::string& hex, const std::string& range, unsigned expected,
                   uint64_t length) const;
    bool Upload(int fd, uint64_t size, const std::string& key) const;

    S3Client m_client;
    FolderBlobStore m_spool;
    uint64_t m_maxBytes;
    bool m_redirect;
    unsigned m_presignSeconds;
};

} // namespace exchange
