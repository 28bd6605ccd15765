/*
 * Takes reports of files from signed-in accounts, and lets moderators go through those reports,
 * hide or restore files, suspend or restore accounts and read the audit entries. A handler first
 * settles who is asking, then checks the request's name, number, query or body, and only then
 * opens its transaction. What changes data writes its audit entry in the same transaction, so
 * neither is stored without the other. A refusal returned before the commit rolls back whatever
 * the transaction had done.
 */
#include "ModerationHandlers.h"

#include "AccountHandlers.h"
#include "Answers.h"
#include "FileHandlers.h"
#include "Moderation.h"
#include "Names.h"
#include "Pages.h"
#include "Queries.h"
#include "Records.h"

#include <pqxx/pqxx>

#include <map>

namespace exchange {

namespace {

using nlohmann::json;

// The signed-in moderator of a request, or the answer that refuses it.
struct ModeratorCheck {
    // Moderator() sets either this or the refusal, never both, so an empty account means that the
    // refusal is the answer to send.
    std::optional<queries::AccountRow> account;
    Response refusal;
};

// Being signed in and having the role are told apart: without an account the answer asks for a
// sign-in, while an account without the role gets 403 under its own name.
ModeratorCheck Moderator(const Request& request, pqxx::connection& connection) {
    ModeratorCheck check;
    std::optional<queries::AccountRow> account = SignedIn(request, connection);
    if (!account)
        check.refusal = NeedsSignIn();
    else if (!MayModerate(account->role))
        check.refusal = Refused(403, "Only the exchange's moderators may do this.", account->name);
    else
        check.account = std::move(account);
    return check;
}

// The moderator of a request for a page and the page's query; without the query, the answer that
// refuses the request is in moderator.refusal.
struct PageRequest {
    ModeratorCheck moderator;
    std::optional<ModerationPageQuery> page;
};

// A bad query puts its 400 into the moderator's refusal while the account stays set. Callers must
// therefore test page, not moderator.account, to know whether to go on.
PageRequest ModeratorPage(const Request& request, pqxx::connection& connection, bool takesState) {
    PageRequest asked{Moderator(request, connection), std::nullopt};
    if (!asked.moderator.account)
        return asked;
    std::string error;
    asked.page = ParseModerationPageQuery(request.route.query, takesState, error);
    if (!asked.page)
        asked.moderator.refusal = Refused(400, error, asked.moderator.account->name);
    return asked;
}

// A file as the moderators see it: its status, and its versions.
json ModeratorFileObject(pqxx::transaction_base& tx, int64_t fileId) {
    // Reads through the caller's transaction, so a change made there earlier shows in the object
    // before it is committed.
    queries::FileRow row = queries::FileById(tx, fileId);
    json object = FileObject(row.summary);
    AddFileStatus(object, row.hiddenReason);
    object["versions"] = VersionList(tx, fileId);
    return object;
}

// The file object is taken by value: Queue passes a copy of the one it keeps for further reports,
// and CloseReport hands over a temporary.
json ReportObject(const queries::ReportRow& report, json file) {
    return {{"id", report.id},       {"file", std::move(file)},     {"reason", report.reason},
            {"text", report.text},   {"reporter", report.reporter}, {"created", report.created},
            {"state", report.state}};
}

// The reason alone decides the status: with the reason "spam" the object says "suspended" and
// "spam", with nullopt it says "active" and null.
json AccountObject(const std::string& name, Role role,
                   const std::optional<std::string>& suspendedReason) {
    return {{"name", name},
            {"role", RoleName(role)},
            {"status", suspendedReason ? "suspended" : "active"},
            {"status_reason", suspendedReason ? json(*suspendedReason) : json()}};
}

Response NoSuchFile(const std::string& account) {
    return Refused(404, "There is no file of this name on the exchange.", account);
}

} // namespace

// Needs a signed-in account but no role. The checks that need no database work beyond the sign-in
// come first, so a bad name or body is refused before a transaction is opened.
Response ModerationHandlers::Report(Request& request, ConnectionPool::Lease& lease) {
    pqxx::connection& connection = lease.Connection();
    std::optional<queries::AccountRow> account = SignedIn(request, connection);
    if (!account)
        return NeedsSignIn();
    auto refuse = [&account](unsigned status, const std::string& text) {
        return Refused(status, text, account->name);
    };
    if (!request.route.nameDecoded || !IsExchangeFileName(request.route.name))
        return refuse(400, "This is not a name the exchange takes.");
    std::string error;
    std::optional<ReportBody> report = ParseReportBody(ParseObject(request.body), error);
    if (!report)
        return refuse(400, error);

    pqxx::work tx(connection);
    std::optional<queries::FileArchiveRow> file =
        queries::FileArchive(tx, FoldName(request.route.name));
    // A hidden file that this account may not see gets the same 404 as one that does not exist, so
    // a report cannot be used to find out which names are hidden.
    if (!file || (file->hidden && !SeesUnlisted(account, file->ownerId)))
        return NoSuchFile(account->name);
    // Comes before the two checks below, which must not run side by side for one account: two
    // requests that both counted the same earlier reports could together pass the hourly limit.
    queries::LockReporter(tx, account->id);
    const std::string again = "You have reported this file already; the moderators have not yet "
                              "closed that report.";
    // Checked before the hourly limit, so repeating an open report gets 409 even when the account
    // has no reports left this hour.
    if (queries::HasOpenReport(tx, file->fileId, account->id))
        return refuse(409, again);
    // A value here means the limit is reached, and it is the number of seconds to wait: 120 is
    // sent as "Retry-After: 120". The limit in the text is the same setting the query was given.
    if (std::optional<long long> wait =
            queries::ReportWaitSeconds(tx, account->id, m_config.reportsPerHour)) {
        Response r = refuse(429, "This account has made " +
                                     std::to_string(m_config.reportsPerHour) +
                                     " reports in the last hour; try again later.");
        r.headers.emplace_back("Retry-After", std::to_string(*wait));
        return r;
    }
    std::optional<queries::ReportRow> made =
        queries::InsertReport(tx, file->fileId, account->id, report->reason, report->text);
    if (!made) // another request of the account's made it meanwhile
        return refuse(409, again);
    // The audit entry takes the file's name from its row, not from the request, whose spelling may
    // differ since the file is looked up by the folded name.
    queries::InsertAudit(tx, account->name, "report", queries::FileById(tx, file->fileId).summary.name,
                         report->reason);
    tx.commit();
    Response answer = Answer(201, {{"id", made->id},
                                   {"reason", made->reason},
                                   {"text", made->text},
                                   {"created", made->created}});
    answer.account = account->name;
    return answer;
}

Response ModerationHandlers::Queue(Request& request, ConnectionPool::Lease& lease) {
    PageRequest asked = ModeratorPage(request, lease.Connection(), true);
    if (!asked.page)
        return std::move(asked.moderator.refusal);
    // name and page point into asked, which has to stay alive and unmoved until the answer is
    // built.
    const std::string& name = asked.moderator.account->name;
    const ModerationPageQuery* page = &*asked.page;
    pqxx::read_transaction tx(lease.Connection());
    // Asks for one row more than the page holds, so that a further page can be noticed without
    // counting: a limit of 50 reads up to 51 rows. Without a cursor the page starts from 0.
    std::vector<queries::ReportRow> rows = queries::ReportsPage(
        tx, page->state, page->after.value_or(0), static_cast<long>(page->limit + 1));
    std::map<int64_t, json> files; // a file reported many times is read once
    Page reports = TakePage(
        rows, page->limit, m_config.maxListBytes,
        [&](const queries::ReportRow& row) {
            // Three reports of one file build its object, with the queries for its row and
            // versions, once; the other two copy it from the map.
            auto file = files.find(row.fileId);
            if (file == files.end())
                file = files.emplace(row.fileId, ModeratorFileObject(tx, row.fileId)).first;
            return ReportObject(row, file->second);
        },
        [](const queries::ReportRow& row) { return EncodeIdCursor(row.id); });
    // Must follow TakePage, whose callback still reads files through tx.
    tx.commit();
    Response answer =
        Answer(200, {{"reports", std::move(reports.items)}, {"next", std::move(reports.next)}});
    answer.account = name;
    return answer;
}

Response ModerationHandlers::CloseReport(Request& request, ConnectionPool::Lease& lease) {
    ModeratorCheck moderator = Moderator(request, lease.Connection());
    if (!moderator.account)
        return std::move(moderator.refusal);
    const std::string& name = moderator.account->name;
    // Text that is not a number gets the same 404 as a number no report has.
    std::optional<int64_t> id = ParseId(request.route.name);
    if (!id)
        return Refused(404, "There is no report of this number.", name);
    std::string error;
    std::optional<ModerationAction> action =
        ParseModerationAction(ParseObject(request.body), {"dismiss", "resolve"}, "", error);
    if (!action)
        return Refused(400, error, name);
    pqxx::work tx(lease.Connection());
    // Only two actions are accepted above, so what is not "dismiss" is "resolve" and stores
    // "resolved".
    std::optional<queries::ReportRow> closed =
        queries::CloseReport(tx, *id, action->action == "dismiss" ? "dismissed" : "resolved");
    if (!closed) {
        // Closing is tried first, and the report is looked up only when nothing was closed. That
        // tells an unknown number (404) from a report closed before (409), whose state goes into
        // the text.
        std::optional<queries::ReportRow> report = queries::Report(tx, *id);
        if (!report)
            return Refused(404, "There is no report of this number.", name);
        return Refused(409, "This report is closed already (" + report->state + ").", name);
    }
    // The audit's action is the request's word with a suffix, such as "dismiss_report", and its
    // subject is the report's number.
    queries::InsertAudit(tx, name, action->action + "_report", std::to_string(closed->id),
                         action->reason);
    json item = ReportObject(*closed, ModeratorFileObject(tx, closed->fileId));
    tx.commit();
    Response answer = Answer(200, item);
    answer.account = name;
    return answer;
}

Response ModerationHandlers::ModerateFile(Request& request, ConnectionPool::Lease& lease) {
    ModeratorCheck moderator = Moderator(request, lease.Connection());
    if (!moderator.account)
        return std::move(moderator.refusal);
    const std::string& name = moderator.account->name;
    if (!request.route.nameDecoded || !IsExchangeFileName(request.route.name))
        return Refused(400, "This is not a name the exchange takes.", name);
    std::string error;
    std::optional<ModerationAction> action =
        ParseModerationAction(ParseObject(request.body), {"hide", "restore"}, "hide", error);
    if (!action)
        return Refused(400, error, name);
    pqxx::work tx(lease.Connection());
    std::optional<queries::LockedFileRow> file =
        queries::LockFile(tx, FoldName(request.route.name));
    // A row with an empty etag is treated as no file at all, so it can be neither hidden nor
    // restored.
    if (!file || file->etag.empty())
        return NoSuchFile(name);
    bool hide = action->action == "hide";
    // The reason doubles as the switch: hide stores one, restore passes nullopt. A reason given
    // with a restore goes only into the audit entry.
    queries::SetHidden(tx, file->id,
                       hide ? std::optional<std::string>(action->reason) : std::nullopt);
    // Read after SetHidden in the same transaction, so the answer shows the new status; it also
    // supplies the file's stored name for the audit entry.
    json object = ModeratorFileObject(tx, file->id);
    queries::InsertAudit(tx, name, action->action + "_file", object["name"].get<std::string>(),
                         action->reason);
    tx.commit();
    Response answer = Answer(200, object);
    answer.account = name;
    return answer;
}

Response ModerationHandlers::ModerateAccount(Request& request, ConnectionPool::Lease& lease) {
    ModeratorCheck moderator = Moderator(request, lease.Connection());
    if (!moderator.account)
        return std::move(moderator.refusal);
    const queries::AccountRow& actor = *moderator.account;
    if (!request.route.nameDecoded || !IsExchangeAccountName(request.route.name))
        return Refused(400, "This is not an account name the exchange takes.", actor.name);
    std::string error;
    std::optional<ModerationAction> action = ParseModerationAction(
        ParseObject(request.body), {"suspend", "restore"}, "suspend", error);
    if (!action)
        return Refused(400, error, actor.name);
    pqxx::work tx(lease.Connection());
    // The target's id and role come from here, and the refusals below rest on them, so this has to
    // precede the first write.
    std::optional<queries::ModeratedAccountRow> target =
        queries::LockAccount(tx, FoldName(request.route.name));
    if (!target)
        return Refused(404, "There is no account of this name.", actor.name);
    // Tested before the roles are compared, so that moderators and administrators alike get this
    // answer for their own account.
    if (target->id == actor.id)
        return Refused(403, "A moderator cannot suspend or restore their own account.", actor.name);
    if (!MayActOnAccount(actor.role, target->role))
        return Refused(403,
                       target->role == Role::Administrator
                           ? "An administrator's account is not suspended through the API: its "
                             "role is taken back on the exchange's machine first."
                           : "Only an administrator may suspend or restore a moderator.",
                       actor.name);
    // Stays empty for a restore. This one value decides what is stored, whether sessions are
    // deleted and which status the answer gives.
    std::optional<std::string> suspended;
    if (action->action == "suspend")
        suspended = action->reason;
    queries::SetSuspended(tx, target->id, suspended);
    // Its sessions end with the commit: its next request is not signed in.
    if (suspended)
        queries::DeleteSessionsOf(tx, target->id);
    // Takes the reason from the action, not from suspended, so that a reason given with a restore
    // is recorded too.
    queries::InsertAudit(tx, actor.name, action->action + "_account", target->name,
                         action->reason);
    tx.commit();
    Response answer = Answer(200, AccountObject(target->name, target->role, suspended));
    answer.account = actor.name;
    return answer;
}

Response ModerationHandlers::Audit(Request& request, ConnectionPool::Lease& lease) {
    PageRequest asked = ModeratorPage(request, lease.Connection(), false);
    if (!asked.page)
        return std::move(asked.moderator.refusal);
    const std::string& name = asked.moderator.account->name;
    const ModerationPageQuery* page = &*asked.page;
    // A single query fills the whole page, so there is nothing to commit and no second read that
    // would have to agree with it.
    pqxx::nontransaction tx(lease.Connection());
    std::vector<queries::AuditRow> rows =
        queries::AuditPage(tx, page->after.value_or(0), static_cast<long>(page->limit + 1));
    Page entries = TakePage(
        rows, page->limit, m_config.maxListBytes,
        [](const queries::AuditRow& row) {
            return json{{"id", row.id},           {"at", row.at},
                        {"actor", row.actor},     {"action", row.action},
                        {"subject", row.subject}, {"reason", row.reason}};
        },
        [](const queries::AuditRow& row) { return EncodeIdCursor(row.id); });
    Response answer =
        Answer(200, {{"audit", std::move(entries.items)}, {"next", std::move(entries.next)}});
    answer.account = name;
    return answer;
}

} // namespace exchange
