// The exchange's API: one request in, one answer out. Its route table names, for each path and
// method, how the body is read and which handler answers; the handlers, one class per resource,
// talk to the database through the queries (Queries.h). Everything here runs on a request worker.
#pragma once

#include "AccountHandlers.h"
#include "BlobHandlers.h"
#include "BlobStore.h"
#include "Config.h"
#include "ConnectionPool.h"
#include "DownloadCounter.h"
#include "FileHandlers.h"
#include "HealthHandler.h"
#include "ModerationHandlers.h"
#include "Passwords.h"
#include "Pictures.h"
#include "Request.h"
#include "Routes.h"

#include <functional>

namespace exchange {

// The exchange's routes, their bodies bounded by the settings' limits.
RouteTable ExchangeRoutes(const Config& config);

class Exchange final : public RequestHandler {
public:
    using Clock = AccountHandlers::Clock;

    // pool reaches the primary database; replicas, when not null, a read-only replica for the
    // entries that only read (lists, searches, look-ups).
    Exchange(const Config& config, ConnectionPool& pool, BlobStore& blobs, PasswordHasher& hasher,
             DownloadCounter& downloads, Pictures& pictures,
             std::function<Clock::time_point()> now, ConnectionPool* replicas = nullptr);

    const RouteTable& Routes() const override { return m_routes; }
    TempFile NewBodyFile() override { return m_blobs.NewTemp(); }
    // Answers 404 and 405 itself; runs the handler once more on a new connection when the
    // database dropped the first.
    std::optional<Response> Admit(const Request& request) override;
    Response Handle(Request& request) override;
    // A list page or a picture kept in memory; every other request goes to a worker. A write
    // this instance answered (any method but GET) forgets the kept list pages.
    std::optional<Response> AnswerFromMemory(const Request& request) override;

    // The handlers of each resource, as the route table calls them.
    struct Handlers {
        AccountHandlers accounts;
        BlobHandlers blobs;
        FileHandlers files;
        HealthHandler health;
        ModerationHandlers moderation;
        PictureHandlers pictures;
    };

private:
    ConnectionPool& m_pool;
    ConnectionPool* m_replicas;
    BlobStore& m_blobs;
    RouteTable m_routes;
    Handlers m_handlers;
};

} // namespace exchange
