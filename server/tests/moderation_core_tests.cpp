// The pure part of trust and safety: who may act on whom, the bodies of reports and moderators'
// actions, the moderation pages' queries and cursors, and the words of the admin command.
#include "Moderation.h"

#include <gtest/gtest.h>

using namespace exchange;

// An actor must stand strictly above the target: a moderator may act on a member but not on
// another moderator, and an administrator may not act on another administrator. A change to the
// order of the roles shows up here first.
TEST(Moderation, WhoMayActOnWhichAccount) {
    const struct {
        Role actor, target;
        bool may;
    } cases[] = {
        {Role::Member, Role::Member, false},
        {Role::Moderator, Role::Member, true},
        {Role::Administrator, Role::Member, true},
        {Role::Moderator, Role::Moderator, false},
        {Role::Administrator, Role::Moderator, true},
        {Role::Moderator, Role::Administrator, false},
        {Role::Administrator, Role::Administrator, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(RoleName(c.actor)) + " on " + std::string(RoleName(c.target)));
        EXPECT_EQ(MayActOnAccount(c.actor, c.target), c.may);
    }
    EXPECT_FALSE(MayModerate(Role::Member));
    // Each role's name must parse back to the same role, and the match is case-sensitive:
    // "Moderator" with a capital is no role.
    for (Role role : {Role::Member, Role::Moderator, Role::Administrator})
        EXPECT_EQ(ParseRole(RoleName(role)), role);
    EXPECT_EQ(ParseRole("Moderator"), std::nullopt);
}

TEST(Moderation, ReportBodies) {
    // The last character takes three bytes, so the text is 2002 bytes long but 2000 characters. It
    // passes only while the limit counts characters, and one more "a" makes 2001 and is refused.
    const std::string longest = std::string(1999, 'a') + "\xe2\x82\xac"; // 2000 characters
    const struct {
        std::string json;
        bool ok;
    } cases[] = {
        {R"({"reason": "offensive"})", true},
        {R"({"reason": "other", "text": "why", "extra": 1})", true},
        {R"({"reason": "stolen", "text": null})", true},
        {nlohmann::json{{"reason", "broken"}, {"text", longest}}.dump(), true},
        {nlohmann::json{{"reason", "broken"}, {"text", longest + "a"}}.dump(), false},
        {R"({"reason": "Offensive"})", false},
        {R"({"reason": ""})", false},
        {R"({"text": "no reason"})", false},
        {R"({"reason": "other", "text": ["x"]})", false},
        {R"({"reason": "other", "text": "a\u0000b"})", false},
        {R"(["reason"])", false},
    };
    for (const auto& c : cases) {
        // Cut to 80 characters, or the cases with a 2000-character text would flood the failure
        // output.
        SCOPED_TRACE(c.json.substr(0, 80));
        std::string error;
        std::optional<ReportBody> body = ParseReportBody(nlohmann::json::parse(c.json), error);
        EXPECT_EQ(body.has_value(), c.ok);
        // The error must be set exactly when the body is refused, so a caller may rely on either
        // one.
        EXPECT_EQ(error.empty(), c.ok) << error;
    }
    std::string error;
    // A discarded value is what nlohmann's parser returns for malformed JSON when it is told not
    // to throw, so it must be refused like any other body that is not an object.
    EXPECT_FALSE(ParseReportBody(nlohmann::json(nlohmann::json::value_t::discarded), error));
    // Bytes that are not UTF-8 are refused, not counted.
    nlohmann::json invalid = {{"reason", "other"}, {"text", std::string("\xff\xfe")}};
    EXPECT_FALSE(ParseReportBody(invalid, error));
}

TEST(Moderation, ActionBodies) {
    // The word passed as "hide" below names the one action that needs a reason. Restore passes
    // without one, while for hide a reason of nothing but spaces and tabs counts as missing.
    const std::vector<std::string_view> actions = {"hide", "restore"};
    const struct {
        std::string json;
        bool ok;
    } cases[] = {
        {R"({"action": "hide", "reason": "Stolen."})", true},
        {R"({"action": "restore"})", true},
        {R"({"action": "hide"})", false},
        {R"({"action": "hide", "reason": " \t "})", false},
        {R"({"action": "delete", "reason": "x"})", false},
        {R"({"action": 1})", false},
        {R"({"action": "hide", "reason": 2})", false},
        {nlohmann::json{{"action", "hide"}, {"reason", std::string(2001, 'r')}}.dump(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 80));
        std::string error;
        EXPECT_EQ(ParseModerationAction(nlohmann::json::parse(c.json), actions, "hide", error)
                      .has_value(),
                  c.ok)
            << error;
    }
    std::string error;
    // The message is built from the list of allowed actions, so its wording follows the words
    // given in that list.
    ParseModerationAction(nlohmann::json::parse(R"({"action": "x"})"), actions, "hide", error);
    EXPECT_EQ(error, "The action must be hide or restore.");
}

TEST(Moderation, PageQueriesAndCursors) {
    const struct {
        std::string query;
        // False for a page that has no state filter. "state=gone" is then ignored and the state
        // stays "open", where a page that takes one refuses the whole query.
        bool takesState;
        bool ok;
        std::string state;
        size_t limit;
        // Both "cursor" and "after" fill this field. A cursor that decodes properly is still
        // refused when its id is 0, because ids start at 1.
        std::optional<int64_t> after;
    } cases[] = {
        {"", true, true, "open", kDefaultModerationLimit, std::nullopt},
        {"state=dismissed&limit=3", true, true, "dismissed", 3, std::nullopt},
        {"cursor=" + EncodeIdCursor(42), true, true, "open", kDefaultModerationLimit, 42},
        {"after=" + EncodeIdCursor(7), false, true, "open", kDefaultModerationLimit, 7},
        {"state=gone", true, false, "", 0, std::nullopt},
        {"state=gone", false, true, "open", kDefaultModerationLimit, std::nullopt},
        {"limit=0", true, false, "", 0, std::nullopt},
        {"limit=201", true, false, "", 0, std::nullopt},
        {"limit=5x", true, false, "", 0, std::nullopt},
        {"cursor=%zz", true, false, "", 0, std::nullopt},
        {"cursor=" + EncodeIdCursor(0), true, false, "", 0, std::nullopt},
        {"cursor=bm9wZQ", true, false, "", 0, std::nullopt}, // "nope"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        std::string error;
        std::optional<ModerationPageQuery> page =
            ParseModerationPageQuery(c.query, c.takesState, error);
        // An assertion rather than an expectation, so that a wrong verdict ends the test with the
        // parser's error.
        ASSERT_EQ(page.has_value(), c.ok) << error;
        if (page) {
            EXPECT_EQ(page->state, c.state);
            EXPECT_EQ(page->limit, c.limit);
            EXPECT_EQ(page->after, c.after);
        }
    }
    // Only the plain decimal form of a positive id is taken: no leading zero, sign or trailing
    // letter. The last value has 19 digits but exceeds the int64_t maximum of 9223372036854775807,
    // so it must be refused rather than wrap.
    const struct {
        const char* text;
        std::optional<int64_t> id;
    } ids[] = {{"1", 1},          {"123456", 123456}, {"0", std::nullopt},
               {"01", std::nullopt}, {"-1", std::nullopt}, {"1x", std::nullopt},
               {"", std::nullopt},   {"9999999999999999999", std::nullopt}};
    for (const auto& c : ids)
        EXPECT_EQ(ParseId(c.text), c.id) << c.text;
}

TEST(Moderation, FileStatus) {
    nlohmann::json listed, hidden;
    // The status follows from the reason alone: no reason means listed, a reason means hidden. The
    // reason key is written as null for a listed file rather than left out.
    AddFileStatus(listed, std::nullopt);
    AddFileStatus(hidden, std::string("Stolen."));
    EXPECT_EQ(listed, nlohmann::json::parse(R"({"status": "listed", "status_reason": null})"));
    EXPECT_EQ(hidden, nlohmann::json::parse(R"({"status": "hidden", "status_reason": "Stolen."})"));
}

TEST(Moderation, AdminCommandWords) {
    using A = AdminCommand;
    // Options may stand before or after the admin words and are split off from them. In the third
    // case the first "admin" is the value of --database-url, so only the second one starts the
    // command.
    const struct {
        std::vector<std::string> args;
        bool admin;
        std::vector<std::string> options;
        // Whether the words left after the split form a command. "admin --help" splits well but
        // leaves no words to parse, so it is false there.
        bool ok;
        A::Action action;
        std::string account;
        // Revoke may leave the role out, grant may not, and "member" is refused as a role to
        // grant.
        std::optional<Role> role;
    } cases[] = {
        {{"--listen", "127.0.0.1:0"}, false, {"--listen", "127.0.0.1:0"}, false, A::List, "", {}},
        {{"admin", "list"}, true, {}, true, A::List, "", {}},
        {{"--database-url", "admin", "admin", "list"}, true, {"--database-url", "admin"}, true,
         A::List, "", {}},
        {{"admin", "grant", "Ann Lee", "moderator", "--blob-dir=x"}, true, {"--blob-dir=x"}, true,
         A::Grant, "Ann Lee", Role::Moderator},
        {{"admin", "grant", "ann", "administrator"}, true, {}, true, A::Grant, "ann",
         Role::Administrator},
        {{"admin", "revoke", "ann"}, true, {}, true, A::Revoke, "ann", {}},
        {{"admin", "revoke", "ann", "moderator"}, true, {}, true, A::Revoke, "ann",
         Role::Moderator},
        {{"admin", "--help"}, true, {"--help"}, false, A::List, "", {}},
        {{"admin", "grant", "ann", "member"}, true, {}, false, A::List, "", {}},
        {{"admin", "grant", "ann", "root"}, true, {}, false, A::List, "", {}},
        {{"admin", "grant", "ann"}, true, {}, false, A::List, "", {}},
        {{"admin", "list", "extra"}, true, {}, false, A::List, "", {}},
        {{"admin", "delete", "ann"}, true, {}, false, A::List, "", {}},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        SplitArguments split = SplitAdminArguments(c.args);
        EXPECT_EQ(split.admin, c.admin);
        EXPECT_EQ(split.options, c.options);
        // A line without the admin word has no words to parse, so its remaining expectations are
        // placeholders.
        if (!split.admin)
            continue;
        std::string error;
        std::optional<AdminCommand> command = ParseAdminCommand(split.words, error);
        ASSERT_EQ(command.has_value(), c.ok) << error;
        if (command) {
            EXPECT_EQ(command->action, c.action);
            EXPECT_EQ(command->account, c.account);
            EXPECT_EQ(command->role, c.role);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}
