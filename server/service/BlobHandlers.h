// Archives by their digest: POST /v1/blobs (an upload, checked, charged to the quota, stored
// under its digest and its pictures made) and GET /v1/blobs/{digest}; and the sending of an archive's bytes, which a
// file's archive shares. Uploads are checked on threads of their own (ArchiveChecks): those running
// and waiting hold at most half the request workers (at least one), the threads at most that.
#pragma once

#include "ArchiveChecks.h"
#include "BlobStore.h"
#include "Config.h"
#include "ConnectionPool.h"
#include "DownloadCounter.h"
#include "Pictures.h"
#include "Request.h"

#include <cstdint>
#include <string>

namespace exchange {

class BlobHandlers {
public:
    BlobHandlers(const Config& config, BlobStore& blobs, DownloadCounter& downloads,
                 Pictures& pictures);

    Response Upload(Request& request, ConnectionPool::Lease& lease);
    Response Get(Request& request, ConnectionPool::Lease& lease);

    // The archive's bytes, whole or the range the request asks for, or a redirect to the store's
    // presigned URL when the store gives one. A whole one sent (or a redirect for the whole)
    // counts as a download of fileId unless that is 0.
    Response Send(const Request& request, const std::string& hex, uint64_t size, int64_t fileId);

private:
    void CountWhenSent(Response& answer, const Request& request, int64_t fileId);

    const Config& m_config;
    BlobStore& m_blobs;
    DownloadCounter& m_downloads;
    Pictures& m_pictures;
    ArchiveChecks m_checks;
};

} // namespace exchange
