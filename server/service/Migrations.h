// The schema's numbered migrations (server/migrations/<number>_<what>.sql, built into the
// program) and their application at start.
#pragma once

#include <pqxx/connection>

#include <string>
#include <vector>

namespace exchange {

struct Migration {
    int number;
    const char* name;
    const char* sql;
};

// Every migration, by rising number.
const std::vector<Migration>& Migrations();

// Applies the migrations the database has not recorded, all in one transaction under a lock, so
// that instances starting together apply each once. False with error set when that fails (the
// database is then as it was).
bool ApplyMigrations(pqxx::connection& connection, std::vector<std::string>& applied,
                     std::string& error);

} // namespace exchange
