/*
 * Keeps archives as files named by their digest, in folders named by its first two digits, and
 * implements the owners of descriptors, temporary files and mappings used around them. An upload
 * is written to a path from NewTemp; Commit then syncs it and renames it into place, so a digest's
 * name never shows half an archive. Prepare has to make the folders first, and also clears
 * temporary files left by ended processes of this host. MakeBlobStore chooses between this folder
 * and an S3 store.
 */
#include "BlobStore.h"

#include "Encodings.h"
#include "Names.h"
#include "S3BlobStore.h"

#include <sodium.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exchange {

namespace {

std::string HostName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so a cut-off name still ends in a zero.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "host";
    for (char* p = name; *p != '\0'; ++p) {
        // NewTemp puts '-' between host, pid and random part, and '/' would split the path, so
        // "web-1" becomes "web_1".
        if (*p == '-' || *p == '/')
            *p = '_';
    }
    return name;
}

bool MakeFolder(const std::string& path) {
    // A path that exists counts as made, so two uploads creating the same folder both succeed.
    // Only the last part of the path is created; its parent must exist.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// The names in a folder (none when it cannot be read).
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir.get()))
        names.emplace_back(entry->d_name);
    return names;
}

bool SyncFolder(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Syncing the folder itself is what makes a rename inside it survive a crash.
    return fd.Get() >= 0 && fsync(fd.Get()) == 0;
}

} // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (m_fd >= 0)
        close(m_fd);
}

int UniqueFd::Release() {
    // The caller now owns the descriptor and must close it; the destructor no longer will.
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        if (!m_path.empty())
            unlink(m_path.c_str());
        m_path = std::move(other.m_path);
        // A moved-from string may keep its text, so it is cleared; otherwise both objects would
        // unlink the same file.
        other.m_path.clear();
    }
    return *this;
}

TempFile::~TempFile() {
    if (!m_path.empty())
        unlink(m_path.c_str());
}

bool FolderBlobStore::Prepare(std::string& error) {
    if (!MakeFolder(m_dir) || !MakeFolder(m_dir + "/tmp")) {
        error = "the blob folder " + m_dir + " cannot be made: " + std::strerror(errno);
        return false;
    }
    std::string prefix = HostName() + "-";
    DIR* dir = opendir((m_dir + "/tmp").c_str());
    if (dir == nullptr) {
        error = "the blob folder " + m_dir + "/tmp cannot be read: " + std::strerror(errno);
        return false;
    }
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        // A pid means something only on its own host, so files of other hosts sharing the folder
        // are left alone.
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        // strtol stops at the next '-': "web_1-4321-ab" without its prefix gives 4321.
        long pid = std::strtol(std::string(name.substr(prefix.size())).c_str(), nullptr, 10);
        // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH proves it
        // gone; a process of another user fails with EPERM, and its file stays.
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            unlink((m_dir + "/tmp/" + std::string(name)).c_str());
    }
    closedir(dir);
    return true;
}

TempFile FolderBlobStore::NewTemp() {
    uint8_t random[12];
    randombytes_buf(random, sizeof random);
    // Prepare reads the host and pid back out of this name, so the two must change together.
    return TempFile(m_dir + "/tmp/" + HostName() + "-" + std::to_string(getpid()) + "-" +
                    HexEncode(random, sizeof random));
}

bool FolderBlobStore::Commit(TempFile& temp, const std::string& hex) {
    std::string target = PathOf(hex);
    // With no file at the temporary path, as after an earlier Commit renamed it, success depends
    // on the archive already being in place.
    if (access(temp.Path().c_str(), F_OK) != 0) {
        temp.Forget();
        return access(target.c_str(), F_OK) == 0;
    }
    std::string folder = m_dir + "/" + hex.substr(0, 2);
    {
        UniqueFd fd(open(temp.Path().c_str(), O_RDONLY | O_CLOEXEC));
        // Synced before the rename, or a crash could leave the digest's name on bytes that never
        // reached the disk.
        if (fd.Get() < 0 || fsync(fd.Get()) != 0)
            return false;
    }
    // The temporary folder lies under the same m_dir, so this is normally a rename within one file
    // system, which replaces the target in one step. On failure temp still owns its file and
    // removes it.
    if (!MakeFolder(folder) || rename(temp.Path().c_str(), target.c_str()) != 0)
        return false;
    temp.Forget();
    return SyncFolder(folder);
}

UniqueFd FolderBlobStore::Open(const std::string& hex) const {
    return UniqueFd(open(PathOf(hex).c_str(), O_RDONLY | O_CLOEXEC));
}

void FolderBlobStore::Remove(const std::string& hex) const {
    unlink(PathOf(hex).c_str());
}

std::optional<bool> FolderBlobStore::Has(const std::string& hex) const {
    // A folder can always tell, so nullopt is never returned here.
    return access(PathOf(hex).c_str(), F_OK) == 0;
}

std::vector<std::string> FolderBlobStore::WrittenBefore(std::time_t before, size_t limit) const {
    std::vector<std::string> old;
    for (const std::string& prefix : Entries(m_dir)) {
        // Padding two characters with 62 zeros makes a full digest, so ParseDigest can judge them
        // as hex digits; ".." fails here.
        if (prefix.size() != 2 || !ParseDigest("sha256:" + prefix + std::string(62, '0')))
            continue; // tmp/ holds the uploads in flight
        for (const std::string& name : Entries(m_dir + "/" + prefix)) {
            struct stat st = {};
            // A name must also begin with its folder's two digits, since PathOf would look for it
            // elsewhere. lstat does not follow links, so a symbolic link is no regular file and is
            // skipped.
            if (!ParseDigest("sha256:" + name) || name.compare(0, 2, prefix) != 0 ||
                lstat((m_dir + "/" + prefix + "/" + name).c_str(), &st) != 0 ||
                !S_ISREG(st.st_mode) || st.st_mtime >= before)
                continue;
            old.push_back(name);
            // Names come in the order the folders list them, so a full result is not necessarily
            // the oldest files.
            if (old.size() >= limit)
                return old;
        }
    }
    return old;
}

std::string FolderBlobStore::PathOf(const std::string& hex) const {
    return m_dir + "/" + hex.substr(0, 2) + "/" + hex;
}

std::unique_ptr<BlobStore> MakeBlobStore(const Config& config, std::string& error) {
    if (config.blobStore.empty())
        return std::make_unique<FolderBlobStore>(config.blobDir);
    std::optional<S3Settings> settings = S3SettingsOf(config, error);
    if (!settings)
        return nullptr;
    return std::make_unique<S3BlobStore>(std::move(*settings), config);
}

MappedFile::MappedFile(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st = {};
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0)
        return;
    m_size = static_cast<uint64_t>(st.st_size);
    // mmap refuses a length of 0, so an empty file is Ok with no data pointer.
    if (m_size == 0) {
        m_ok = true;
        return;
    }
    // The mapping stays valid after fd is closed at the end of the constructor.
    void* p = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    if (p == MAP_FAILED)
        return;
    m_data = static_cast<const uint8_t*>(p);
    m_ok = true;
}

MappedFile::~MappedFile() {
    if (m_data != nullptr)
        munmap(const_cast<uint8_t*>(m_data), m_size);
}

} // namespace exchange
