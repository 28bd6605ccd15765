// The archives' bytes on disk, one file per digest: <dir>/<first 2 hex digits>/<64 hex digits>.
// An upload is received into <dir>/tmp/<host>-<pid>-<random> and renamed into place once it is
// checked and flushed, so a digest's file only ever holds the whole archive. Several instances
// (on one machine or sharing the folder) use one store.
#pragma once

#include <cstdint>
#include <string>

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
    explicit BlobStore(std::string dir) : m_dir(std::move(dir)) {}

    // Makes the folders and removes the temporary files of this machine's dead processes. False
    // with error set when the folder cannot be used.
    bool Prepare(std::string& error);

    // A new temporary file's name (the file is not made).
    TempFile NewTemp();

    // Flushes the temporary file and renames it to the digest's file. True also when the
    // temporary file is gone and the digest's file is there (done before).
    bool Commit(TempFile& temp, const std::string& hex);

    // Opens the digest's file for reading; an invalid fd when it is not there.
    UniqueFd Open(const std::string& hex) const;

    void Remove(const std::string& hex) const;

    std::string PathOf(const std::string& hex) const;

private:
    std::string m_dir;
};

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
