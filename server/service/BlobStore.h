// Where the archives' bytes are kept, one blob per digest, behind one interface: a folder of this
// machine (the default, FolderBlobStore) or an S3-compatible object store that several machines
// share (S3BlobStore). An upload is first received into a temporary file of this machine and only
// takes its digest's name once the store holds all of it, so a digest only ever names a whole
// archive. Every instance of the exchange uses one store.
#pragma once

#include "Config.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace exchange {

// Owns one file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int Get() const { return m_fd; }
    int Release();

private:
    int m_fd = -1;
};

// Owns a temporary file: it is removed when the owner ends unless it was renamed into place.
class TempFile {
public:
    TempFile() = default;
    explicit TempFile(std::string path) : m_path(std::move(path)) {}
    TempFile(TempFile&& other) noexcept : m_path(std::move(other.m_path)) { other.m_path.clear(); }
    TempFile& operator=(TempFile&& other) noexcept; // removes the file held before
    TempFile(const TempFile&) = delete;
    ~TempFile();
    const std::string& Path() const { return m_path; }
    void Forget() { m_path.clear(); }

private:
    std::string m_path;
};

class BlobStore {
public:
    virtual ~BlobStore() = default;

    // Makes what the store needs and removes the temporary files of this machine's dead
    // processes. False with error set when the store cannot be used.
    virtual bool Prepare(std::string& error) = 0;

    // A new temporary file's name for an upload's body (the file is not made).
    virtual TempFile NewTemp() = 0;

    // Stores the temporary file under the digest; the temporary file is then gone. True also
    // when the temporary file is gone and the digest's blob is there (done before).
    virtual bool Commit(TempFile& temp, const std::string& hex) = 0;

    // The digest's bytes, as a file open for reading from its start; an invalid fd when they are
    // not there or cannot be had.
    virtual UniqueFd Open(const std::string& hex) const = 0;

    // The length bytes from first of the digest's blob (of size bytes): a file open for reading,
    // and where in it they start (offset; unchanged when the fd is invalid). The whole blob, by
    // Open, unless the store can send a part alone.
    virtual UniqueFd OpenPart(const std::string& hex, uint64_t first, uint64_t length,
                              uint64_t size, uint64_t& offset) const {
        (void)length;
        (void)size;
        UniqueFd fd = Open(hex);
        if (fd.Get() >= 0)
            offset = first;
        return fd;
    }

    // Removes the digest's blob; one that is not there is no failure.
    virtual void Remove(const std::string& hex) const = 0;

    // Whether the digest's blob is there; nullopt when the store cannot tell now.
    virtual std::optional<bool> Has(const std::string& hex) const = 0;

    // Up to limit digests whose blobs were last written before the time.
    virtual std::vector<std::string> WrittenBefore(std::time_t before, size_t limit) const = 0;

    // Ends what uploads begun before the time left unfinished in the store itself (a machine
    // that died mid-upload); the number ended. The folder keeps none there.
    virtual size_t EndUploadsBegunBefore(std::time_t before) const {
        (void)before;
        return 0;
    }

    // A URL from which a client may fetch the digest's bytes itself for a short while, or ""
    // when the service sends them.
    virtual std::string DownloadUrl(const std::string& hex) const = 0;
};

// The blobs in a folder: <dir>/<first 2 hex digits>/<64 hex digits>, uploads received into
// <dir>/tmp/<host>-<pid>-<random> and renamed into place once flushed. Instances on one machine,
// or on machines sharing the folder, share it.
class FolderBlobStore : public BlobStore {
public:
    explicit FolderBlobStore(std::string dir) : m_dir(std::move(dir)) {}

    bool Prepare(std::string& error) override;
    TempFile NewTemp() override;
    bool Commit(TempFile& temp, const std::string& hex) override;
    UniqueFd Open(const std::string& hex) const override;
    void Remove(const std::string& hex) const override;
    std::optional<bool> Has(const std::string& hex) const override;
    std::vector<std::string> WrittenBefore(std::time_t before, size_t limit) const override;
    std::string DownloadUrl(const std::string&) const override { return {}; }

    std::string PathOf(const std::string& hex) const;
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
};

// The store the settings name: the folder, or the object store of TRAZZLE_BLOB_STORE (its
// uploads in flight then in the folder). Null with error set when the settings do not make one.
std::unique_ptr<BlobStore> MakeBlobStore(const Config& config, std::string& error);

// A read-only mapping of a whole file.
class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    bool Ok() const { return m_ok; }
    const uint8_t* Data() const { return m_data; }
    uint64_t Size() const { return m_size; }

private:
    bool m_ok = false;
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

} // namespace exchange
