// Files by name: GET /v1/files (a page of the list), GET and PUT /v1/files/{name} (a file and its
// record; a new version, conditional on its etag), GET /v1/files/{name}/versions and
// GET /v1/files/{name}/archive (its archive's bytes, counted as a download). A file that is not
// listed is missing (404) for everyone but its owner and the moderators, and its versions and
// archive are withheld (451); they see its status.
#pragma once

#include "Records.h"

#include <optional>
#include <string>

#include "BlobHandlers.h"
#include "Config.h"
#include "ConnectionPool.h"
#include "Request.h"

#include <nlohmann/json.hpp>
#include <pqxx/transaction_base>

namespace exchange {

// A file's versions as the API shows them, the newest first.
nlohmann::json VersionList(pqxx::transaction_base& tx, int64_t fileId);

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
