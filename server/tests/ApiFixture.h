// What the exchange's API tests share: a server of their own over the tests' cluster, accounts,
// uploads and files made through the API.
#pragma once

#include "Archives.h"
#include "HttpClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace exchange_test {

struct Account {
    std::string name;
    std::string password;
    std::string token;
};

// Calls through one server.
class Api {
public:
    explicit Api(uint16_t port, const std::string& host = "127.0.0.1") : m_client(port, host) {}
    Api(uint16_t port, Tls tls) : m_client(port, std::move(tls)) {}
    HttpClient& Client() { return m_client; }

    // A new account, signed in.
    Account NewAccount(const std::string& prefix = "acct");
    Reply Upload(const std::string& token, const std::vector<uint8_t>& archive);
    // Uploads archive and returns its digest ("" when refused).
    std::string UploadDigest(const std::string& token, const std::vector<uint8_t>& archive);
    Reply Put(const std::string& token, const std::string& name, const std::string& digest,
              const std::vector<uint8_t>& record, Headers headers = {});
    // Uploads a small archive and puts it under name with a record of that kind and description.
    Reply PutNew(const std::string& token, const std::string& name,
                 const std::string& description = "a test file",
                 const std::string& kind = "Gorvath_skinfile", Headers headers = {});
    Reply Get(const std::string& target, Headers headers = {}) {
        return m_client.Send("GET", target, "", headers);
    }

private:
    HttpClient m_client;
};

// One server for a whole test suite.
class ApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static std::string s_dir;
    static std::unique_ptr<ServerProcess> s_server;
    static std::unique_ptr<Api> s_api;

    Api& api() { return *s_api; }
};

std::string Encoded(const std::string& name);
std::string FileTarget(const std::string& name, const std::string& tail = "");

} // namespace exchange_test
