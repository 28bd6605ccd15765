#include "SignInLimiter.h"

namespace exchange {

void SignInLimiter::Expire(Times& times, Clock::time_point now) {
    while (!times.empty() && times.front() + kWindow <= now)
        times.pop_front();
}

long long SignInLimiter::WaitBelow(Times& times, size_t limit, Clock::time_point now) {
    Expire(times, now);
    if (times.size() < limit)
        return 0;
    // The failure whose end of window brings the count below the limit.
    Clock::time_point freed = times[times.size() - limit] + kWindow;
    auto wait = std::chrono::ceil<std::chrono::seconds>(freed - now).count();
    return wait < 1 ? 1 : wait;
}

long long SignInLimiter::RetryAfter(const std::string& address, const std::string& foldedName,
                                    Clock::time_point now) {
    long long wait = 0;
    if (auto it = m_byAddress.find(address); it != m_byAddress.end())
        wait = WaitBelow(it->second, kAddressFailures + 1, now);
    if (auto it = m_byName.find({address, foldedName}); it != m_byName.end()) {
        long long byName = WaitBelow(it->second, kNameFailures, now);
        wait = byName > wait ? byName : wait;
    }
    return wait;
}

template <typename Map> void SignInLimiter::Bound(Map& map, Clock::time_point now) {
    if (map.size() <= m_maxTracked)
        return;
    for (auto it = map.begin(); it != map.end();) {
        Expire(it->second, now);
        it = it->second.empty() ? map.erase(it) : std::next(it);
    }
    while (map.size() > m_maxTracked) {
        auto oldest = map.begin();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it->second.back() < oldest->second.back())
                oldest = it;
        }
        map.erase(oldest);
    }
}

void SignInLimiter::RecordFailure(const std::string& address, const std::string& foldedName,
                                  Clock::time_point now) {
    Times& byName = m_byName[{address, foldedName}];
    Expire(byName, now);
    byName.push_back(now);
    if (byName.size() > kNameFailures)
        byName.pop_front();
    Times& byAddress = m_byAddress[address];
    Expire(byAddress, now);
    byAddress.push_back(now);
    if (byAddress.size() > kAddressFailures + 1)
        byAddress.pop_front();
    Bound(m_byName, now);
    Bound(m_byAddress, now);
}

} // namespace exchange
