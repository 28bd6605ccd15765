// Files by name: GET /v1/files (a page of the list), GET and PUT /v1/files/{name} (a file and its
// record; a new version, conditional on its etag), GET /v1/files/{name}/versions and
// GET /v1/files/{name}/archive (its archive's bytes, counted as a download).
#pragma once

#include "Records.h"

#include <optional>
#include <string>

#include "BlobHandlers.h"
#include "Config.h"
#include "ConnectionPool.h"
#include "Request.h"

namespace exchange {

class FileHandlers {
public:
    FileHandlers(const Config& config, BlobHandlers& blobs) : m_config(config), m_blobs(blobs) {}

    Response List(Request& request, ConnectionPool::Lease& lease);
    Response Get(Request& request, ConnectionPool::Lease& lease);
    Response Put(Request& request, ConnectionPool::Lease& lease);
    Response Versions(Request& request, ConnectionPool::Lease& lease);
    Response Archive(Request& request, ConnectionPool::Lease& lease);

private:
    // The text for a person naming the first of a record's listed texts that is longer than the
    // settings allow; nullopt when all fit.
    std::optional<std::string> FieldPastItsBound(const RecordFields& fields) const;

    const Config& m_config;
    BlobHandlers& m_blobs;
};

} // namespace exchange
