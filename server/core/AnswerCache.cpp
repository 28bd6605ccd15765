/*
 * Keeps a list of entries in order of use and a map from key to list node, changed together under
 * one mutex. Find moves a hit to the front, and Keep drops entries from the back until the new one
 * fits. On a null from Find, a caller reads Generation, makes the answer and passes both to Keep.
 */
#include "AnswerCache.h"

namespace exchange {

namespace {

// What an entry costs beyond its key and body: the list node, the map's slot, the answer.
constexpr size_t kEntryOverhead = 160;

} // namespace

std::shared_ptr<const KeptAnswer> AnswerCache::Find(std::string_view key, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    Order::iterator entry = found->second;
    if (m_keptFor.count() > 0 && now - entry->kept >= m_keptFor) {
        if (now - entry->kept >= 3 * m_keptFor) {
            Drop(entry);
            return nullptr;
        }
        // The caller given null claims the renewal. With keptFor 1 s and a claim at 1.2 s, others
        // get the old answer until 2.2 s.
        if (entry->renewing == entry->kept || now - entry->renewing >= m_keptFor) {
            entry->renewing = now;
            return nullptr;
        }
    }
    // splice moves the node itself, so the map's iterator and key view stay valid.
    m_order.splice(m_order.begin(), m_order, entry);
    return entry->answer;
}

uint64_t AnswerCache::Generation() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

void AnswerCache::Keep(std::string key, KeptAnswer answer, uint64_t generation,
                       Clock::time_point now) {
    const size_t bytes = key.size() + answer.body.size() + answer.mediaType.size() + kEntryOverhead;
    if (bytes > m_maxBytes / 8)
        return;
    auto kept = std::make_shared<const KeptAnswer>(std::move(answer));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation)
        return;
    if (auto found = m_entries.find(key); found != m_entries.end())
        Drop(found->second);
    while (!m_order.empty() && m_bytes + bytes > m_maxBytes)
        Drop(std::prev(m_order.end()));
    // The node goes in first: the map's key must view the string stored there.
    m_order.push_front(Entry{std::move(key), std::move(kept), now, now, bytes});
    m_entries.emplace(m_order.front().key, m_order.begin());
    m_bytes += bytes;
}

void AnswerCache::Forget() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_generation;
    m_entries.clear();
    m_order.clear();
    m_bytes = 0;
}

void AnswerCache::Remove(std::string_view key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto found = m_entries.find(key); found != m_entries.end())
        Drop(found->second);
}

size_t AnswerCache::Bytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

size_t AnswerCache::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

void AnswerCache::Drop(Order::iterator entry) {
    m_bytes -= entry->bytes;
    // Erased before the node, whose string the map's key views.
    m_entries.erase(entry->key);
    m_order.erase(entry);
}

} // namespace exchange
