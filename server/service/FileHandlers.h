// Files by name: GET /v1/files (a page of the list in one of its orders; the first page also
// counts the files), GET and PUT /v1/files/{name} (a file and its record; a new version,
// conditional on its etag), GET /v1/files/{name}/versions, GET /v1/files/{name}/archive (its
// archive's bytes, counted as a download) and GET, PUT and DELETE /v1/files/{name}/rating (the
// signed-in account's rating of another's file). A file that is not listed is missing (404) for
// everyone but its owner and the moderators, and its versions and archive are withheld (451);
// they see its status.
#pragma once

#include "AnswerCache.h"
#include "ListTotals.h"
#include "Records.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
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
    FileHandlers(const Config& config, BlobHandlers& blobs)
        : m_config(config), m_blobs(blobs), m_pages(kPagesKeptFor, config.listCacheBytes) {}

    Response List(Request& request, ConnectionPool::Lease& lease);
    // The list page kept for the request's query; nullopt when none is kept. Reads nothing but
    // memory: a page given in the last second, as nginx keeps list pages for the site, unless
    // this instance changed files since (ListsChanged).
    std::optional<Response> KeptList(const Request& request);
    // What lists show may have changed (a write of this instance): no kept page is given again.
    void ListsChanged() { m_pages.Forget(); }
    Response Get(Request& request, ConnectionPool::Lease& lease);
    Response Put(Request& request, ConnectionPool::Lease& lease);
    Response Versions(Request& request, ConnectionPool::Lease& lease);
    Response Archive(Request& request, ConnectionPool::Lease& lease);
    Response Rate(Request& request, ConnectionPool::Lease& lease);
    Response Unrate(Request& request, ConnectionPool::Lease& lease);
    // {"value": n}, or {"value": null} while the account has not rated the file.
    Response OwnRating(Request& request, ConnectionPool::Lease& lease);

    // A list's first page counts the files exactly up to this many, and estimates past it.
    static constexpr int64_t kExactTotalUpTo = 10000;
    // How long a total is kept for its filters (as long as nginx keeps a list page), and how
    // many are kept.
    static constexpr std::chrono::milliseconds kTotalKeptFor{1000};
    static constexpr size_t kTotalsKept = 4096;
    // How long a list page is kept for its query: as long as nginx keeps it.
    static constexpr std::chrono::milliseconds kPagesKeptFor{1000};
    static constexpr int64_t kLowestRating = 1;
    static constexpr int64_t kHighestRating = 5;

private:
    // The text for a person naming the first of a record's listed texts that is longer than the
    // settings allow; nullopt when all fit.
    std::optional<std::string> FieldPastItsBound(const RecordFields& fields) const;

    const Config& m_config;
    BlobHandlers& m_blobs;
    ListTotals m_totals{kTotalKeptFor, kTotalsKept};
    AnswerCache m_pages;
};

} // namespace exchange
