/*
 * Brings the schema up to the list in Migrations(), with the lock, the check of what is recorded
 * and the changes all in one transaction.
 */
#include "Migrations.h"

#include <pqxx/pqxx>

#include <set>

namespace exchange {

namespace {

constexpr long long kMigrationLock = 0x5472617a7a6c65; // one lock for every instance

} // namespace

bool ApplyMigrations(pqxx::connection& connection, std::vector<std::string>& applied,
                     std::string& error) {
    try {
        pqxx::work tx(connection);
        // Held until the transaction ends: a second instance waits here, then reads the numbers
        // the first has committed. Taken after that read, both could run the same migration.
        tx.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
        tx.exec("CREATE TABLE IF NOT EXISTS schema_migrations ("
                " number integer PRIMARY KEY, name text NOT NULL,"
                " applied timestamptz NOT NULL DEFAULT now())");
        std::set<int> done;
        for (const auto& row : tx.exec("SELECT number FROM schema_migrations"))
            done.insert(row[0].as<int>());
        for (const Migration& m : Migrations()) {
            if (done.count(m.number) != 0)
                continue;
            tx.exec(m.sql);
            tx.exec_params("INSERT INTO schema_migrations (number, name) VALUES ($1, $2)", m.number,
                           std::string(m.name));
            applied.push_back(m.name);
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        // These names belong to the transaction just rolled back: if the third migration fails,
        // the two before it are undone too.
        applied.clear();
        return false;
    }
}

} // namespace exchange
