/*
 * Lists, grants and revokes the roles of accounts from the command line, straight on the database.
 * RunAdmin connects, brings the schema up to date for any command, and hands over to List or
 * Change. Change stores a new role and its audit row in one transaction, so neither exists without
 * the other. Failures end as a line on err and status 1, whether returned or thrown.
 */
#include "Admin.h"

#include "Migrations.h"
#include "Names.h"
#include "Queries.h"

#include <pqxx/pqxx>

namespace exchange {

namespace {

// "a moderator", "an administrator".
std::string WithArticle(Role role) {
    return (role == Role::Administrator ? "an " : "a ") + std::string(RoleName(role));
}

int Fail(std::FILE* err, const std::string& text) {
    std::fprintf(err, "trazzle-exchange: %s\n", text.c_str());
    return 1;
}

int List(pqxx::connection& connection, std::FILE* out) {
    pqxx::read_transaction tx(connection);
    std::vector<queries::ModeratedAccountRow> accounts = queries::AccountsWithRoles(tx);
    if (accounts.empty())
        std::fputs("No account holds a role.\n", out);
    // Padded to 13 columns, the length of "administrator", so that the names line up.
    for (const queries::ModeratedAccountRow& a : accounts)
        std::fprintf(out, "%-13s  %s%s\n", std::string(RoleName(a.role)).c_str(), a.name.c_str(),
                     a.suspendedReason ? "  (suspended)" : "");
    return 0;
}

int Change(pqxx::connection& connection, const AdminCommand& command, const std::string& actor,
           std::FILE* out, std::FILE* err) {
    pqxx::work tx(connection);
    // The look-up uses the folded spelling; the later messages and the audit use account->name,
    // the stored one.
    std::optional<queries::ModeratedAccountRow> account =
        queries::LockAccount(tx, FoldName(command.account));
    // Returning without a commit rolls the transaction back, here and in the other early returns,
    // none of which has written anything yet.
    if (!IsExchangeAccountName(command.account) || !account)
        return Fail(err, "no account is named \"" + command.account + "\"");
    const std::string& name = account->name;
    if (command.action == AdminCommand::Grant) {
        Role role = command.role.value_or(Role::Moderator);
        // Granting the role already held succeeds with status 0, but adds no audit row.
        if (account->role == role) {
            std::fprintf(out, "%s is %s already\n", name.c_str(), WithArticle(role).c_str());
            return 0;
        }
        // The new role replaces the old one: an administrator granted moderator ends as a
        // moderator, and the audit row says "was an administrator".
        queries::SetRole(tx, account->id, role);
        queries::InsertAudit(tx, actor, "grant_" + std::string(RoleName(role)), name,
                             account->role == Role::Member
                                 ? std::string()
                                 : "was " + WithArticle(account->role));
        tx.commit();
        std::fprintf(out, "%s is now %s\n", name.c_str(), WithArticle(role).c_str());
        return 0;
    }
    // A role named in the command must be the one held, so revoking moderator from an
    // administrator fails and changes nothing. With no role named, whichever role is held is taken
    // away.
    if (command.role && account->role != *command.role)
        return Fail(err, name + " is not " + WithArticle(*command.role) +
                             (account->role == Role::Member
                                  ? " (it holds no role)"
                                  : " (it is " + WithArticle(account->role) + ")"));
    if (account->role == Role::Member) {
        std::fprintf(out, "%s holds no role\n", name.c_str());
        return 0;
    }
    // account was read before this change and is not updated by it, so its role still names the
    // old one in the audit row and the message below.
    queries::SetRole(tx, account->id, Role::Member);
    queries::InsertAudit(tx, actor, "revoke_" + std::string(RoleName(account->role)), name, "");
    tx.commit();
    std::fprintf(out, "%s is no longer %s\n", name.c_str(), WithArticle(account->role).c_str());
    return 0;
}

} // namespace

int RunAdmin(const Config& config, const AdminCommand& command, const std::string& actor,
             std::FILE* out, std::FILE* err) {
    try {
        pqxx::connection connection(config.databaseUrl);
        std::vector<std::string> applied;
        std::string error;
        if (!ApplyMigrations(connection, applied, error))
            return Fail(err, "the schema cannot be brought up to date: " + error);
        // Written to err, so that out carries only the command's own lines.
        for (const std::string& name : applied)
            std::fprintf(err, "trazzle-exchange: schema: applied %s\n", name.c_str());
        return command.action == AdminCommand::List ? List(connection, out)
                                                    : Change(connection, command, actor, out, err);
    } catch (const pqxx::broken_connection& e) {
        // This handler must stay ahead of the one for std::exception, a base of broken_connection,
        // which would otherwise catch it first.
        return Fail(err, std::string("the database cannot be reached: ") + e.what());
    } catch (const std::exception& e) {
        return Fail(err, std::string("the database failed: ") + e.what());
    }
}

} // namespace exchange
