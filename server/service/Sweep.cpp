#include "Sweep.h"

#include "Log.h"
#include "Queries.h"

#include <pqxx/pqxx>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>

namespace exchange {

namespace {

constexpr size_t kBatch = 1000;
constexpr size_t kMaxReported = 100000;

bool IsHex(const std::string& text, size_t length) {
    if (text.size() != length)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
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

} // namespace

long Sweep::Run() {
    try {
        ConnectionPool::Lease lease = m_pool.Acquire();
        try {
            return RemoveUnnamed(lease.Connection()) +
                   RemoveFilesWithoutRows(lease.Connection()) +
                   SquareRowsWithoutFiles(lease.Connection());
        } catch (const pqxx::broken_connection&) {
            lease.Broken();
            return -1;
        }
    } catch (const std::exception& e) {
        Log(std::string("error: the sweep of unnamed archives failed: ") + e.what());
        return -1;
    }
}

long Sweep::RemoveUnnamed(pqxx::connection& connection) {
    pqxx::work tx(connection);
    queries::DeleteExpiredSessions(tx);
    std::vector<std::string> gone = queries::DeleteUnnamedBlobs(tx, m_grace);
    tx.commit();
    return RemoveIfWithoutRows(connection, gone);
}

long Sweep::RemoveIfWithoutRows(pqxx::connection& connection,
                                const std::vector<std::string>& digests) {
    if (digests.empty())
        return 0;
    // The files go once no row names them. An upload of the same bytes may have named one again
    // meanwhile: the locks wait for those storing their file, and the rows read after them show
    // those that did.
    pqxx::work files(connection);
    queries::LockBlobFiles(files, digests);
    std::vector<std::string> without = queries::WithoutRows(files, digests);
    for (const std::string& hex : without)
        m_blobs.Remove(hex);
    files.commit();
    return static_cast<long>(without.size());
}

std::vector<std::string> Sweep::OldFiles(size_t limit) const {
    std::vector<std::string> old;
    const time_t before = std::time(nullptr) - static_cast<time_t>(m_grace);
    for (const std::string& prefix : Entries(m_dir)) {
        if (!IsHex(prefix, 2))
            continue; // tmp/ holds the uploads in flight
        for (const std::string& name : Entries(m_dir + "/" + prefix)) {
            struct stat st = {};
            if (!IsHex(name, 64) || name.compare(0, 2, prefix) != 0 ||
                lstat((m_dir + "/" + prefix + "/" + name).c_str(), &st) != 0 ||
                !S_ISREG(st.st_mode) || st.st_mtime >= before)
                continue;
            old.push_back(name);
            if (old.size() >= limit)
                return old;
        }
    }
    return old;
}

long Sweep::RemoveFilesWithoutRows(pqxx::connection& connection) {
    std::vector<std::string> old = OldFiles(kBatch);
    std::vector<std::string> without;
    {
        pqxx::nontransaction tx(connection);
        without = queries::WithoutRows(tx, old);
    }
    long removed = RemoveIfWithoutRows(connection, without);
    if (removed > 0)
        Log("sweep: " + std::to_string(removed) + " files in the blob folder that no row names "
                                                  "were removed");
    return removed;
}

long Sweep::SquareRowsWithoutFiles(pqxx::connection& connection) {
    std::vector<std::string> missing;
    std::string after;
    for (;;) {
        std::vector<std::string> page;
        {
            pqxx::nontransaction tx(connection);
            page = queries::BlobDigestsAfter(tx, after, static_cast<long>(kBatch));
        }
        for (const std::string& hex : page) {
            if (access(m_blobs.PathOf(hex).c_str(), F_OK) == 0)
                continue;
            missing.push_back(hex);
            if (m_reportedMissing.size() < kMaxReported && m_reportedMissing.insert(hex).second)
                Log("warning: the archive sha256:" + hex +
                    " has a row but no file in the blob folder");
        }
        if (page.size() < kBatch || missing.size() >= kBatch)
            break;
        after = page.back();
    }
    if (missing.empty())
        return 0;
    // An upload storing one of them holds its row until its file is in place.
    pqxx::work tx(connection);
    queries::LockBlobFiles(tx, missing);
    std::vector<std::string> still;
    for (const std::string& hex : missing) {
        if (access(m_blobs.PathOf(hex).c_str(), F_OK) != 0)
            still.push_back(hex);
    }
    if (still.empty())
        return 0;
    std::vector<std::string> gone = queries::DeleteUnnamedBlobsAmong(tx, still);
    tx.commit();
    for (const std::string& hex : gone)
        m_reportedMissing.erase(hex);
    return static_cast<long>(gone.size());
}

} // namespace exchange
