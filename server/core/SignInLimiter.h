// The sign-in limit: after kNameFailures failed sign-ins for one name from one client address
// within the window, that address is refused for that name (whatever the password) until the
// window has passed over the failures; an address with more than its limit of failures in the
// window (kAddressFailures unless told), whatever the names, is refused for every name. Other addresses are never affected, so
// nobody locks an account out by guessing at it. Time is given by the caller; not thread-safe
// (the caller holds a lock). Free of sockets.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>

namespace exchange {

class SignInLimiter {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr size_t kNameFailures = 5;
    static constexpr size_t kAddressFailures = 50;
    static constexpr std::chrono::seconds kWindow{15 * 60};

    // maxTracked bounds the (address, name) and address entries kept; past it the entries whose
    // failures all lie outside the window go first, then the oldest. addressFailures is the
    // failures an address may have in the window, whatever the names (at least kNameFailures).
    explicit SignInLimiter(size_t maxTracked = 100000, size_t addressFailures = kAddressFailures)
        : m_maxTracked(maxTracked),
          m_addressFailures(addressFailures < kNameFailures ? kNameFailures : addressFailures) {}

    // Seconds until address may try name again (at least 1), or 0 when it may now. Attempts
    // begun and not yet ended count as failures, so that attempts made at once get no more
    // tries than attempts made one after the other.
    long long RetryAfter(const std::string& address, const std::string& foldedName,
                         Clock::time_point now);

    // An attempt: 0 when it may go on (then End must follow), else RetryAfter's wait.
    long long Begin(const std::string& address, const std::string& foldedName,
                    Clock::time_point now);
    void End(const std::string& address, const std::string& foldedName, Clock::time_point now,
             bool failed);

    void RecordFailure(const std::string& address, const std::string& foldedName,
                       Clock::time_point now);

    size_t TrackedEntries() const { return m_byName.size() + m_byAddress.size(); }

private:
    using Times = std::deque<Clock::time_point>;

    static void Expire(Times& times, Clock::time_point now);
    // Seconds until fewer than limit failures lie in the window with pending more, or 0.
    static long long WaitBelow(Times& times, size_t limit, size_t pending, Clock::time_point now);
    template <typename Map> void Bound(Map& map, Clock::time_point now);

    size_t m_maxTracked;
    size_t m_addressFailures;
    std::map<std::pair<std::string, std::string>, Times> m_byName;
    std::map<std::string, Times> m_byAddress;
    std::map<std::pair<std::string, std::string>, size_t> m_pendingByName;
    std::map<std::string, size_t> m_pendingByAddress;
};

// The sign-up limit: at most perHour accounts created from one client address within an hour.
// Not thread-safe (the caller holds a lock). Free of sockets.
class SignUpLimiter {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kWindow{60 * 60};

    // maxTracked bounds the addresses kept, as SignInLimiter's.
    explicit SignUpLimiter(size_t perHour, size_t maxTracked = 100000)
        : m_perHour(perHour), m_maxTracked(maxTracked) {}

    // Takes one of the address's sign-ups for an attempt: 0 when it may go on, else the seconds
    // (at least 1) until the address may sign up again.
    long long Take(const std::string& address, Clock::time_point now);
    // Gives back the sign-up taken at `taken` by an attempt that created no account.
    void GiveBack(const std::string& address, Clock::time_point taken);

private:
    size_t m_perHour;
    size_t m_maxTracked;
    std::map<std::string, std::deque<Clock::time_point>> m_byAddress;
};

} // namespace exchange
