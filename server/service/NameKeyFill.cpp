/*
 * Computes the missing comparison keys in one transaction. It takes the fill's lock, walks the
 * accounts and then the files, writes a key for each row, and builds a sentence for a row whose
 * key already had a holder. The caller's result is replaced only after the commit, so a failure
 * leaves it as it was.
 */
#include "NameKeyFill.h"

#include "Http.h"
#include "NameKeys.h"
#include "Names.h"
#include "Queries.h"

#include <pqxx/pqxx>

namespace exchange {

bool FillNameKeys(pqxx::connection& connection, NameKeyFillResult& result, std::string& error) {
    NameKeyFillResult filled;
    try {
        pqxx::work tx(connection);
        // Locked before the rows are read: a second instance waits here and, once the first has
        // committed, finds no row without a key.
        queries::LockNameKeyFill(tx);
        const struct {
            queries::NamedTable table;
            const char* what;
        } tables[] = {{queries::NamedTable::Accounts, "account"},
                      {queries::NamedTable::Files, "file"}};
        for (const auto& t : tables) {
            for (const queries::UnkeyedRow& row : queries::UnkeyedRows(tx, t.table)) {
                // A name kept before is valid UTF-8; were it not, its folded form stands in.
                std::string key = NameKey(row.name);
                if (key.empty())
                    key = FoldName(row.name);
                std::optional<std::string> holder = queries::SetNameKey(tx, t.table, row.id, key);
                ++filled.keyed;
                if (holder) {
                    std::string line = std::string("the ") + t.what + " \"";
                    AppendLoggable(line, row.name);
                    line += "\" is the same name as \"";
                    AppendLoggable(line, *holder);
                    line += "\": both are kept, and a new name like them is refused";
                    filled.shared.push_back(std::move(line));
                }
            }
        }
        tx.commit();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    result = std::move(filled);
    return true;
}

} // namespace exchange
