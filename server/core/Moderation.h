// Trust and safety, the pure part: the roles of accounts and what each may do, the bodies of a
// report and of a moderator's action, the queries of the moderation pages and their cursors, the
// status a file shows its owner and the moderators, and the words of the admin command. Free of
// sockets.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// Roles are given only on the server's machine (the admin command), never through the API.
enum class Role { Member, Moderator, Administrator };

// "member", "moderator", "administrator".
std::string_view RoleName(Role role);
// The role of one of those names; nullopt for any other text (the database holds no other).
std::optional<Role> ParseRole(std::string_view name);

// Whether the role reaches the moderation API.
bool MayModerate(Role role);
// Whether an account of role actor may suspend or restore an account of role target: a member's
// by any moderator, a moderator's only by an administrator, an administrator's by nobody (its role
// is taken back on the machine first).
bool MayActOnAccount(Role actor, Role target);

// A report's and a moderator's texts hold at most this many characters (code points).
constexpr size_t kMaxReportTextLength = 2000;
constexpr size_t kMaxModerationReasonLength = 2000;

// The reasons a report may give.
bool IsReportReason(std::string_view reason);

// POST /v1/files/{name}/reports: {"reason": one of the reasons, "text": optional}.
struct ReportBody {
    std::string reason;
    std::string text;
};
// The body, or nullopt with error set to a sentence for a person.
std::optional<ReportBody> ParseReportBody(const nlohmann::json& body, std::string& error);

// A moderator's action: {"action": one of actions, "reason": ...}. The reason must be given (not
// blank) when reasonNeeded says so for the action; it is bounded either way.
struct ModerationAction {
    std::string action;
    std::string reason;
};
std::optional<ModerationAction> ParseModerationAction(
    const nlohmann::json& body, const std::vector<std::string_view>& actions,
    std::string_view reasonNeededFor, std::string& error);

// The state of a report.
bool IsReportState(std::string_view state);

// The query of a moderation page: limit, cursor (also as "after", as lists take it) and, for the
// report queue, state ("open" when not given).
constexpr size_t kDefaultModerationLimit = 50;
constexpr size_t kMaxModerationLimit = 200;
struct ModerationPageQuery {
    std::string state = "open";
    size_t limit = kDefaultModerationLimit;
    std::optional<int64_t> after; // the id the page goes on from
};
std::optional<ModerationPageQuery> ParseModerationPageQuery(std::string_view query,
                                                            bool takesState, std::string& error);

// A moderation page's cursor names the id of its last item.
std::string EncodeIdCursor(int64_t id);
std::optional<int64_t> DecodeIdCursor(std::string_view cursor);
// A positive id as a path gives it (decimal digits, no sign or leading zero).
std::optional<int64_t> ParseId(std::string_view text);

// What the file object carries for its owner and the moderators: "status" ("listed" or
// "hidden") and "status_reason" (the moderator's reason, null while listed).
void AddFileStatus(nlohmann::json& file, const std::optional<std::string>& hiddenReason);

// trazzle-exchange admin grant <account> moderator|administrator | revoke <account> [role] | list
struct AdminCommand {
    enum Action { Grant, Revoke, List } action = List;
    std::string account;
    std::optional<Role> role; // for Grant; for Revoke, the role the account must hold if given
};
std::optional<AdminCommand> ParseAdminCommand(const std::vector<std::string>& words,
                                              std::string& error);

// The server's arguments split into its options (with their values) and the words between them;
// admin is true when the first word is "admin", and words then hold the ones after it.
struct SplitArguments {
    bool admin = false;
    std::vector<std::string> options;
    std::vector<std::string> words;
};
SplitArguments SplitAdminArguments(const std::vector<std::string>& args);

} // namespace exchange
