/*
 * Gives the API tests a running server and short calls for their usual steps. The suite's set-up
 * starts one process and an Api on its port, both held in statics that the suite's tests share, so
 * accounts and files pile up and names must be unique. PutNew builds on UploadDigest and Put,
 * which need the token that NewAccount obtains.
 */
#include "ApiFixture.h"

#include "Encodings.h"

namespace exchange_test {

std::string ApiTest::s_dir;
std::unique_ptr<ServerProcess> ApiTest::s_server;
std::unique_ptr<Api> ApiTest::s_api;

void ApiTest::SetUpTestSuite() {
    s_dir = MakeTestDir("api");
    // The archive limit is the one that the oversized uploads of the tests exceed, and trusting
    // the loopback peer lets a test pose as other clients through X-Forwarded-For.
    s_server = std::make_unique<ServerProcess>(
        s_dir + "/blobs",
        // More hashes at once than any test signs in at once: none is turned away as busy.
        std::vector<std::string>{"--trusted-proxy", "127.0.0.1", "--max-archive-size", "1M",
                                 "--hash-limit", "8"});
    ASSERT_TRUE(s_server->Start()) << s_server->Log();
    s_api = std::make_unique<Api>(s_server->Port());
}

void ApiTest::TearDownTestSuite() {
    // The client goes before the server it talks to.
    s_api.reset();
    s_server.reset();
}

Account Api::NewAccount(const std::string& prefix) {
    Account a;
    a.name = UniqueName(prefix);
    a.password = "pw-" + UniqueName("secret") + "-Zq";
    nlohmann::json body = {{"name", a.name}, {"password", a.password}};
    Reply created = m_client.Send("POST", "/v1/accounts", body.dump());
    EXPECT_EQ(created.status, 201u) << created.body;
    Reply session = m_client.Send("POST", "/v1/sessions", body.dump());
    EXPECT_EQ(session.status, 201u) << session.body;
    // A refused sign-in leaves the token empty: the EXPECT above has failed the test, but the
    // caller goes on.
    if (session.status == 201)
        a.token = session.Json()["token"];
    return a;
}

Reply Api::Upload(const std::string& token, const std::vector<uint8_t>& archive) {
    return m_client.Send("POST", "/v1/blobs", AsString(archive), Bearer(token),
                         "application/octet-stream");
}

std::string Api::UploadDigest(const std::string& token, const std::vector<uint8_t>& archive) {
    Reply r = Upload(token, archive);
    EXPECT_EQ(r.status, 201u) << r.body;
    return r.status == 201 ? r.Json()["digest"].get<std::string>() : std::string();
}

Reply Api::Put(const std::string& token, const std::string& name, const std::string& digest,
               const std::vector<uint8_t>& record, Headers headers) {
    nlohmann::json body = {{"record", exchange::Base64Encode(record.data(), record.size())},
                           {"archive", digest}};
    return m_client.Send("PUT", FileTarget(name), body.dump(), Bearer(token, headers));
}

Reply Api::PutNew(const std::string& token, const std::string& name, const std::string& description,
                  const std::string& kind, Headers headers) {
    // Name and description both go into the archive, so that files differing in either get digests
    // of their own.
    std::string digest = UploadDigest(token, SmallArchive(name + description));
    return Put(
        token, name, digest,
        RawRecord({{"FileDataType", kind}, {"AuthorName", "Tester"}, {"Description", description}}),
        headers);
}

std::string Encoded(const std::string& name) {
    return PercentEncode(name);
}

std::string FileTarget(const std::string& name, const std::string& tail) {
    return "/v1/files/" + Encoded(name) + tail;
}

} // namespace exchange_test
