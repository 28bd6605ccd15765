// Answers kept in memory by a key, for those the service is asked for again and again: list
// pages for a moment and pictures for good (a picture is named by its bytes, so what is kept of
// it never goes stale). Bounded by bytes: past them, the least recently used go first. A change
// of what the answers show forgets them all (Forget), and an answer read before the change is
// not kept after it (Generation). Safe to use from several threads. Free of sockets.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace exchange {

struct KeptAnswer {
    std::string mediaType;
    std::string body;
};

class AnswerCache {
public:
    using Clock = std::chrono::steady_clock;

    // keptFor: how long an answer holds once kept (zero: until it is pushed out); maxBytes: what
    // the kept keys and bodies may take in all (zero keeps nothing); an answer of more than
    // maxBytes / 8 is not kept, so that one alone never empties the cache.
    AnswerCache(std::chrono::milliseconds keptFor, size_t maxBytes)
        : m_keptFor(keptFor), m_maxBytes(maxBytes) {}
    AnswerCache(const AnswerCache&) = delete;
    AnswerCache& operator=(const AnswerCache&) = delete;

    // The answer kept under key, unless it is older than keptFor at now; null when there is none.
    // Past keptFor, as nginx's proxy_cache_use_stale updating does, the first to ask is given
    // null and makes the answer anew while the others are given the one kept, for up to keptFor
    // more (then another is given null); past three times keptFor, everyone is given null.
    std::shared_ptr<const KeptAnswer> Find(std::string_view key, Clock::time_point now);

    // Read before the answer is made, and given to Keep with it.
    uint64_t Generation() const;

    // Keeps the answer under key, made at now from what was read after generation was read; not
    // when the answers were forgotten since, or it is too large.
    void Keep(std::string key, KeptAnswer answer, uint64_t generation, Clock::time_point now);

    // Forgets every answer; those made before are not kept either.
    void Forget();
    // Forgets the answer kept under key, if any.
    void Remove(std::string_view key);

    size_t Bytes() const;
    size_t Size() const;

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const KeptAnswer> answer;
        Clock::time_point kept;
        Clock::time_point renewing; // since when one makes it anew; kept when none does
        size_t bytes = 0;
    };
    using Order = std::list<Entry>; // the most recently used first

    void Drop(Order::iterator entry); // with m_mutex held

    const std::chrono::milliseconds m_keptFor;
    const size_t m_maxBytes;
    mutable std::mutex m_mutex;
    Order m_order;
    std::unordered_map<std::string_view, Order::iterator> m_entries; // keys in m_order's entries
    size_t m_bytes = 0;
    uint64_t m_generation = 0;
};

} // namespace exchange
