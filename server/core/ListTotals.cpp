/*
 * Keeps list totals in one map under one mutex, stamping each with the caller's now; Find removes
 * an entry only when it is asked for and found too old, so others stay until they are replaced or
 * the map is cleared.
 */
#include "ListTotals.h"

namespace exchange {

std::string ListTotals::Key(const std::string& kind, const std::string& text) {
    // Neither holds a zero (ParseListQuery refuses it).
    return kind + '\0' + text;
}

std::optional<ListTotal> ListTotals::Find(const std::string& kind, const std::string& text,
                                          Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_totals.find(Key(kind, text));
    if (found == m_totals.end())
        return std::nullopt;
    if (now - found->second.made > m_keptFor) {
        m_totals.erase(found);
        return std::nullopt;
    }
    return found->second.total;
}

void ListTotals::Remember(const std::string& kind, const std::string& text,
                          const ListTotal& total, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the size is tested, so a full map is cleared even when the key is already in it.
    if (m_totals.size() >= m_capacity)
        m_totals.clear();
    m_totals[Key(kind, text)] = Entry{total, now};
}

size_t ListTotals::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_totals.size();
}

} // namespace exchange
