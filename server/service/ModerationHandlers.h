// Trust and safety: POST /v1/files/{name}/reports (any signed-in account, under the report limits)
// and the moderators' API below /v1/moderation: the queue of reports and their closing, hiding
// and restoring files, suspending and restoring accounts, and the audit, to which each of these
// adds a row in the transaction that does it. An account without a moderator's role is refused
// every moderation path (403).
#pragma once

#include "Config.h"
#include "ConnectionPool.h"
#include "Request.h"

namespace exchange {

class ModerationHandlers {
public:
    ModerationHandlers(const Config& config) : m_config(config) {}

    Response Report(Request& request, ConnectionPool::Lease& lease);
    Response Queue(Request& request, ConnectionPool::Lease& lease);
    Response CloseReport(Request& request, ConnectionPool::Lease& lease);
    Response ModerateFile(Request& request, ConnectionPool::Lease& lease);
    Response ModerateAccount(Request& request, ConnectionPool::Lease& lease);
    Response Audit(Request& request, ConnectionPool::Lease& lease);

private:
    const Config& m_config;
};

} // namespace exchange
