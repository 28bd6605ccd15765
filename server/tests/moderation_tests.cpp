// Trust and safety against a real server and PostgreSQL: the report limits, the roles given by
// the admin command and what each may do (an ordinary account is refused every moderation path),
// hidden files missing from lists, searches, reads and downloads (by digest too, unless a listed
// file names the archive), a suspended account signed out at once, the queue and the audit.
#include "ApiFixture.h"

#include "Encodings.h"

#include <set>

using namespace exchange_test;

namespace {

// Wraps each moderation request in a helper that takes the acting account's token, so a test reads
// as who does what to whom. The server and its database are shared by the tests, which is why
// names are made unique and the reading helpers filter by name or subject.
class ModerationTest : public ApiTest {
protected:
    // trazzle-exchange admin <words> over the tests' database: its exit status and its output.
    struct AdminRun {
        // Stays -1 unless RunCommand stores an exit status, so a command that never ran cannot
        // pass for a success.
        int status = -1;
        std::string output;
    };
    // The words are pasted unquoted into a shell command, so spaces separate arguments and a name
    // must hold no shell characters. Standard error is folded into the output, which lets a test
    // look for a message whichever stream it was printed on.
    static AdminRun Admin(const std::string& words) {
        AdminRun run;
        run.output = RunCommand("TRAZZLE_DATABASE_URL='" + DatabaseUrl() + "' '" +
                                    EXCHANGE_BINARY + "' admin " + words + " 2>&1",
                                &run.status);
        return run;
    }

    // A new account, signed in, given role by the admin command.
    Account WithRole(const std::string& role) {
        // The account signs in before it gets the role, so its token is older than the grant.
        // Tests using it therefore also rely on the server reading the role at each request rather
        // than fixing it at sign-in.
        Account a = api().NewAccount(role);
        AdminRun run = Admin("grant " + a.name + " " + role);
        // An expectation, since googletest's ASSERT macros return without a value and cannot be
        // used in a function that returns an Account.
        EXPECT_EQ(run.status, 0) << run.output;
        return a;
    }

    Reply Post(const std::string& token, const std::string& target, const nlohmann::json& body) {
        // An empty token still sends an Authorization header here, unlike in GetAs.
        return api().Client().Send("POST", target, body.dump(), Bearer(token));
    }
    Reply ReportFile(const std::string& token, const std::string& name, const std::string& reason,
                     const std::string& text = "") {
        return Post(token, FileTarget(name, "/reports"), {{"reason", reason}, {"text", text}});
    }
    Reply ModerateFile(const std::string& token, const std::string& name,
                       const std::string& action, const std::string& reason = "") {
        // The reason is sent even when empty, so hiding without one tests the refusal of an empty
        // reason, not of a missing key.
        return Post(token, "/v1/moderation/files/" + Encoded(name),
                    {{"action", action}, {"reason", reason}});
    }
    Reply ModerateAccount(const std::string& token, const std::string& name,
                          const std::string& action, const std::string& reason = "") {
        return Post(token, "/v1/moderation/accounts/" + Encoded(name),
                    {{"action", action}, {"reason", reason}});
    }
    Reply GetAs(const std::string& token, const std::string& target) {
        // An empty token means nobody is signed in, and then no Authorization header is sent at
        // all.
        return api().Get(target, token.empty() ? Headers{} : Bearer(token));
    }

    // The items under key of every page from target on (a query begun with '?'), each next page
    // asked for by its cursor under the parameter cursor.
    std::vector<nlohmann::json> Walk(const std::string& token, const std::string& target,
                                     const char* key, const char* cursor = "cursor") {
        std::vector<nlohmann::json> items;
        std::string next;
        // The bound ends the walk if the server keeps handing out next cursors, so a paging bug
        // fails a test instead of hanging it.
        for (int page = 0; page < 1000; ++page) {
            // The first request carries no cursor. After that "?limit=50" becomes
            // "?limit=50&cursor=<next>", which is why the target must already hold a query.
            Reply r = GetAs(token, target + (next.empty() ? "" : "&" + std::string(cursor) + "=" +
                                                                     next));
            // A failed page is reported but ends only the walk, so the caller gets the items
            // gathered so far.
            EXPECT_EQ(r.status, 200u) << r.body;
            if (r.status != 200)
                break;
            nlohmann::json answer = r.Json();
            for (const auto& item : answer[key])
                items.push_back(item);
            // A null next marks the last page. A missing key ends the walk too, since the
            // non-const lookup creates it as null.
            if (answer["next"].is_null())
                break;
            next = answer["next"].get<std::string>();
        }
        return items;
    }

    // The names a search for text lists, every page walked.
    std::set<std::string> Listed(const std::string& text) {
        std::set<std::string> names;
        // Read without signing in, so this is the public's view. The file list takes its cursor as
        // "after", where the moderation pages take "cursor".
        for (const auto& f : Walk("", "/v1/files?limit=20&q=" + Encoded(text), "files", "after"))
            names.insert(f["name"].get<std::string>());
        return names;
    }

    // Every row of the audit as a moderator reads it, newest first.
    std::vector<nlohmann::json> AuditRows(const std::string& token) {
        // The audit cannot be emptied between tests, so it may run past one page of 50 and has to
        // be walked.
        return Walk(token, "/v1/moderation/audit?limit=50", "audit");
    }

    // The audit's rows about subject, oldest first, as "actor action reason".
    std::vector<std::string> AuditOf(const std::string& token, const std::string& subject) {
        std::vector<std::string> out;
        std::vector<nlohmann::json> rows = AuditRows(token);
        // The pages come newest first, so reading them backwards gives the order in which things
        // happened. An empty reason leaves a trailing space in the joined text, and the expected
        // strings must carry it.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            if ((*it)["subject"] == subject)
                out.push_back((*it)["actor"].get<std::string>() + " " +
                              (*it)["action"].get<std::string>() + " " +
                              (*it)["reason"].get<std::string>());
        return out;
    }

    // The reports of the queue in state, every page walked, oldest first.
    std::vector<nlohmann::json> Queue(const std::string& token, const std::string& state) {
        // The small limit forces paging: five reports already need two pages, so the cursor is
        // tested along with the filter.
        return Walk(token, "/v1/moderation/reports?state=" + state + "&limit=3", "reports");
    }
};

// Here n counts repeats of the whole character, not bytes: a two-byte character repeated 2000
// times gives 4000 bytes.
std::string Utf8Repeat(const std::string& character, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += character;
    return out;
}

} // namespace

TEST_F(ModerationTest, ReportsAreOneOpenPerFileAndTenAnHourPerAccount) {
    Account owner = api().NewAccount("reported");
    Account reporter = api().NewAccount("reporter");
    Account moderator = WithRole("moderator");
    std::string stem = UniqueName("reportme");
    std::vector<std::string> names;
    // Eleven files, because an account may have only one open report on a file: ten use up the
    // hour's allowance and the last is there to be refused.
    for (int i = 0; i < 11; ++i) {
        names.push_back(stem + "-" + std::to_string(i) + ".ozf");
        ASSERT_EQ(api().PutNew(owner.token, names.back()).status, 201u);
    }

    Reply first = ReportFile(reporter.token, names[0], "stolen", "Made by someone else.");
    ASSERT_EQ(first.status, 201u) << first.body;
    EXPECT_TRUE(first.Json()["id"].is_number_integer());
    EXPECT_EQ(first.Json()["reason"], "stolen");
    EXPECT_EQ(first.Json()["text"], "Made by someone else.");
    EXPECT_TRUE(first.Json()["created"].is_string());
    // The folded spelling of the name leads to the same file, so this is a second open report by
    // the same account and conflicts with the first, though the reason differs.
    EXPECT_EQ(ReportFile(reporter.token, FoldAscii(names[0]), "broken").status, 409u);

    const struct {
        std::string body;
        unsigned status;
    } refused[] = {
        {"not json", 400},
        {R"({"text": "no reason"})", 400},
        {R"({"reason": "boring"})", 400},
        {R"({"reason": 5})", 400},
        {R"({"reason": "other", "text": 5})", 400},
        {nlohmann::json{{"reason", "other"}, {"text", Utf8Repeat("\xc3\xa9", 2001)}}.dump(), 400},
    };
    // None of these refusals may use up the allowance. The exact count of ten further down would
    // come out short if they did.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.body.substr(0, 60));
        // Sent through the client directly, because Post takes a JSON value and could not carry
        // the body "not json".
        EXPECT_EQ(api().Client().Send("POST", FileTarget(names[1], "/reports"), r.body,
                                      Bearer(reporter.token))
                      .status,
                  r.status);
    }
    // The two refusals differ in cause: no valid session gives 401, and a signed-in account naming
    // an absent file gives 404.
    EXPECT_EQ(ReportFile("", names[1], "other").status, 401u);
    EXPECT_EQ(ReportFile(reporter.token, stem + "-absent.ozf", "other").status, 404u);

    // 2,000 characters are taken (4,000 bytes here); nine more reports make ten in the hour.
    EXPECT_EQ(ReportFile(reporter.token, names[1], "other", Utf8Repeat("\xc3\xa9", 2000)).status,
              201u);
    // Files 2 to 9 make eight reports. With the first one and the long one on file 1 that is ten,
    // so file 10 meets the limit.
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(ReportFile(reporter.token, names[i], "offensive").status, 201u) << i;
    Reply eleventh = ReportFile(reporter.token, names[10], "offensive");
    EXPECT_EQ(eleventh.status, 429u) << eleventh.body;
    // The wait may not exceed the hour. The lower bound leaves the ten reports up to 600 seconds
    // to be made on a slow machine, and a missing header reads as 0 and fails it.
    long long wait = std::atoll(eleventh.Header("retry-after").c_str());
    EXPECT_GE(wait, 3000);
    EXPECT_LE(wait, 3600);

    // Another account may report the same file; once its report is closed it may report again.
    Account second = api().NewAccount("reporter");
    // The limit belongs to the account: this one can report although the first reporter has just
    // been stopped.
    Reply other = ReportFile(second.token, names[0], "malicious");
    ASSERT_EQ(other.status, 201u);
    std::string id = std::to_string(other.Json()["id"].get<long long>());
    EXPECT_EQ(Post(moderator.token, "/v1/moderation/reports/" + id, {{"action", "dismiss"}}).status,
              200u);
    EXPECT_EQ(ReportFile(second.token, names[0], "malicious").status, 201u);

    // Each report is on record: the reporter, the file and the reason.
    EXPECT_EQ(AuditOf(moderator.token, names[0]),
              (std::vector<std::string>{reporter.name + " report stolen",
                                        second.name + " report malicious",
                                        second.name + " report malicious"}));
    // The refused eleventh report left no row. The dismissal above does not appear among the rows
    // of file 0 either, as an action on a report is recorded under the report's id, not the file's
    // name.
    EXPECT_EQ(AuditOf(moderator.token, names[10]), std::vector<std::string>{});
}

TEST_F(ModerationTest, RolesComeFromTheMachineAndDecideWhatEachMayDo) {
    Account member = api().NewAccount("member");
    Account target = api().NewAccount("target");
    Account moderator = WithRole("moderator");
    Account otherModerator = WithRole("moderator");
    Account administrator = WithRole("administrator");
    std::string name = UniqueName("rolefile") + ".ozf";
    ASSERT_EQ(api().PutNew(target.token, name).status, 201u);
    Reply report = ReportFile(member.token, name, "broken");
    ASSERT_EQ(report.status, 201u);
    // The report must exist and still be open, since the moderator's request in the loop below
    // really resolves it.
    std::string reportPath =
        "/v1/moderation/reports/" + std::to_string(report.Json()["id"].get<long long>());

    // Every moderation path: 401 without a token, 403 for an ordinary account, and not refused
    // for a moderator.
    const struct {
        const char* method;
        std::string target;
        std::string body;
    } paths[] = {
        {"GET", "/v1/moderation/reports?state=open", ""},
        {"GET", "/v1/moderation/audit", ""},
        {"POST", reportPath, R"({"action": "resolve"})"},
        {"POST", "/v1/moderation/files/" + Encoded(name), R"({"action": "restore"})"},
        {"POST", "/v1/moderation/accounts/" + Encoded(target.name), R"({"action": "restore"})"},
    };
    // The moderator goes last on each path because that request takes effect. Restoring a file
    // that is listed, or an account that is active, still answers 200, so those two rows need no
    // preparation.
    for (const auto& p : paths) {
        SCOPED_TRACE(p.target);
        HttpClient& c = api().Client();
        EXPECT_EQ(c.Send(p.method, p.target, p.body).status, 401u);
        Reply refused = c.Send(p.method, p.target, p.body, Bearer(member.token));
        EXPECT_EQ(refused.status, 403u);
        // The wording is checked as well, so that the refusal is known to come from the role and
        // not from some other rule that answers 403.
        EXPECT_EQ(refused.Json()["error"], "Only the exchange's moderators may do this.");
        EXPECT_EQ(c.Send(p.method, p.target, p.body, Bearer(moderator.token)).status, 200u);
    }

    // Who may suspend whom: a member by a moderator; a moderator only by an administrator; an
    // administrator, and one's own account, by nobody through the API.
    const struct {
        const Account* actor;
        const Account* subject;
        unsigned status;
    } suspensions[] = {
        {&moderator, &otherModerator, 403},  {&moderator, &administrator, 403},
        {&administrator, &administrator, 403}, {&moderator, &moderator, 403},
        {&administrator, &otherModerator, 200}, {&moderator, &target, 200},
    };
    // The refused pairs run first, while every account is still active, so each 403 comes from the
    // roles alone. The last two rows do suspend their subjects, which ends their sessions, so
    // neither token is used again below.
    for (const auto& s : suspensions) {
        SCOPED_TRACE(s.actor->name + " suspends " + s.subject->name);
        EXPECT_EQ(ModerateAccount(s.actor->token, s.subject->name, "suspend", "a test").status,
                  s.status);
    }
    EXPECT_EQ(ModerateAccount(moderator.token, UniqueName("nobody"), "suspend", "x").status, 404u);
    // Granting a role is not an action of the API. The word is refused as unknown even when a
    // moderator sends it.
    EXPECT_EQ(ModerateAccount(moderator.token, target.name, "grant").status, 400u);
    // Spaces alone do not count as a reason for a suspension.
    EXPECT_EQ(ModerateAccount(moderator.token, target.name, "suspend", "  ").status, 400u);
    EXPECT_EQ(ModerateFile(moderator.token, name, "hide").status, 400u); // no reason
    EXPECT_EQ(ModerateFile(moderator.token, UniqueName("none") + ".ozf", "hide", "x").status,
              404u);

    // The admin command: a line per action, non-zero on an unknown account or role.
    AdminRun listed = Admin("list");
    EXPECT_EQ(listed.status, 0);
    // The role is padded to 15 columns so that the names line up: "moderator" has 9 letters and 6
    // spaces, "administrator" 13 letters and 2 spaces. The newline in the search makes sure the
    // name ends there.
    EXPECT_NE(listed.output.find("moderator      " + moderator.name + "\n"), std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find("administrator  " + administrator.name + "\n"),
              std::string::npos);
    // Accounts without a role are left out of the list.
    EXPECT_EQ(listed.output.find(member.name), std::string::npos);
    const struct {
        std::string words;
        // Whether the command exits with zero. Asking for what is already so, such as granting a
        // role that is held or revoking from an account with none, counts as success. Naming a
        // role the account does not hold is an error.
        bool ok;
        const char* says;
    } commands[] = {
        {"grant " + UniqueName("ghost") + " moderator", false, "no account is named"},
        {"grant " + member.name + " superuser", false, "unknown role \"superuser\""},
        {"grant " + member.name, false, "wrong number of words"},
        {"promote " + member.name, false, "unknown admin action"},
        {"revoke " + moderator.name + " administrator", false, "is not an administrator"},
        {"grant " + moderator.name + " moderator", true, "is a moderator already"},
        {"revoke " + member.name, true, "holds no role"},
        {"revoke " + moderator.name, true, "is no longer a moderator"},
    };
    // The order matters: the grant that finds the role already held, and the revoke that names the
    // wrong role, need the moderator to have the role still, so the revoke that takes it away
    // comes last.
    for (const auto& c : commands) {
        SCOPED_TRACE(c.words);
        AdminRun run = Admin(c.words);
        EXPECT_EQ(run.status == 0, c.ok) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    // The role goes at once, also for a session already signed in.
    EXPECT_EQ(GetAs(moderator.token, "/v1/moderation/audit").status, 403u);
    // Help is run without the database address that Admin puts before the command, and must
    // describe the admin words too.
    EXPECT_NE(RunCommand("'" + std::string(EXCHANGE_BINARY) + "' --help")
                  .find("admin grant <account> moderator|administrator"),
              std::string::npos);

    // Role changes are on record, by the machine's user.
    std::vector<std::string> changes = AuditOf(administrator.token, moderator.name);
    // Exactly the first grant and the final revoke. Commands that failed or changed nothing leave
    // no row, and neither did the refused attempts to suspend this account.
    ASSERT_EQ(changes.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The part after the colon depends on the machine and is not checked.
    EXPECT_EQ(changes[0].rfind("machine:", 0), 0u) << changes[0];
    EXPECT_NE(changes[0].find(" grant_moderator "), std::string::npos) << changes[0];
    EXPECT_NE(changes[1].find(" revoke_moderator "), std::string::npos) << changes[1];
    // The grant comes first in this account's history, so only the last row is compared.
    EXPECT_EQ(AuditOf(administrator.token, otherModerator.name).back(),
              administrator.name + " suspend_account a test");
}

TEST_F(ModerationTest, AHiddenFileIsMissingForAllButItsOwnerAndTheModerators) {
    Account owner = api().NewAccount("hider");
    Account stranger = api().NewAccount("stranger");
    Account moderator = WithRole("moderator");
    std::string stem = UniqueName("hidden");
    std::string hidden = stem + "-alone.ozf", sharing = stem + "-sharing.ozf",
                twin = stem + "-twin.ozf";
    ASSERT_EQ(api().PutNew(owner.token, hidden, stem + " alone").status, 201u);
    // Two files of one archive: hiding one leaves the archive to the other.
    std::string shared = api().UploadDigest(owner.token, SmallArchive(stem + " shared"));
    // The description holds the stem, and both files get the same record, so a search by text or
    // by kind would find the two alike if neither were hidden.
    auto record = RawRecord({{"FileDataType", "Gorvath_skinfile"}, {"Description", stem}});
    ASSERT_EQ(api().Put(owner.token, sharing, shared, record).status, 201u);
    ASSERT_EQ(api().Put(owner.token, twin, shared, record).status, 201u);
    // Taken while the file is still public, because later a plain read of its name answers 404 and
    // the digest could not be learned that way.
    std::string alone = api().Get(FileTarget(hidden)).Json()["digest"];
    // Shows that the search finds all three before anything is hidden. Without it, an empty result
    // later could mean that the search never worked.
    EXPECT_EQ(Listed(stem), (std::set<std::string>{hidden, sharing, twin}));

    Reply hid = ModerateFile(moderator.token, hidden, "hide", "Holds another's work.");
    ASSERT_EQ(hid.status, 200u) << hid.body;
    EXPECT_EQ(hid.Json()["status"], "hidden");
    EXPECT_EQ(hid.Json()["status_reason"], "Holds another's work.");
    // The answer to a moderator's action is the whole file with its versions, not just the new
    // status.
    EXPECT_EQ(hid.Json()["versions"].size(), 1u);
    ASSERT_EQ(ModerateFile(moderator.token, sharing, "hide", "Broken.").status, 200u);

    // Missing from lists and searches for everyone, its owner too.
    EXPECT_EQ(Listed(stem), std::set<std::string>{twin});
    EXPECT_EQ(Listed(stem + " alone"), std::set<std::string>{});
    // The kind filter is tried as well as the text search, so that hidden files cannot come back
    // through one of them. Both remaining files have this kind, and only the listed twin may show.
    nlohmann::json byKind = api().Get("/v1/files?kind=Gorvath_skinfile&q=" + Encoded(stem)).Json();
    ASSERT_EQ(byKind["files"].size(), 1u);
    EXPECT_EQ(byKind["files"][0]["name"], twin);

    // Missing and withheld for anyone else; its owner and the moderators still reach it.
    const struct {
        // Null stands for a visitor who is not signed in.
        const Account* who;
        bool reaches;
    } viewers[] = {{nullptr, false}, {&stranger, false}, {&owner, true}, {&moderator, true}};
    for (const auto& v : viewers) {
        std::string token = v.who != nullptr ? v.who->token : "";
        SCOPED_TRACE(v.who != nullptr ? v.who->name : "nobody signed in");
        Reply file = GetAs(token, FileTarget(hidden));
        // The file's own page answers 404, the same as for a name that does not exist, while its
        // archive, its versions and its blob answer 451, which says the content is withheld.
        EXPECT_EQ(file.status, v.reaches ? 200u : 404u);
        EXPECT_EQ(GetAs(token, FileTarget(hidden, "/archive")).status, v.reaches ? 200u : 451u);
        EXPECT_EQ(GetAs(token, FileTarget(hidden, "/versions")).status, v.reaches ? 200u : 451u);
        Reply blob = GetAs(token, "/v1/blobs/" + alone);
        EXPECT_EQ(blob.status, v.reaches ? 200u : 451u);
        if (v.reaches) {
            EXPECT_EQ(file.Json()["status"], "hidden");
            EXPECT_EQ(file.Json()["status_reason"], "Holds another's work.");
            // Without this a shared cache could keep the hidden archive after its owner fetched
            // it, and then serve it to people the server itself would refuse.
            EXPECT_EQ(blob.Header("cache-control"), "private, no-store");
        }
        // The archive a listed file names stays free; the listed file shows no status to others.
        EXPECT_EQ(GetAs(token, "/v1/blobs/" + shared).status, 200u);
        Reply listed = GetAs(token, FileTarget(twin));
        // The status key is left out entirely for others, even on a listed file. Those who see it
        // are the same ones who may reach a hidden file.
        EXPECT_EQ(listed.Json().contains("status"), v.reaches);
        // The very bytes that are free by digest remain withheld under the hidden file's name,
        // because this path asks about the file and not about the archive.
        EXPECT_EQ(GetAs(token, FileTarget(sharing, "/archive")).status, v.reaches ? 200u : 451u);
    }
    EXPECT_EQ(GetAs(owner.token, FileTarget(twin)).Json()["status"], "listed");
    EXPECT_TRUE(GetAs(owner.token, FileTarget(twin)).Json()["status_reason"].is_null());
    // Reporting a hidden file gives the same answer as reporting an absent one.
    EXPECT_EQ(ReportFile(stranger.token, hidden, "other").status, 404u);

    // Its owner's new version stays hidden and says so.
    Reply replaced = api().PutNew(owner.token, hidden, stem + " again");
    // A further version of an existing name answers 200, where the first upload of a name answered
    // 201. The hidden status belongs to the file and not to a version, so uploading again does not
    // lift it.
    ASSERT_EQ(replaced.status, 200u) << replaced.body;
    EXPECT_EQ(replaced.Json()["status"], "hidden");
    EXPECT_EQ(api().Get(FileTarget(hidden)).status, 404u);

    // Restored, it is everyone's again.
    Reply restored = ModerateFile(moderator.token, hidden, "restore", "Cleared by the author.");
    ASSERT_EQ(restored.status, 200u);
    EXPECT_EQ(restored.Json()["status"], "listed");
    // Both the original and the version added while the file was hidden are kept.
    EXPECT_EQ(restored.Json()["versions"].size(), 2u);
    EXPECT_EQ(api().Get(FileTarget(hidden)).status, 200u);
    // This is the digest of the first version, which is no longer the newest. Restoring the file
    // opens its older archives as well.
    EXPECT_EQ(api().Get("/v1/blobs/" + alone).status, 200u);
    // The sharing file is still missing, as only the one file was restored.
    EXPECT_EQ(Listed(stem), (std::set<std::string>{hidden, twin}));

    EXPECT_EQ(AuditOf(moderator.token, hidden),
              (std::vector<std::string>{moderator.name + " hide_file Holds another's work.",
                                        moderator.name + " restore_file Cleared by the author."}));
}

TEST_F(ModerationTest, ASuspendedAccountIsSignedOutAtOnceAndItsFilesHidden) {
    Account user = api().NewAccount("suspended");
    Account moderator = WithRole("moderator");
    std::string name = UniqueName("suspendedfile") + ".ozf";
    ASSERT_EQ(api().PutNew(user.token, name, "by a suspended account").status, 201u);
    // A second session of the same account, both in use.
    Reply again = api().Client().Send(
        "POST", "/v1/sessions", nlohmann::json{{"name", user.name}, {"password", user.password}}.dump());
    ASSERT_EQ(again.status, 201u);
    std::string second = again.Json()["token"];
    // Uploaded before the suspension, so that the later attempt to use this digest names an
    // archive the server already has. The 401 then has to come from the ended session.
    std::string digest = api().UploadDigest(second, SmallArchive(name + " before"));
    ASSERT_FALSE(digest.empty());

    ASSERT_EQ(ModerateAccount(moderator.token, user.name, "suspend", "Spam uploads.").status, 200u);
    // Both sessions are tried, since ending only the newest or only the oldest would leave a way
    // in. Uploading, saving a file and reporting must each be refused.
    for (const std::string& token : {user.token, second}) {
        EXPECT_EQ(api().Upload(token, SmallArchive(name + " after")).status, 401u);
        EXPECT_EQ(api().Put(token, name, digest, RawRecord({{"FileDataType", "x"}})).status, 401u);
        EXPECT_EQ(ReportFile(token, name, "other").status, 401u);
    }
    // Looks in the table itself: the sessions are deleted, not merely refused while the suspension
    // lasts. That a count comes back as a number also shows the query ran, since std::stoi throws
    // on other text.
    EXPECT_EQ(std::stoi(Psql("SELECT count(*) FROM sessions s JOIN accounts a ON a.id ="
                             " s.account_id WHERE a.name = '" +
                             user.name + "'")),
              0);
    HttpClient& c = api().Client();
    Reply signIn = c.Send("POST", "/v1/sessions",
                          nlohmann::json{{"name", user.name}, {"password", user.password}}.dump());
    // The right password gives 403 with the moderator's reason, a wrong one the usual 401. The
    // password must therefore be checked before the suspension is mentioned.
    EXPECT_EQ(signIn.status, 403u);
    EXPECT_EQ(signIn.Json()["error"], "This account is suspended: Spam uploads.");
    // Told only to whoever knows the password.
    Reply wrong = c.Send("POST", "/v1/sessions",
                         nlohmann::json{{"name", user.name}, {"password", "not it at all"}}.dump());
    EXPECT_EQ(wrong.status, 401u);

    EXPECT_EQ(Listed(name), std::set<std::string>{});
    // Nobody acted on the file itself. It is hidden through its owner, with the same answers as a
    // file hidden by name: 404 for the page and 451 for the archive.
    EXPECT_EQ(api().Get(FileTarget(name)).status, 404u);
    EXPECT_EQ(api().Get(FileTarget(name, "/archive")).status, 451u);
    Reply seen = GetAs(moderator.token, FileTarget(name));
    EXPECT_EQ(seen.Json()["status"], "hidden");
    // The reason shown on the file is the one given for suspending the account.
    EXPECT_EQ(seen.Json()["status_reason"], "Spam uploads.");

    // Lifting a suspension needs no reason.
    Reply restored = ModerateAccount(moderator.token, user.name, "restore");
    ASSERT_EQ(restored.status, 200u);
    EXPECT_EQ(restored.Json()["status"], "active");
    EXPECT_EQ(c.Send("POST", "/v1/sessions",
                     nlohmann::json{{"name", user.name}, {"password", user.password}}.dump())
                  .status,
              201u);
    // The file returns with the account, without a separate action on it.
    EXPECT_EQ(Listed(name), std::set<std::string>{name});
    EXPECT_EQ(AuditOf(moderator.token, user.name),
              (std::vector<std::string>{moderator.name + " suspend_account Spam uploads.",
                                        moderator.name + " restore_account "}));
}

TEST_F(ModerationTest, TheQueueListsOpenReportsOldestFirstWithTheirFiles) {
    Account owner = api().NewAccount("queued");
    Account reporter = api().NewAccount("queuer");
    Account moderator = WithRole("moderator");
    std::string stem = UniqueName("queue");
    std::vector<long long> ids;
    for (int i = 0; i < 5; ++i) {
        std::string name = stem + "-" + std::to_string(i) + ".ozf";
        ASSERT_EQ(api().PutNew(owner.token, name).status, 201u);
        Reply r = ReportFile(reporter.token, name, "broken", "number " + std::to_string(i));
        ASSERT_EQ(r.status, 201u);
        // The ids are kept in the order the reports were made, to be compared with the order of
        // the queue.
        ids.push_back(r.Json()["id"].get<long long>());
    }
    std::vector<nlohmann::json> mine;
    // Ids start at 1, so 0 lies below the first.
    long long previous = 0;
    // Reports left open by other tests may be in the queue too. The order is checked over all of
    // them, and then only this test's reporter is kept.
    for (const auto& item : Queue(moderator.token, "open")) {
        // Rising ids mean oldest first, and demanding a strict rise also catches a report that is
        // repeated where one page meets the next.
        EXPECT_GT(item["id"].get<long long>(), previous);
        previous = item["id"].get<long long>();
        if (item["reporter"] == reporter.name)
            mine.push_back(item);
    }
    // Must hold before the loop below, which indexes five items.
    ASSERT_EQ(mine.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mine[i]["id"], ids[i]);
        EXPECT_EQ(mine[i]["reason"], "broken");
        EXPECT_EQ(mine[i]["text"], "number " + std::to_string(i));
        EXPECT_EQ(mine[i]["state"], "open");
        EXPECT_TRUE(mine[i]["created"].is_string());
        // Each report carries its file with owner, status and versions, so a moderator can judge
        // it without a second request.
        EXPECT_EQ(mine[i]["file"]["name"], stem + "-" + std::to_string(i) + ".ozf");
        EXPECT_EQ(mine[i]["file"]["owner"], owner.name);
        EXPECT_EQ(mine[i]["file"]["status"], "listed");
        EXPECT_EQ(mine[i]["file"]["versions"].size(), 1u);
    }

    std::string path = "/v1/moderation/reports/" + std::to_string(ids[0]);
    Reply dismissed = Post(moderator.token, path, {{"action", "dismiss"}});
    ASSERT_EQ(dismissed.status, 200u);
    EXPECT_EQ(dismissed.Json()["state"], "dismissed");
    // A closed report cannot be closed again, not even with the other action. The answer is a
    // conflict, and the later check of the dismissed list shows that the state did not change.
    EXPECT_EQ(Post(moderator.token, path, {{"action", "resolve"}}).status, 409u);
    EXPECT_EQ(Post(moderator.token, "/v1/moderation/reports/" + std::to_string(ids[1]),
                   {{"action", "resolve"}, {"reason", "Fixed by the owner."}})
                  .status,
              200u);
    // A well-formed id that no report has. The next request uses text that is not an id at all,
    // and both answer 404, not 400.
    EXPECT_EQ(Post(moderator.token, "/v1/moderation/reports/999999999", {{"action", "dismiss"}})
                  .status,
              404u);
    EXPECT_EQ(Post(moderator.token, "/v1/moderation/reports/x1", {{"action", "dismiss"}}).status,
              404u);
    // The report exists and is open, so the 400 is about the action. It stays open, which the
    // check of the open list below depends on.
    EXPECT_EQ(Post(moderator.token, "/v1/moderation/reports/" + std::to_string(ids[2]),
                   {{"action", "delete"}})
                  .status,
              400u);
    // Bad queries must answer 400 rather than fall back to the defaults. "%25%25" is a proper
    // escape for two percent signs, which are no cursor, and the last one decodes but holds no id.
    const char* badQueries[] = {"?state=gone", "?limit=0", "?limit=201", "?cursor=%25%25",
                                "?cursor=bm9wZQ"};
    for (const char* q : badQueries)
        EXPECT_EQ(GetAs(moderator.token, std::string("/v1/moderation/reports") + q).status, 400u)
            << q;

    // Walks a whole state and keeps only this test's reports, so that leftovers from other tests
    // do not disturb the exact comparisons.
    auto idsOf = [&](const std::string& state) {
        std::vector<long long> out;
        for (const auto& item : Queue(moderator.token, state))
            if (item["reporter"] == reporter.name)
                out.push_back(item["id"].get<long long>());
        return out;
    };
    // The five reports have split as 3 open, 1 dismissed and 1 resolved. Each state is listed
    // apart, so a report that changed state must have left the open list.
    EXPECT_EQ(idsOf("open"), (std::vector<long long>{ids[2], ids[3], ids[4]}));
    EXPECT_EQ(idsOf("dismissed"), std::vector<long long>{ids[0]});
    EXPECT_EQ(idsOf("resolved"), std::vector<long long>{ids[1]});
    // An action on a report is recorded with the report's id, written as text, as its subject.
    EXPECT_EQ(AuditOf(moderator.token, std::to_string(ids[1])),
              std::vector<std::string>{moderator.name + " resolve_report Fixed by the owner."});
}

TEST_F(ModerationTest, TheAuditPagesNewestFirstAndKeepsEveryRow) {
    Account moderator = WithRole("moderator");
    Account owner = api().NewAccount("audited");
    std::string name = UniqueName("audited") + ".ozf";
    ASSERT_EQ(api().PutNew(owner.token, name).status, 201u);
    // Each round hides the file and restores it again, which writes two rows. Using a different
    // reason per round keeps the hide rows apart.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ModerateFile(moderator.token, name, "hide", "round " + std::to_string(i)).status,
                  200u);
        ASSERT_EQ(ModerateFile(moderator.token, name, "restore").status, 200u);
    }
    std::vector<nlohmann::json> rows = AuditRows(moderator.token);
    std::set<long long> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The insert reports false for an id already seen, so a row that shows up on two pages
        // fails here.
        EXPECT_TRUE(seen.insert(rows[i]["id"].get<long long>()).second); // each row once
        if (i > 0) {
            // Newest first means falling ids, across the borders between pages too.
            EXPECT_LT(rows[i]["id"].get<long long>(), rows[i - 1]["id"].get<long long>());
        }
        // The reason must be a string on every row, even where none was given, because AuditOf
        // reads it as one without checking.
        for (const char* key : {"at", "actor", "action", "subject", "reason"})
            EXPECT_TRUE(rows[i][key].is_string()) << key;
    }
    // Three rounds of two actions. The owner's upload of the file adds no row of its own.
    EXPECT_EQ(AuditOf(moderator.token, name).size(), 6u);
    EXPECT_EQ(GetAs(moderator.token, "/v1/moderation/audit?limit=0").status, 400u);

    // Not even the database's own user changes or removes a row.
    std::string count = Psql("SELECT count(*) FROM audit");
    // The table has rows by now, which matters because a row trigger fires only for rows that a
    // statement touches.
    EXPECT_NE(Psql("DELETE FROM audit").find("append-only"), std::string::npos);
    EXPECT_NE(Psql("UPDATE audit SET reason = 'x'").find("append-only"), std::string::npos);
    // Tried separately because PostgreSQL fires no row triggers for TRUNCATE: a guard against
    // DELETE alone would let it empty the table.
    EXPECT_NE(Psql("TRUNCATE audit").find("append-only"), std::string::npos);
    EXPECT_EQ(Psql("SELECT count(*) FROM audit"), count);
}
