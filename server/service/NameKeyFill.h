// Gives the accounts and files kept from before names had keys (migration 0004) their keys, at
// start and before the service serves: PostgreSQL cannot compute them. Rows are taken by rising
// id, so of two that share a key the first made keeps it; the others are kept, marked
// key_shared, and told once, when they get their key.
#pragma once

#include <pqxx/connection>

#include <string>
#include <vector>

namespace exchange {

struct NameKeyFillResult {
    size_t keyed = 0;            // rows given their key
    std::vector<std::string> shared; // a sentence for each row kept with another's key
};

// All in one transaction under a lock, so that instances starting together fill once. False with
// error set when that fails (the database is then as it was).
bool FillNameKeys(pqxx::connection& connection, NameKeyFillResult& result, std::string& error);

} // namespace exchange
