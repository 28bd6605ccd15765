// The sweep: expired sessions, and archives that no file version names whose last upload is more
// than the grace period old. An archive's row goes first; its file only once that is committed.
// Each pass also squares the blob store with the rows: a blob no row names that is older than
// the grace period goes (the temporaries of uploads are never looked at), and a row whose blob is
// missing is logged once, and deleted when no file version names it (a store that cannot tell
// now is asked again at the next pass). Uploads that a dead machine left unfinished in the store
// itself are ended once they are older than the grace period.
//
// The pictures made from archives (Pictures.h) go with the last archive that names them: a
// picture's row goes once no archive's pictures name it (two archives may make the same picture,
// which is kept while either is), its file once that is committed; a picture's file that no row
// names (its upload failed after storing it) goes once it is older than the grace period.
#pragma once

#include "BlobStore.h"
#include "Config.h"
#include "ConnectionPool.h"
#include "Pictures.h"
#include "Queries.h"

#include <set>
#include <string>
#include <vector>

namespace exchange {

class Sweep {
public:
    // blobs holds the archives; pictures the pictures made from them.
    Sweep(ConnectionPool& pool, BlobStore& blobs, Pictures& pictures, const Config& config)
        : m_pool(pool), m_blobs(blobs), m_pictures(pictures), m_grace(config.gcGraceSeconds) {}

    // One pass. The number of archives (rows or files) removed, -1 when the database failed.
    long Run();

private:
    long RemoveUnnamed(pqxx::connection& connection);
    long RemoveFilesWithoutRows(pqxx::connection& connection, queries::Stored kind);
    long SquareRowsWithoutFiles(pqxx::connection& connection);
    long RemoveUnnamedPictures(pqxx::connection& connection);
    // Removes the files of digests that no row of the kind names, once the uploads storing them
    // are through.
    long RemoveIfWithoutRows(pqxx::connection& connection, queries::Stored kind,
                             const std::vector<std::string>& digests);
    BlobStore& StoreOf(queries::Stored kind) const;

    ConnectionPool& m_pool;
    BlobStore& m_blobs;
    Pictures& m_pictures;
    unsigned m_grace;
    std::set<std::string> m_reportedMissing; // rows whose missing file was logged, bounded
};

} // namespace exchange
