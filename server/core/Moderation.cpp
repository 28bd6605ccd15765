/*
 * Reads and checks what moderation requests and the admin command line bring in, and holds the
 * rules on which role may act on which. The parsers that take an error stop at the first fault,
 * put a sentence in it and return nullopt, so a caller gets a filled struct only when everything
 * passed. Reports and actions share TakeBoundedText for their free texts, and page cursors end in
 * ParseId. For the command line, SplitAdminArguments parts options from words and drops the
 * leading admin, which leaves the words in the form ParseAdminCommand reads.
 */
#include "Moderation.h"

#include "Encodings.h"
#include "ListQuery.h"
#include "Routes.h"
#include "Text.h"

#include <algorithm>
#include <charconv>

namespace exchange {

namespace {

constexpr std::string_view kReportReasons[] = {"offensive", "stolen", "broken", "malicious",
                                               "other"};
constexpr std::string_view kReportStates[] = {"open", "dismissed", "resolved"};

// Works on the fixed arrays and on a caller's vector alike; the match is exact, case included.
bool OneOf(std::string_view text, const auto& list) {
    return std::find(std::begin(list), std::end(list), text) != std::end(list);
}

// An empty text is blank too, as there is nothing to find in it. Only these four ASCII characters
// count as blanks.
bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The optional text member key of body within maxLength characters; false with error set when it
// is there but not such a text.
bool TakeBoundedText(const nlohmann::json& body, const char* key, size_t maxLength,
                     std::string& out, std::string& error) {
    // Emptied first, so that an absent or null member succeeds with an empty text.
    out.clear();
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return true;
    if (!it->is_string()) {
        error = std::string("The ") + key + " must be a text.";
        return false;
    }
    const std::string& text = it->get_ref<const std::string&>();
    // maxLength counts characters, not bytes. The UTF-8 test comes first, so that Utf8Length only
    // counts a text that passed it.
    if (!IsValidUtf8(text) || text.find('\0') != std::string::npos ||
        Utf8Length(text) > maxLength) {
        error = std::string("The ") + key + " must be a text of at most " +
                std::to_string(maxLength) + " characters.";
        return false;
    }
    out = text;
    return true;
}

} // namespace

std::string_view RoleName(Role role) {
    switch (role) {
    case Role::Moderator:
        return "moderator";
    case Role::Administrator:
        return "administrator";
    case Role::Member:
        // Leaves the switch for the return below it, so that a value outside the enum is also
        // named as the lowest role.
        break;
    }
    return "member";
}

std::optional<Role> ParseRole(std::string_view name) {
    // Comparing with RoleName keeps the spellings in one place. A new role must be added to this
    // list too, or its name is not recognised.
    for (Role role : {Role::Member, Role::Moderator, Role::Administrator})
        if (name == RoleName(role))
            return role;
    return std::nullopt;
}

bool MayModerate(Role role) {
    return role == Role::Moderator || role == Role::Administrator;
}

// The target must rank below the actor: moderators act on members, administrators on members and
// moderators, and nobody on an administrator, not even another one.
bool MayActOnAccount(Role actor, Role target) {
    switch (target) {
    case Role::Member:
        return MayModerate(actor);
    case Role::Moderator:
        return actor == Role::Administrator;
    case Role::Administrator:
        break;
    }
    return false;
}

bool IsReportReason(std::string_view reason) {
    return OneOf(reason, kReportReasons);
}

bool IsReportState(std::string_view state) {
    return OneOf(state, kReportStates);
}

std::optional<ReportBody> ParseReportBody(const nlohmann::json& body, std::string& error) {
    if (!body.is_object()) {
        error = "The body must be a JSON object with a reason and a text.";
        return std::nullopt;
    }
    ReportBody report;
    auto reason = body.find("reason");
    // The type is tested before get_ref, which throws when the value is not a string.
    if (reason == body.end() || !reason->is_string() ||
        !IsReportReason(reason->get_ref<const std::string&>())) {
        error = "The reason must be one of offensive, stolen, broken, malicious or other.";
        return std::nullopt;
    }
    report.reason = reason->get<std::string>();
    if (!TakeBoundedText(body, "text", kMaxReportTextLength, report.text, error))
        return std::nullopt;
    return report;
}

std::optional<ModerationAction> ParseModerationAction(
    const nlohmann::json& body, const std::vector<std::string_view>& actions,
    std::string_view reasonNeededFor, std::string& error) {
    // Joins the actions for the error sentences: one stands alone, two read "a or b", three "a, b
    // or c".
    std::string list;
    for (size_t i = 0; i < actions.size(); ++i)
        list += std::string(i == 0 ? "" : i + 1 == actions.size() ? " or " : ", ") +
                std::string(actions[i]);
    if (!body.is_object()) {
        error = "The body must be a JSON object with an action (" + list + ").";
        return std::nullopt;
    }
    ModerationAction out;
    auto action = body.find("action");
    if (action == body.end() || !action->is_string() ||
        !OneOf(action->get_ref<const std::string&>(), actions)) {
        error = "The action must be " + list + ".";
        return std::nullopt;
    }
    out.action = action->get<std::string>();
    if (!TakeBoundedText(body, "reason", kMaxModerationReasonLength, out.reason, error))
        return std::nullopt;
    // TakeBoundedText lets a missing reason pass, so the one action that must have it is checked
    // here, and blanks alone do not count.
    if (out.action == reasonNeededFor && IsBlank(out.reason)) {
        error = "To " + out.action + " needs a reason: the owner is shown it.";
        return std::nullopt;
    }
    return out;
}

std::optional<ModerationPageQuery> ParseModerationPageQuery(std::string_view query,
                                                            bool takesState, std::string& error) {
    auto pairs = ParseQuery(query);
    if (!pairs) {
        error = "The query holds a malformed escape.";
        return std::nullopt;
    }
    ModerationPageQuery page;
    for (const auto& [key, value] : *pairs) {
        // When takesState is false, a state parameter matches no branch and is ignored like any
        // unknown key, whatever its value.
        if (key == "state" && takesState) {
            if (!IsReportState(value)) {
                error = "The state must be open, dismissed or resolved.";
                return std::nullopt;
            }
            page.state = value;
        } else if (key == "limit") {
            std::optional<size_t> limit = ParseLimit(value, kMaxModerationLimit);
            if (!limit) {
                error = "The limit must be a number from 1 to " +
                        std::to_string(kMaxModerationLimit) + ".";
                return std::nullopt;
            }
            page.limit = *limit;
        } else if (key == "cursor" || key == "after") {
            page.after = DecodeIdCursor(value);
            if (!page.after) {
                error = "The cursor is not one this exchange gave.";
                return std::nullopt;
            }
        }
    }
    return page;
}

std::string EncodeIdCursor(int64_t id) {
    return Base64UrlEncode(std::to_string(id));
}

std::optional<int64_t> DecodeIdCursor(std::string_view cursor) {
    // The longest id ParseId takes, 18 digits, encodes to 24 characters, so this bound refuses no
    // valid cursor.
    if (cursor.empty() || cursor.size() > 32)
        return std::nullopt;
    auto bytes = Base64UrlDecode(cursor);
    if (!bytes)
        return std::nullopt;
    return ParseId(*bytes);
}

// Eighteen digits always fit an int64_t, which holds every 18-digit number. Refusing a leading
// zero leaves each id a single spelling. from_chars does read a minus sign, so -5 gets as far as
// the test for id <= 0 and is refused there.
std::optional<int64_t> ParseId(std::string_view text) {
    if (text.empty() || text.size() > 18 || text[0] == '0')
        return std::nullopt;
    int64_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0)
        return std::nullopt;
    return id;
}

// Both members are set in either case, with a null reason for a listed file, so that a reader
// always finds them.
void AddFileStatus(nlohmann::json& file, const std::optional<std::string>& hiddenReason) {
    file["status"] = hiddenReason ? "hidden" : "listed";
    file["status_reason"] = hiddenReason ? nlohmann::json(*hiddenReason) : nlohmann::json();
}

std::optional<AdminCommand> ParseAdminCommand(const std::vector<std::string>& words,
                                              std::string& error) {
    const std::string usage = "admin grant <account> moderator|administrator, admin revoke "
                              "<account> [role] or admin list";
    AdminCommand command;
    if (words.empty()) {
        error = "admin needs an action: " + usage;
        return std::nullopt;
    }
    const std::string& action = words[0];
    size_t arguments = words.size() - 1;
    if (action == "list" && arguments == 0) {
        command.action = AdminCommand::List;
        return command;
    }
    // A grant must name a role; a revoke may leave it out, and then role stays unset for the
    // caller to see.
    if ((action == "grant" && arguments == 2) ||
        (action == "revoke" && (arguments == 1 || arguments == 2))) {
        command.action = action == "grant" ? AdminCommand::Grant : AdminCommand::Revoke;
        command.account = words[1];
        if (arguments == 2) {
            command.role = ParseRole(words[2]);
            // ParseRole knows member as well, but it can be neither granted nor revoked here, so
            // it is refused like an unknown name.
            if (!command.role || *command.role == Role::Member) {
                error = "unknown role \"" + words[2] + "\": a role is moderator or administrator";
                return std::nullopt;
            }
        }
        return command;
    }
    // A known action gets this far only with a wrong number of words, since the branches above
    // return for the right ones.
    if (action == "grant" || action == "revoke" || action == "list")
        error = "wrong number of words for admin " + action + ": " + usage;
    else
        error = "unknown admin action \"" + action + "\": " + usage;
    return std::nullopt;
}

// For the arguments --name value admin list, the options are --name and value, admin is true and
// the words hold just list. The order within options and within words is kept.
SplitArguments SplitAdminArguments(const std::vector<std::string>& args) {
    SplitArguments split;
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The length test leaves a bare -- among the words.
        bool option = arg.size() > 2 && arg.compare(0, 2, "--") == 0;
        if (option || arg == "-h") {
            split.options.push_back(arg);
            // A long option other than --help and without = takes the next argument with it, even
            // one that starts with dashes. A new option without a value must be excepted here, or
            // it would swallow the word after it.
            bool takesValue = option && arg != "--help" && arg.find('=') == std::string::npos;
            if (takesValue && i + 1 < args.size())
                split.options.push_back(args[++i]);
        } else {
            words.push_back(arg);
        }
    }
    // Only the first word counts: admin further along stays among the words and leaves the flag
    // false.
    if (!words.empty() && words[0] == "admin") {
        split.admin = true;
        words.erase(words.begin());
    }
    split.words = std::move(words);
    return split;
}

} // namespace exchange
