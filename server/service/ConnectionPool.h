// A fixed number of PostgreSQL connections shared by the request workers. A connection is made
// when first needed and made anew after the database went away, so a restarted database serves
// again without a restart of the server.
#pragma once

#include <pqxx/connection>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace exchange {

class ConnectionPool {
public:
    ConnectionPool(std::string url, size_t size);

    // One connection, owned by the lease until it ends.
    class Lease {
    public:
        Lease(Lease&& other) noexcept : m_pool(other.m_pool), m_slot(other.m_slot) {
            other.m_pool = nullptr;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        // Connects when the slot has no open connection; throws pqxx::broken_connection when
        // the database cannot be reached.
        pqxx::connection& Connection();
        // The database went away under this connection: it and every idle one are made anew.
        void Broken();

    private:
        friend class ConnectionPool;
        Lease(ConnectionPool* pool, size_t slot) : m_pool(pool), m_slot(slot) {}
        ConnectionPool* m_pool;
        size_t m_slot;
    };

    // Waits for a free connection.
    Lease Acquire();

private:
    struct Slot {
        std::unique_ptr<pqxx::connection> connection;
        unsigned generation = 0;
    };

    std::string m_url;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<Slot> m_slots;
    std::vector<size_t> m_free;
    unsigned m_generation = 0; // rises each time the database is found gone
};

} // namespace exchange
