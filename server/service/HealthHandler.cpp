/*
 * Pings the database on the leased connection with no transaction around it, so the 200 is reached
 * only when the ping does not throw.
 */
#include "HealthHandler.h"

#include "Answers.h"
#include "Queries.h"

#include <pqxx/pqxx>

namespace exchange {

Response HealthHandler::Check(Request&, ConnectionPool::Lease& lease) {
    pqxx::nontransaction tx(lease.Connection());
    queries::Ping(tx);
    return Answer(200, {{"status", "ok"}});
}

} // namespace exchange
