// The exchange with the world around it: PostgreSQL restarted under a running server, and two
// server instances sharing one database behind Debian's nginx with the project's own site over
// TLS.
#include "ApiFixture.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <latch>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace exchange_test;

namespace {

std::string Cluster(const std::string& action) {
    int status = 0;
    std::string out = RunCommand(std::string(EXCHANGE_REPO) + "/scripts/exchange-dev --cluster " +
                                     action + " '" + ClusterDir() + "' 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// The project's nginx site with TLS (scripts/exchange-tls serve: a private authority, the site
// rendered from deploy/nginx-exchange.conf.in) in front of the given ports, its files in dir;
// ended with the owner.
class Nginx {
public:
    Nginx(const std::string& dir, const std::vector<uint16_t>& upstreams) : m_dir(dir + "/tls") {
        std::vector<std::string> arguments = {"exchange-tls", "serve", m_dir};
        for (uint16_t p : upstreams)
            arguments.push_back(std::to_string(p));
        std::string script = std::string(EXCHANGE_REPO) + "/scripts/exchange-tls";
        std::string log = dir + "/exchange-tls.log";
        pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            std::vector<char*> argv;
            for (std::string& a : arguments)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            if (freopen(log.c_str(), "w", stderr) == nullptr)
                _exit(127);
            execv(script.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Nginx() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    bool Up() {
        return WaitFor(
            [&] {
                std::ifstream url(m_dir + "/url");
                std::string text;
                if (!(url >> text) || text.rfind("https://localhost:", 0) != 0)
                    return false;
                m_port = static_cast<uint16_t>(std::stoi(text.substr(18)));
                return HttpClient(m_port, Trusted()).Send("GET", "/v1/health").status == 200;
            },
            30);
    }
    uint16_t Port() const { return m_port; }
    // The TLS of a client that trusts the site's authority.
    Tls Trusted() const { return Tls{m_dir + "/certs/ca.pem"}; }
    // Another authority's certificate, that of no server here.
    std::string OtherAuthority() const { return m_dir + "/certs/other-ca.pem"; }
    std::string Errors() const {
        return RunCommand("cat '" + m_dir + "/../exchange-tls.log' '" + m_dir +
                          "/nginx/error.log' 2>&1");
    }

private:
    std::string m_dir;
    uint16_t m_port = 0;
    pid_t m_pid = -1;
};

} // namespace

TEST(DatabaseRestart, RequestsGet503WhileItIsDownAndSucceedAfterWithoutARestart) {
    std::string dir = MakeTestDir("restart");
    ServerProcess server(dir + "/blobs");
    ASSERT_TRUE(server.Start()) << server.Log();
    Api api(server.Port());
    Account a = api.NewAccount("restart");
    std::string name = UniqueName("survivor") + ".ozf";
    ASSERT_EQ(api.PutNew(a.token, name).status, 201u);

    Cluster("stop");
    EXPECT_EQ(api.Get("/v1/health").status, 503u);
    EXPECT_EQ(api.Get(FileTarget(name)).status, 503u);
    EXPECT_EQ(api.Get("/v1/files").status, 503u);
    Reply signIn = api.Client().Send(
        "POST", "/v1/sessions", nlohmann::json{{"name", a.name}, {"password", a.password}}.dump());
    EXPECT_EQ(signIn.status, 503u);
    EXPECT_TRUE(signIn.Json()["error"].is_string());

    Cluster("start");
    EXPECT_EQ(api.Get("/v1/health").status, 200u);
    EXPECT_EQ(api.Get(FileTarget(name)).status, 200u);
    EXPECT_EQ(api.PutNew(a.token, UniqueName("after") + ".ozf").status, 201u);
    for (int i = 0; i < 20; ++i) // every pooled connection is a new one by now
        EXPECT_EQ(api.Get("/v1/files?limit=1").status, 200u);
    EXPECT_TRUE(server.Running());
}

TEST(BehindNginx, TwoInstancesShareOneDatabaseAndTheCreateRaceHasOneWinner) {
    std::string dir = MakeTestDir("nginx");
    ServerProcess first(dir + "/blobs", {"--trusted-proxy", "127.0.0.1"});
    ServerProcess second(dir + "/blobs", {"--trusted-proxy", "127.0.0.1"});
    ASSERT_TRUE(first.Start()) << first.Log();
    ASSERT_TRUE(second.Start()) << second.Log();
    Nginx nginx(dir, {first.Port(), second.Port()});
    ASSERT_TRUE(nginx.Up()) << nginx.Errors();
    Api one(first.Port()), two(second.Port()), front(nginx.Port(), nginx.Trusted());

    // The certificate is checked: another authority, or another name, gets no answer.
    EXPECT_EQ(HttpClient(nginx.Port(), Tls{nginx.OtherAuthority()}).Send("GET", "/v1/health").status,
              0u);
    EXPECT_EQ(HttpClient(nginx.Port(), Tls{nginx.Trusted().caFile, "exchange.example.org"})
                  .Send("GET", "/v1/health")
                  .status,
              0u);
    Reply health = front.Get("/v1/health");
    EXPECT_EQ(health.status, 200u);
    EXPECT_EQ(health.Header("strict-transport-security"), "max-age=63072000");
    EXPECT_EQ(front.Get("/v1/files?limit=1").status, 200u) << "the list is not redirected";

    // Uploaded through one instance, listed and fetched through the other.
    Account a = one.NewAccount("nginx");
    std::string name = UniqueName("shared") + ".ozf";
    auto archive = SmallArchive(name);
    std::string digest = one.UploadDigest(a.token, archive);
    ASSERT_EQ(
        one.Put(a.token, name, digest, RawRecord({{"FileDataType", "Gorvath_skinfile"}})).status,
        201u);
    Reply listed = two.Get("/v1/files?q=" + Encoded(name));
    ASSERT_EQ(listed.status, 200u);
    ASSERT_EQ(listed.Json()["files"].size(), 1u);
    EXPECT_EQ(two.Get(FileTarget(name, "/archive")).body, AsString(archive));
    EXPECT_EQ(two.Get("/v1/blobs/" + digest).body, AsString(archive));

    // Through nginx over TLS: the whole way, whichever instance answers each call.
    Account b = front.NewAccount("front");
    std::string viaFront = UniqueName("front") + ".ozf";
    Reply put = front.PutNew(b.token, viaFront, "through nginx");
    ASSERT_EQ(put.status, 201u) << put.body;
    for (int i = 0; i < 4; ++i) {
        Reply got = front.Get(FileTarget(viaFront));
        EXPECT_EQ(got.status, 200u);
        EXPECT_EQ(got.Json()["description"], "through nginx");
    }
    EXPECT_EQ(one.Get(FileTarget(viaFront)).status, 200u);
    EXPECT_EQ(two.Get(FileTarget(viaFront)).status, 200u);

    // Two accounts racing for one name, each through its own instance.
    auto record = RawRecord({{"FileDataType", "Gorvath_skinfile"}});
    std::string digestB = two.UploadDigest(b.token, SmallArchive("race through two"));
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        std::string raced = UniqueName("nginx-race") + ".ozf";
        std::latch start(2);
        unsigned statusA = 0, statusB = 0;
        std::thread ta([&] {
            start.arrive_and_wait();
            statusA = one.Put(a.token, raced, digest, record).status;
        });
        std::thread tb([&] {
            start.arrive_and_wait();
            statusB = two.Put(b.token, raced, digestB, record).status;
        });
        ta.join();
        tb.join();
        EXPECT_TRUE((statusA == 201u && statusB == 403u) || (statusA == 403u && statusB == 201u))
            << statusA << " " << statusB;
    }
}

namespace {

// A streaming replica of the tests' cluster for as long as it lives.
class Replica {
public:
    explicit Replica(std::string dir) : m_dir(std::move(dir)) {
        int status = 0;
        std::string out = RunCommand(std::string(EXCHANGE_REPO) + "/scripts/exchange-dev --replica start '" +
                                         ClusterDir() + "' '" + m_dir + "'",
                                     &status);
        EXPECT_EQ(status, 0) << out;
        if (status == 0 && !out.empty())
            m_url = out.substr(0, out.find('\n'));
    }
    ~Replica() {
        RunCommand(std::string(EXCHANGE_REPO) + "/scripts/exchange-dev --cluster stop '" + m_dir +
                   "'");
    }
    const std::string& Url() const { return m_url; }
    std::string Sql(const std::string& sql) const {
        return RunCommand("psql '" + m_url + "' -Atc \"" + sql + "\" 2>&1");
    }

private:
    std::string m_dir;
    std::string m_url;
};

size_t Listed(Api& api, const std::string& tag) {
    Reply list = api.Get("/v1/files?q=" + tag);
    EXPECT_EQ(list.status, 200u) << list.body;
    return list.status == 200 ? list.Json()["files"].size() : 0;
}

} // namespace

TEST(BehindNginx, AnArchiveCachedByTheSiteStopsThereOnceItIsWithheld) {
    // The proxy keeps an archive for a second only: then it asks the instance again, which
    // answers 304 while the archive stands and 451 once the moderators withheld it.
    std::string dir = MakeTestDir("nginx-cache");
    ServerProcess server(dir + "/blobs",
                         {"--trusted-proxy", "127.0.0.1", "--proxy-cache-seconds", "1"});
    ASSERT_TRUE(server.Start()) << server.Log();
    Nginx nginx(dir, {server.Port()});
    ASSERT_TRUE(nginx.Up()) << nginx.Errors();
    Api direct(server.Port()), front(nginx.Port(), nginx.Trusted());

    Account owner = direct.NewAccount("cached");
    std::string name = UniqueName("cached") + ".ozf";
    auto archive = SmallArchive(name);
    std::string digest = direct.UploadDigest(owner.token, archive);
    ASSERT_EQ(direct.Put(owner.token, name, digest,
                         RawRecord({{"FileDataType", "Gorvath_skinfile"}}))
                  .status,
              201u);
    const std::string target = "/v1/blobs/" + digest;
    Reply first = front.Get(target);
    ASSERT_EQ(first.status, 200u);
    EXPECT_EQ(first.body, AsString(archive));
    EXPECT_EQ(first.Header("x-cache"), "MISS");
    EXPECT_EQ(front.Get(target).Header("x-cache"), "HIT");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // its whole second past
    Reply again = front.Get(target);
    EXPECT_EQ(again.status, 200u);
    EXPECT_EQ(again.Header("x-cache"), "REVALIDATED") << "asked again with its ETag: a 304";
    EXPECT_EQ(again.body, AsString(archive));

    Account moderator = direct.NewAccount("cachemod");
    int status = -1;
    std::string out = RunCommand("TRAZZLE_DATABASE_URL='" + DatabaseUrl() + "' '" +
                                     EXCHANGE_BINARY + "' admin grant " + moderator.name +
                                     " moderator 2>&1",
                                 &status);
    ASSERT_EQ(status, 0) << out;
    Reply hidden = direct.Client().Send(
        "POST", "/v1/moderation/files/" + Encoded(name),
        nlohmann::json{{"action", "hide"}, {"reason", "stolen from its author"}}.dump(),
        Bearer(moderator.token));
    ASSERT_EQ(hidden.status, 200u) << hidden.body;
    std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // its whole second past
    EXPECT_EQ(front.Get(target).status, 451u) << "the cached copy is not served once withheld";
    EXPECT_EQ(front.Get(target).status, 451u);
}

// Lists come from the replica, so a file the replica has not replayed yet is not listed; a look-up
// of it is answered by the primary; writes go to the primary. Once the replica replays again the
// list shows the file.
TEST(ReplicaReads, ListsFromTheReplicaLookUpsFallBackToThePrimary) {
    std::string dir = MakeTestDir("replica");
    Replica replica(dir + "/replica");
    ASSERT_FALSE(replica.Url().empty());
    ServerProcess server(dir + "/blobs", {"--replica-url", replica.Url()});
    ASSERT_TRUE(server.Start()) << server.Log();
    Api api(server.Port());
    Account a = api.NewAccount("replica");
    const std::string tag = UniqueName("replicated");
    ASSERT_EQ(api.PutNew(a.token, tag + "-1.ozf").status, 201u);
    ASSERT_TRUE(WaitFor([&] { return Listed(api, tag) == 1; }, 20));

    ASSERT_EQ(replica.Sql("SELECT pg_wal_replay_pause()"), "\n");
    ASSERT_EQ(api.PutNew(a.token, tag + "-2.ozf").status, 201u);
    EXPECT_EQ(api.Get(FileTarget(tag + "-2.ozf")).status, 200u); // from the primary
    EXPECT_EQ(Listed(api, tag), 1u) << "the list is the paused replica's";
    EXPECT_EQ(replica.Sql("SELECT count(*) FROM files"),
              Psql("SELECT count(*) FROM files WHERE name NOT LIKE '" + tag + "-2%'"));

    ASSERT_EQ(replica.Sql("SELECT pg_wal_replay_resume()"), "\n");
    EXPECT_TRUE(WaitFor([&] { return Listed(api, tag) == 2; }, 20));
}

namespace {

using Clock = std::chrono::steady_clock;

struct Call {
    Clock::time_point start;
    Clock::time_point end;
    unsigned status = 0; // 0: not answered, or answered with the wrong bytes
};

template <class Send> Call Timed(Send send) {
    Call call;
    call.start = Clock::now();
    call.status = send();
    call.end = Clock::now();
    return call;
}

struct Stored {
    std::string name;
    std::vector<uint8_t> archive;
    Call blob, put, download; // put and download: status 0 when not tried
};

std::string HostsScript(const std::string& action, const std::string& host) {
    int status = 0;
    std::string out = RunCommand(std::string(EXCHANGE_REPO) + "/scripts/exchange-hosts " + action +
                                     " '" + std::getenv("EXCHANGE_HOSTS_DIR") + "' " + host + " 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

} // namespace

// Three server hosts behind nginx over a primary, a streaming replica and an object store, each
// on a host of its own (scripts/exchange-hosts): a bounded load of uploads, PUTs and downloads
// while one server host is killed and started again. Every upload answered 201 is listed and
// fetched byte for byte afterwards; no upload that failed left a listed file; outside the kill's
// moment (the calls in flight at the kill and in the second after it) no call fails. A PUT in
// flight at the kill may have committed before the host died: it may be listed, and is then
// whole.
TEST(SeveralHosts, AServerHostKilledUnderLoadLosesNoUploadItAcknowledged) {
    const char* front = std::getenv("EXCHANGE_HOSTS_FRONT");
    if (front == nullptr || std::getenv("EXCHANGE_HOSTS_DIR") == nullptr)
        GTEST_SKIP() << "runs on the hosts that scripts/exchange-hosts makes (exchange_hosts)";
    std::string address(front);
    const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.find(':') + 1)));
    address = address.substr(0, address.find(':'));
    Api api(port, address);
    ASSERT_EQ(api.Get("/v1/health").status, 200u);

    constexpr int kWorkers = 8;
    constexpr int kRounds = 40;
    const std::string tag = UniqueName("hosts");
    std::vector<Account> accounts;
    for (int w = 0; w < kWorkers; ++w)
        accounts.push_back(api.NewAccount("hosts"));
    std::vector<std::vector<Stored>> results(kWorkers);
    std::atomic<int> finished{0};
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            Api own(port, address);
            const auto record = RawRecord({{"FileDataType", "Gorvath_skinfile"}});
            for (int round = 0; round < kRounds && Clock::now() < deadline; ++round) {
                Stored s;
                s.name = tag + "-" + std::to_string(w) + "-" + std::to_string(round) + ".ozf";
                s.archive = SmallArchive(s.name);
                std::string digest;
                s.blob = Timed([&] {
                    Reply r = own.Upload(accounts[w].token, s.archive);
                    if (r.status == 201)
                        digest = r.Json().value("digest", "");
                    return r.status;
                });
                if (!digest.empty())
                    s.put = Timed([&] { return own.Put(accounts[w].token, s.name, digest, record).status; });
                if (s.put.status == 201)
                    s.download = Timed([&] {
                        Reply r = own.Get(FileTarget(s.name, "/archive"));
                        return r.body == AsString(s.archive) ? r.status : 0u;
                    });
                results[w].push_back(std::move(s));
                ++finished;
            }
        });
    }
    // The kill a third of the way in, the restart a while after.
    const int total = kWorkers * kRounds;
    EXPECT_TRUE(WaitFor([&] { return finished >= total / 3; }, 60));
    const auto killedAt = Clock::now();
    HostsScript("kill", "svc2");
    EXPECT_TRUE(WaitFor([&] { return finished >= total / 2; }, 60));
    HostsScript("restart", "svc2");
    for (std::thread& t : workers)
        t.join();

    const auto momentEnd = killedAt + std::chrono::seconds(1);
    auto inTheMoment = [&](const Call& c) { return c.start <= momentEnd && c.end >= killedAt; };
    size_t calls = 0, failed = 0, failedInTheMoment = 0;
    for (const auto& worker : results) {
        for (const Stored& s : worker) {
            for (const Call* c : {&s.blob, &s.put, &s.download}) {
                if (c != &s.blob && c->start == Clock::time_point())
                    continue; // not tried
                ++calls;
                if (c->status / 100 == 2)
                    continue;
                (inTheMoment(*c) ? failedInTheMoment : failed)++;
                if (!inTheMoment(*c))
                    ADD_FAILURE() << s.name << ": answered " << c->status << " outside the kill";
            }
        }
    }
    std::printf("several hosts: %zu calls, %zu failed in the kill's moment, %zu outside it\n", calls,
                failedInTheMoment, failed);
    EXPECT_EQ(failed, 0u);
    EXPECT_GT(calls, static_cast<size_t>(total));

    // Every acknowledged file listed (through the replica, once it has replayed) and whole; none
    // of an upload that failed.
    size_t acknowledged = 0;
    for (const auto& worker : results) {
        for (const Stored& s : worker) {
            SCOPED_TRACE(s.name);
            auto listed = [&] {
                Reply r = api.Get("/v1/files?q=" + Encoded(s.name));
                return r.status == 200 ? r.Json()["files"].size() : size_t{99};
            };
            if (s.put.status == 201) {
                ++acknowledged;
                EXPECT_TRUE(WaitFor([&] { return listed() == 1; }, 20));
                EXPECT_EQ(api.Get(FileTarget(s.name, "/archive")).body, AsString(s.archive));
            } else if (s.put.start != Clock::time_point() && inTheMoment(s.put)) {
                size_t n = listed(); // committed before the host died, or not
                EXPECT_LE(n, 1u);
                if (n == 1) {
                    EXPECT_EQ(api.Get(FileTarget(s.name, "/archive")).body, AsString(s.archive));
                }
            } else {
                EXPECT_EQ(listed(), 0u);
            }
        }
    }
    EXPECT_GT(acknowledged, static_cast<size_t>(total) * 9 / 10);
    // The host started again took its share of the requests after its start: the uploads', or,
    // when nginx still held it failed until the uploads were over, the checks' above.
    std::string log = RunCommand("cat '" + std::string(std::getenv("EXCHANGE_HOSTS_DIR")) +
                                 "/svc2/server.log'");
    size_t second = log.rfind("listening on");
    ASSERT_NE(second, log.find("listening on")) << "svc2 started once only";
    EXPECT_TRUE(log.find("POST /v1/blobs 201", second) != std::string::npos ||
                log.find("GET /v1/files", second) != std::string::npos)
        << log.substr(second);
}
