// The sweep: expired sessions, and archives that no file version names whose last upload is more
// than 24 hours old. An archive's row goes first; its file only once that is committed.
#pragma once

#include "BlobStore.h"
#include "ConnectionPool.h"

namespace exchange {

class Sweep {
public:
    Sweep(ConnectionPool& pool, BlobStore& blobs) : m_pool(pool), m_blobs(blobs) {}

    // One pass. The number of archives removed, -1 when the database failed.
    long Run();

private:
    ConnectionPool& m_pool;
    BlobStore& m_blobs;
};

} // namespace exchange
