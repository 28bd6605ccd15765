// GET /v1/health: 200 when the exchange and its database answer.
#pragma once

#include "ConnectionPool.h"
#include "Request.h"

namespace exchange {

class HealthHandler {
public:
    Response Check(Request& request, ConnectionPool::Lease& lease);
};

} // namespace exchange
