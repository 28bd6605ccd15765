// The exchange with the world around it: PostgreSQL restarted under a running server, and two
// server instances sharing one database behind Debian's nginx with the project's own site over
// TLS.
#include "ApiFixture.h"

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
