// The sweep: expired sessions, and archives that no file version names whose last upload is more
// than the grace period old. An archive's row goes first; its file only once that is committed.
// Each pass also squares the blob store with the rows: a blob no row names that is older than
// the grace period goes (the temporaries of uploads are never looked at), and a row whose blob is
// missing is logged once, and deleted when no file version names it (a store that cannot tell
// now is asked again at the next pass). Uploads that a dead machine left unfinished in the store
// itself are ended once they are older than the grace period.
#pragma once

#include "BlobStore.h"
#include "Config.h"
#include "ConnectionPool.h"

#include <set>
#include <string>
#include <vector>

namespace exchange {

class Sweep {
public:
    Sweep(ConnectionPool& pool, BlobStore& blobs, const Config& config)
        : m_pool(pool), m_blobs(blobs), m_grace(config.gcGraceSeconds) {}

    // One pass. The number of archives (rows or files) removed, -1 when the database failed.
    long Run();

private:
    long RemoveUnnamed(pqxx::connection& connection);
    long RemoveFilesWithoutRows(pqxx::connection& connection);
    long SquareRowsWithoutFiles(pqxx::connection& connection);
    // Removes the files of digests that no row names, once the uploads storing them are through.
    long RemoveIfWithoutRows(pqxx::connection& connection, const std::vector<std::string>& digests);

    ConnectionPool& m_pool;
    BlobStore& m_blobs;
    unsigned m_grace;
    std::set<std::string> m_reportedMissing; // rows whose missing file was logged, bounded
};

} // namespace exchange
