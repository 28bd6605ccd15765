// Accounts and sessions: POST /v1/accounts, POST /v1/sessions (sign-in, under the sign-in limit)
// and DELETE /v1/sessions/current; and the account a request's bearer token signs in.
#pragma once

#include "ConnectionPool.h"
#include "Passwords.h"
#include "Queries.h"
#include "Request.h"
#include "SignInLimiter.h"

#include <functional>
#include <mutex>
#include <optional>

namespace exchange {

// The account of the request's bearer token; nullopt when it has none, or one unknown or expired,
// or when the account is suspended.
std::optional<queries::AccountRow> SignedIn(const Request& request, pqxx::connection& connection);

// Whether viewer may see a file of ownerId's that is not listed: its owner and the moderators may.
bool SeesUnlisted(const std::optional<queries::AccountRow>& viewer, int64_t ownerId);

class AccountHandlers {
public:
    using Clock = SignInLimiter::Clock;

    AccountHandlers(PasswordHasher& hasher, std::function<Clock::time_point()> now,
                    unsigned signUpsPerHour, unsigned addressFailures)
        : m_hasher(hasher), m_now(std::move(now)), m_limiter(100000, addressFailures),
          m_signUps(signUpsPerHour) {}

    Response CreateAccount(Request& request, ConnectionPool::Lease& lease);
    Response SignIn(Request& request, ConnectionPool::Lease& lease);
    Response SignOut(Request& request, ConnectionPool::Lease& lease);

private:
    // Ends a sign-in attempt that the limiter began, on every path out of SignIn.
    class Attempt;

    PasswordHasher& m_hasher;
    std::function<Clock::time_point()> m_now;
    std::mutex m_limiterMutex;
    SignInLimiter m_limiter;
    SignUpLimiter m_signUps; // under m_limiterMutex too
};

} // namespace exchange
