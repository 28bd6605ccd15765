#include "ConnectionPool.h"

#include <pqxx/nontransaction>

namespace exchange {

ConnectionPool::ConnectionPool(std::string url, size_t size)
    : m_url(std::move(url)), m_slots(size) {
    for (size_t i = size; i > 0; --i)
        m_free.push_back(i - 1);
}

ConnectionPool::Lease ConnectionPool::Acquire() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_freed.wait(lock, [this] { return !m_free.empty(); });
    size_t slot = m_free.back();
    m_free.pop_back();
    Slot& s = m_slots[slot];
    if (s.generation != m_generation) {
        s.connection.reset();
        s.generation = m_generation;
    }
    return Lease(this, slot);
}

ConnectionPool::Lease::~Lease() {
    if (m_pool == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pool->m_mutex);
        m_pool->m_free.push_back(m_slot);
    }
    m_pool->m_freed.notify_one();
}

pqxx::connection& ConnectionPool::Lease::Connection() {
    Slot& s = m_pool->m_slots[m_slot];
    if (s.connection == nullptr || !s.connection->is_open()) {
        s.connection = std::make_unique<pqxx::connection>(m_pool->m_url);
        // Prepared statements save the parsing, and are planned for each call's values with the
        // table's statistics of the moment, never by a plan kept from a smaller table.
        pqxx::nontransaction tx(*s.connection);
        tx.exec("SET plan_cache_mode = force_custom_plan");
    }
    return *s.connection;
}

void ConnectionPool::Lease::Broken() {
    std::lock_guard<std::mutex> lock(m_pool->m_mutex);
    Slot& s = m_pool->m_slots[m_slot];
    s.connection.reset();
    ++m_pool->m_generation;
    s.generation = m_pool->m_generation;
}

} // namespace exchange
