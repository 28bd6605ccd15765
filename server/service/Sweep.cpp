#include "Sweep.h"

#include "Log.h"
#include "Queries.h"

#include <pqxx/pqxx>

namespace exchange {

long Sweep::Run() {
    try {
        ConnectionPool::Lease lease = m_pool.Acquire();
        try {
            pqxx::work tx(lease.Connection());
            queries::DeleteExpiredSessions(tx);
            std::vector<std::string> gone = queries::DeleteUnnamedBlobs(tx);
            tx.commit();
            if (gone.empty())
                return 0;
            // The files go once no row names them. An upload of the same bytes may have named
            // one again meanwhile: the locks wait for those storing their file, and the rows read
            // after them show those that did.
            pqxx::work files(lease.Connection());
            queries::LockBlobFiles(files, gone);
            for (const std::string& hex : queries::WithoutRows(files, gone))
                m_blobs.Remove(hex);
            files.commit();
            return static_cast<long>(gone.size());
        } catch (const pqxx::broken_connection&) {
            lease.Broken();
            return -1;
        }
    } catch (const std::exception& e) {
        Log(std::string("error: the sweep of unnamed archives failed: ") + e.what());
        return -1;
    }
}

} // namespace exchange
