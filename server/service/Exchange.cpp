#include "Exchange.h"

#include "Answers.h"
#include "Http.h"
#include "Log.h"

#include <pqxx/pqxx>

#include <vector>

namespace exchange {

namespace {

using Lease = ConnectionPool::Lease;
using Handler = Response (*)(Exchange::Handlers&, Request&, Lease&);
using Memory = std::optional<Response> (*)(Exchange::Handlers&, const Request&);

// The table's handler that calls the member handler of one resource's handlers.
template <auto resource, auto handler> Response On(Exchange::Handlers& h, Request& r, Lease& l) {
    return ((h.*resource).*handler)(r, l);
}
// The same for the answers kept in memory.
template <auto resource, auto handler>
std::optional<Response> Kept(Exchange::Handlers& h, const Request& r) {
    return ((h.*resource).*handler)(r);
}

// Where an entry's reads go: the primary, or the read-only replica when there is one. A replica's
// entries write nothing and need not see a write of the same moment: an answer of 404 from the
// replica (a name or digest made a moment ago that it has not received yet) is asked again of the
// primary.
enum class Reads { Primary, Replica };

struct ExchangeRoute {
    RouteDefinition definition;
    Handler handler;
    Reads reads = Reads::Primary;
    Memory kept = nullptr; // the answer kept in memory, asked first (AnswerFromMemory)
};

using H = Exchange::Handlers;
using K = BodyKind;
using L = BodyLimit;

// The API. An entry's index in the route table is its index here.
const ExchangeRoute kRoutes[] = {
    {{"/v1/accounts", Method::Post}, On<&H::accounts, &AccountHandlers::CreateAccount>},
    {{"/v1/sessions", Method::Post}, On<&H::accounts, &AccountHandlers::SignIn>},
    {{"/v1/sessions/current", Method::Delete, K::Text, L::Small, true},
     On<&H::accounts, &AccountHandlers::SignOut>},
    {{"/v1/blobs", Method::Post, K::File, L::Archive, true}, On<&H::blobs, &BlobHandlers::Upload>},
    {{"/v1/blobs/{digest}", Method::Get}, On<&H::blobs, &BlobHandlers::Get>, Reads::Replica},
    {{"/v1/files", Method::Get}, On<&H::files, &FileHandlers::List>, Reads::Replica,
     Kept<&H::files, &FileHandlers::KeptList>},
    {{"/v1/files/{name}", Method::Get}, On<&H::files, &FileHandlers::Get>, Reads::Replica},
    {{"/v1/files/{name}", Method::Put, K::Text, L::Put, true}, On<&H::files, &FileHandlers::Put>},
    {{"/v1/files/{name}/versions", Method::Get}, On<&H::files, &FileHandlers::Versions>,
     Reads::Replica},
    {{"/v1/files/{name}/archive", Method::Get}, On<&H::files, &FileHandlers::Archive>,
     Reads::Replica},
    {{"/v1/files/{name}/reports", Method::Post, K::Text, L::Small, true},
     On<&H::moderation, &ModerationHandlers::Report>},
    {{"/v1/moderation/reports", Method::Get, K::Text, L::Small, true},
     On<&H::moderation, &ModerationHandlers::Queue>},
    {{"/v1/moderation/reports/{id}", Method::Post, K::Text, L::Small, true},
     On<&H::moderation, &ModerationHandlers::CloseReport>},
    {{"/v1/moderation/files/{name}", Method::Post, K::Text, L::Small, true},
     On<&H::moderation, &ModerationHandlers::ModerateFile>},
    {{"/v1/moderation/accounts/{name}", Method::Post, K::Text, L::Small, true},
     On<&H::moderation, &ModerationHandlers::ModerateAccount>},
    {{"/v1/moderation/audit", Method::Get, K::Text, L::Small, true},
     On<&H::moderation, &ModerationHandlers::Audit>},
    {{"/v1/files/{name}/rating", Method::Put, K::Text, L::Small, true},
     On<&H::files, &FileHandlers::Rate>},
    {{"/v1/files/{name}/rating", Method::Delete, K::Text, L::Small, true},
     On<&H::files, &FileHandlers::Unrate>},
    {{"/v1/files/{name}/rating", Method::Get, K::Text, L::Small, true},
     On<&H::files, &FileHandlers::OwnRating>},
    {{"/v1/health", Method::Get}, On<&H::health, &HealthHandler::Check>},
    {{"/v1/pictures/{digest}", Method::Get}, On<&H::pictures, &PictureHandlers::Get>,
     Reads::Primary, Kept<&H::pictures, &PictureHandlers::Kept>},
};

Response Unavailable() {
    return Error(503, "The exchange's database cannot be reached; try again in a moment.");
}

// Runs work with a connection of the pool and turns what it throws into an answer. A connection
// that the database dropped is found only when it is used: the work then runs once more on a new
// one.
template <class Work> Response WithConnection(ConnectionPool& pool, Work work) {
    for (int attempt = 0;; ++attempt) {
        try {
            Lease lease = pool.Acquire();
            try {
                return work(lease);
            } catch (const pqxx::broken_connection&) {
                lease.Broken();
                if (attempt > 0)
                    return Unavailable();
            }
        } catch (const pqxx::broken_connection&) {
            return Unavailable();
        } catch (const pqxx::in_doubt_error&) {
            return Unavailable();
        } catch (const std::bad_alloc&) {
            return Error(503, "The exchange is out of memory; try again in a moment.");
        } catch (const std::exception& e) {
            Log(std::string("error: ") + e.what());
            return Error(500, "The exchange failed to answer.");
        }
    }
}

} // namespace

RouteTable ExchangeRoutes(const Config& config) {
    std::vector<RouteDefinition> definitions;
    for (const ExchangeRoute& route : kRoutes)
        definitions.push_back(route.definition);
    return RouteTable(definitions,
                      BodyLimits{kSmallBodyLimit, config.maxPutBytes, config.maxArchiveBytes});
}

Exchange::Exchange(const Config& config, ConnectionPool& pool, BlobStore& blobs,
                   PasswordHasher& hasher, DownloadCounter& downloads, Pictures& pictures,
                   std::function<Clock::time_point()> now, ConnectionPool* replicas)
    : m_pool(pool), m_replicas(replicas), m_blobs(blobs),
      m_routes(ExchangeRoutes(config)), m_handlers{{hasher, std::move(now), config.signUpsPerHour,
                                                    config.addressFailures},
                                                   {config, blobs, downloads, pictures},
                                                   {config, m_handlers.blobs},
                                                   {},
                                                   {config},
                                                   PictureHandlers(pictures)} {}

std::optional<Response> Exchange::Admit(const Request& request) {
    if (!BearerToken(request.authorization))
        return NeedsSignIn();
    bool signedIn = false;
    Response refused = WithConnection(m_pool, [&](Lease& lease) {
        signedIn = SignedIn(request, lease.Connection()).has_value();
        return signedIn ? Response() : NeedsSignIn();
    });
    if (signedIn)
        return std::nullopt;
    return refused;
}

Response Exchange::Handle(Request& request) {
    const RouteMatch& route = request.route;
    if (route.kind == RouteMatch::NotFound)
        return Error(404, "There is nothing at this address.");
    if (route.kind == RouteMatch::WrongMethod) {
        Response r = Error(405, "This address does not take that method.");
        r.headers.emplace_back("Allow", route.allowed);
        return r;
    }
    if (route.index >= std::size(kRoutes))
        return Error(404, "There is nothing at this address.");
    const ExchangeRoute& entry = kRoutes[route.index];
    auto run = [&](Lease& lease) { return entry.handler(m_handlers, request, lease); };
    if (entry.reads == Reads::Replica && m_replicas != nullptr) {
        Response answer = WithConnection(*m_replicas, run);
        if (answer.status != 404 && answer.status != 503)
            return answer;
    }
    Response answer = WithConnection(m_pool, run);
    if (entry.definition.method != Method::Get && answer.status >= 200 && answer.status < 300)
        m_handlers.files.ListsChanged();
    return answer;
}

std::optional<Response> Exchange::AnswerFromMemory(const Request& request) {
    const RouteMatch& route = request.route;
    if (route.kind != RouteMatch::Found || route.index >= std::size(kRoutes) ||
        kRoutes[route.index].kept == nullptr)
        return std::nullopt;
    try {
        return kRoutes[route.index].kept(m_handlers, request);
    } catch (const std::bad_alloc&) {
        return std::nullopt; // the worker answers, as it does when out of memory
    }
}

} // namespace exchange
