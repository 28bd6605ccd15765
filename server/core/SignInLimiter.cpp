/*
 * Limits attempts by counting their times in a sliding window, held in memory in one deque per key
 * with the oldest in front. For a sign-in, Begin asks RetryAfter and, when the wait is 0, counts
 * the attempt as pending; End takes it off again and records a failure if there was one. Each
 * Begin that returned 0 therefore needs one End with the same address and name. A sign-up is
 * counted at once by Take and may be undone by GiveBack. The code here takes no lock, so calls on
 * one limiter must not overlap.
 */
#include "SignInLimiter.h"

namespace exchange {

namespace {

using Clock = std::chrono::steady_clock;
using Times = std::deque<Clock::time_point>;

void ExpireOlder(Times& times, Clock::time_point now, std::chrono::seconds window) {
    // Stops at the first time still inside the window, which relies on the times being in order.
    // One exactly a window old is already out.
    while (!times.empty() && times.front() + window <= now)
        times.pop_front();
}

// Keeps at most max entries: those whose times all lie outside the window go first, then the
// oldest.
template <typename Map>
void BoundEntries(Map& map, size_t max, Clock::time_point now, std::chrono::seconds window) {
    // The full pass over the map is made only when it has outgrown its bound.
    if (map.size() <= max)
        return;
    for (auto it = map.begin(); it != map.end();) {
        ExpireOlder(it->second, now, window);
        it = it->second.empty() ? map.erase(it) : std::next(it);
    }
    while (map.size() > max) {
        auto oldest = map.begin();
        for (auto it = map.begin(); it != map.end(); ++it) {
            // Compares the newest time of each entry, so the key that has been quiet longest goes
            // first. The pass above removed the empty deques, which makes back() valid.
            if (it->second.back() < oldest->second.back())
                oldest = it;
        }
        map.erase(oldest);
    }
}

} // namespace

void SignInLimiter::Expire(Times& times, Clock::time_point now) {
    ExpireOlder(times, now, kWindow);
}

// Gives 0 when another attempt may start, otherwise the seconds to wait. limit must be at least 1,
// or the index below would run past the end. With a limit of 5 and 5 recorded times, index 0
// decides: once it expires, 4 remain.
long long SignInLimiter::WaitBelow(Times& times, size_t limit, size_t pending,
                                   Clock::time_point now) {
    Expire(times, now);
    // Pending attempts count as if they had failed, so many started at once can't pass the limit
    // together. With a limit of 5, 3 failures and 1 pending let one more in; 3 and 2 don't.
    if (times.size() + pending < limit)
        return 0;
    if (times.size() < limit)
        return 1; // attempts in flight; they may yet succeed
    // The failure whose end of window brings the count below the limit.
    Clock::time_point freed = times[times.size() - limit] + kWindow;
    // Rounded up, so a caller who waits the full seconds finds the time outside the window: 0.2
    // seconds left gives 1.
    auto wait = std::chrono::ceil<std::chrono::seconds>(freed - now).count();
    return wait < 1 ? 1 : wait;
}

long long SignInLimiter::RetryAfter(const std::string& address, const std::string& foldedName,
                                    Clock::time_point now) {
    auto pendingOf = [](const auto& map, const auto& key) -> size_t {
        auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    };
    Times none;
    // Looked up with find, so merely asking adds no entry to the maps; the empty deque stands for
    // an unknown key.
    auto byAddress = m_byAddress.find(address);
    // The + 1 means an address is held back only when its failures and pending attempts exceed
    // m_addressFailures.
    long long wait = WaitBelow(byAddress != m_byAddress.end() ? byAddress->second : none,
                               m_addressFailures + 1, pendingOf(m_pendingByAddress, address), now);
    // Failures are counted for a name together with the address, so those from one address don't
    // hold up the same name elsewhere. The longer of the two waits is returned.
    auto key = std::make_pair(address, foldedName);
    auto byName = m_byName.find(key);
    long long forName = WaitBelow(byName != m_byName.end() ? byName->second : none, kNameFailures,
                                  pendingOf(m_pendingByName, key), now);
    return forName > wait ? forName : wait;
}

long long SignInLimiter::Begin(const std::string& address, const std::string& foldedName,
                               Clock::time_point now) {
    long long wait = RetryAfter(address, foldedName, now);
    // A refused attempt isn't counted as pending and so must not be passed to End.
    if (wait == 0) {
        ++m_pendingByName[{address, foldedName}];
        ++m_pendingByAddress[address];
    }
    return wait;
}

void SignInLimiter::End(const std::string& address, const std::string& foldedName,
                        Clock::time_point now, bool failed) {
    auto key = std::make_pair(address, foldedName);
    // Counts that reach 0 are erased, so the pending maps hold only keys with an attempt in
    // flight.
    if (auto it = m_pendingByName.find(key); it != m_pendingByName.end() && --it->second == 0)
        m_pendingByName.erase(it);
    if (auto it = m_pendingByAddress.find(address);
        it != m_pendingByAddress.end() && --it->second == 0)
        m_pendingByAddress.erase(it);
    // Recorded after the pending count is taken back, so the attempt isn't counted twice. A
    // success leaves earlier failures in place until they expire.
    if (failed)
        RecordFailure(address, foldedName, now);
}

template <typename Map> void SignInLimiter::Bound(Map& map, Clock::time_point now) {
    BoundEntries(map, m_maxTracked, now, kWindow);
}

void SignInLimiter::RecordFailure(const std::string& address, const std::string& foldedName,
                                  Clock::time_point now) {
    Times& byName = m_byName[{address, foldedName}];
    Expire(byName, now);
    byName.push_back(now);
    // More times than the limit aren't needed, as WaitBelow looks no further back than the
    // limit-th newest. The address deque below follows the same rule with its own limit.
    if (byName.size() > kNameFailures)
        byName.pop_front();
    Times& byAddress = m_byAddress[address];
    Expire(byAddress, now);
    byAddress.push_back(now);
    if (byAddress.size() > m_addressFailures + 1)
        byAddress.pop_front();
    // Bounding may erase entries, so it waits until the references byName and byAddress are no
    // longer used.
    Bound(m_byName, now);
    Bound(m_byAddress, now);
}

long long SignUpLimiter::Take(const std::string& address, Clock::time_point now) {
    Times& times = m_byAddress[address];
    ExpireOlder(times, now, kWindow);
    // A refused sign-up isn't recorded, so asking again doesn't lengthen the wait.
    if (times.size() >= m_perHour) {
        // The sign-up whose end of window brings the count below the limit.
        Clock::time_point freed = times[times.size() - m_perHour] + kWindow;
        auto wait = std::chrono::ceil<std::chrono::seconds>(freed - now).count();
        return wait < 1 ? 1 : wait;
    }
    times.push_back(now);
    BoundEntries(m_byAddress, m_maxTracked, now, kWindow);
    return 0;
}

// taken must be the very time that was passed to Take, as it is found by equality. A time that has
// expired or been dropped by the bound is passed over silently.
void SignUpLimiter::GiveBack(const std::string& address, Clock::time_point taken) {
    auto it = m_byAddress.find(address);
    if (it == m_byAddress.end())
        return;
    for (auto t = it->second.begin(); t != it->second.end(); ++t) {
        if (*t == taken) {
            // Erases one time only, so of two sign-ups at the same instant the other still counts.
            // The loop ends here because erase invalidates the iterator.
            it->second.erase(t);
            break;
        }
    }
    if (it->second.empty())
        m_byAddress.erase(it);
}

} // namespace exchange
