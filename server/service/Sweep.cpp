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

long Sweep::RemoveFilesWithoutRows(pqxx::connection& connection) {
    std::vector<std::string> old =
        m_blobs.WrittenBefore(std::time(nullptr) - static_cast<std::time_t>(m_grace), kBatch);
    std::vector<std::string> without;
    {
        pqxx::nontransaction tx(connection);
        without = queries::WithoutRows(tx, old);
    }
    long removed = RemoveIfWithoutRows(connection, without);
    if (removed > 0)
        Log("sweep: " + std::to_string(removed) + " blobs in the store that no row names were removed");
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
