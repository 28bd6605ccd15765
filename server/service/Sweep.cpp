#include "Sweep.h"

#include "Log.h"
#include "Queries.h"

#include <pqxx/pqxx>

#include <ctime>
#include <memory>

namespace exchange {

namespace {

constexpr size_t kBatch = 1000;
constexpr size_t kMaxReported = 100000;

} // namespace

long Sweep::Run() {
    const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(m_grace);
    if (size_t ended = m_blobs.EndUploadsBegunBefore(before); ended > 0)
        Log("sweep: " + std::to_string(ended) + " unfinished uploads in the store were ended");
    try {
        ConnectionPool::Lease lease = m_pool.Acquire();
        try {
            long archives = RemoveUnnamed(lease.Connection()) +
                            RemoveFilesWithoutRows(lease.Connection(), queries::Stored::Archives) +
                            SquareRowsWithoutFiles(lease.Connection());
            // After the archives, so that the pictures of those just removed go in this pass.
            if (long pictures = RemoveUnnamedPictures(lease.Connection()); pictures > 0)
                Log("sweep: " + std::to_string(pictures) +
                    " pictures that no archive names were removed");
            RemoveFilesWithoutRows(lease.Connection(), queries::Stored::Pictures);
            return archives;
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
    return RemoveIfWithoutRows(connection, queries::Stored::Archives, gone);
}

long Sweep::RemoveUnnamedPictures(pqxx::connection& connection) {
    std::vector<std::string> gone;
    {
        // The locks wait for the uploads storing one of them; the rows read after them show
        // those that named it again.
        pqxx::work tx(connection);
        std::vector<std::string> unnamed = queries::UnnamedPictures(tx, static_cast<long>(kBatch));
        if (unnamed.empty())
            return 0;
        queries::LockBlobFiles(tx, unnamed);
        gone = queries::DeleteUnnamedPicturesAmong(tx, unnamed);
        tx.commit();
    }
    return RemoveIfWithoutRows(connection, queries::Stored::Pictures, gone);
}

BlobStore& Sweep::StoreOf(queries::Stored kind) const {
    return kind == queries::Stored::Pictures ? m_pictures.Files() : m_blobs;
}

long Sweep::RemoveIfWithoutRows(pqxx::connection& connection, queries::Stored kind,
                                const std::vector<std::string>& digests) {
    if (digests.empty())
        return 0;
    // The files go once no row names them. An upload of the same bytes may have named one again
    // meanwhile: the locks wait for those storing their file, and the rows read after them show
    // those that did.
    pqxx::work files(connection);
    queries::LockBlobFiles(files, digests);
    std::vector<std::string> without = queries::WithoutRows(files, kind, digests);
    for (const std::string& hex : without) {
        StoreOf(kind).Remove(hex);
        if (kind == queries::Stored::Pictures)
            m_pictures.Forget(hex);
    }
    files.commit();
    return static_cast<long>(without.size());
}

long Sweep::RemoveFilesWithoutRows(pqxx::connection& connection, queries::Stored kind) {
    std::vector<std::string> old = StoreOf(kind).WrittenBefore(
        std::time(nullptr) - static_cast<std::time_t>(m_grace), kBatch);
    std::vector<std::string> without;
    {
        pqxx::nontransaction tx(connection);
        without = queries::WithoutRows(tx, kind, old);
    }
    long removed = RemoveIfWithoutRows(connection, kind, without);
    if (removed > 0)
        Log("sweep: " + std::to_string(removed) +
            (kind == queries::Stored::Pictures ? " pictures" : " blobs") +
            " in the store that no row names were removed");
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
            // One the store cannot tell of now is no missing one.
            if (m_blobs.Has(hex) != false)
                continue;
            missing.push_back(hex);
            if (m_reportedMissing.size() < kMaxReported && m_reportedMissing.insert(hex).second)
                Log("warning: the archive sha256:" + hex +
                    " has a row but no file in the blob store");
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
        if (m_blobs.Has(hex) == false)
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
