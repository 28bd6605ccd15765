/*
 * Signs a moderator in to the exchange service over HTTP and sends moderation requests in that
 * session. The constructor reads the credentials, resolves the service address and posts for a
 * session token. ModerateFile and OpenReportsOf then reuse m_address and m_token, so they need a
 * constructor that succeeded. Each request goes out on a connection of its own, and the token is
 * what ties them together.
 */
#include "ServiceModerator.h"

#include "ServiceConnection.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

// The moderator's file beside the service's address file: its name, then its password, a line
// each.
bool ReadModerator(std::string& name, std::string& password) {
    const char* urlFile = std::getenv("TRAZZLE_SERVICE_URL_FILE");
    if (urlFile == nullptr)
        return false;
    std::string path = urlFile;
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return false;
    std::vector<unsigned char> bytes = ReadBytes(path.substr(0, slash + 1) + "moderator");
    std::string text(bytes.begin(), bytes.end());
    size_t end = text.find('\n');
    if (end == std::string::npos)
        return false;
    name = text.substr(0, end);
    // For "mod\npw\n" end is 3 and the next newline is at 6, so the length is 6 - 3 - 1 = 2.
    // Without a second newline npos keeps the length huge, and substr stops at the end of the
    // text.
    password = text.substr(end + 1, text.find('\n', end + 1) - end - 1);
    return !name.empty() && !password.empty();
}

} // namespace

ServiceModerator::ServiceModerator() {
    std::string name, password;
    if (!ReadModerator(name, password)) {
        m_problem = "the tests' moderator file is missing";
        return;
    }
    // This fills m_address, which the request path and the connection below depend on.
    if (orvfftp::ClassifyExchangeSetting(ExchangeServiceAddress().c_str(), m_address, nullptr) !=
        orvfftp::ExchangePlace::Service) {
        m_problem = "the service's address is not one";
        return;
    }
    orvfftp::SecretText body = orvfftp::CredentialsBody(name, orvfftp::SecretText(password));
    orvfftp::ServiceRequest request;
    request.method = L"POST";
    request.path = orvfftp::ApiPath(m_address, "sessions");
    request.contentType = "application/json";
    request.bodyText = body.View();
    orvfftp::ServiceAnswer answer;
    orvfftp::ServiceConnection connection(m_address);
    // The tests run in order: the body is searched for a token only after a 201. On a failure
    // m_token should stay empty, since Ready() looks at nothing else.
    if (connection.Send(request, answer) != FO_OK || answer.httpStatus != 201 ||
        !orvfftp::ReadSessionToken(answer.body, m_token))
        m_problem = "the moderator could not sign in: " + std::to_string(answer.httpStatus) +
                    " " + answer.body;
}

unsigned ServiceModerator::ModerateFile(const std::string& name, const std::string& action,
                                        const std::string& reason) {
    std::string body = nlohmann::json{{"action", action}, {"reason", reason}}.dump();
    orvfftp::ServiceRequest request;
    request.method = L"POST";
    request.path = orvfftp::ApiPath(m_address, "moderation/files/" + PercentEncode(name));
    request.token = &m_token;
    request.contentType = "application/json";
    request.bodyText = body;
    orvfftp::ServiceAnswer answer;
    orvfftp::ServiceConnection connection(m_address);
    // 0 is no HTTP status, so a failed send cannot be mistaken for a refusal by the service.
    return connection.Send(request, answer) == FO_OK ? answer.httpStatus : 0;
}

bool ServiceModerator::OpenReportsOf(const std::string& name, std::vector<QueuedReport>& reports) {
    // A queue that never ends a walk is cut off: a test's queue is far shorter.
    constexpr int kMaxPages = 100;
    // Earlier contents are dropped at once. On a false return the list may hold matches from the
    // pages read so far.
    reports.clear();
    std::string after;
    for (int page = 0; page < kMaxPages; ++page) {
        orvfftp::ServiceRequest request;
        request.path = orvfftp::ApiPath(m_address, "moderation/reports?state=open&limit=200" +
                                                       (after.empty() ? "" : "&after=" + after));
        request.token = &m_token;
        orvfftp::ServiceAnswer answer;
        orvfftp::ServiceConnection connection(m_address);
        if (connection.Send(request, answer) != FO_OK || answer.httpStatus != 200)
            return false;
        // With exceptions turned off, malformed JSON gives a discarded value, which is_object()
        // rejects. A missing "reports" key reads as null and fails is_array() the same way.
        nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
        if (!body.is_object() || !body["reports"].is_array())
            return false;
        for (const nlohmann::json& report : body["reports"]) {
            if (report.value("file", nlohmann::json::object()).value("name", "") == name)
                reports.push_back({report.value("reason", ""), report.value("text", ""),
                                   report.value("reporter", "")});
        }
        // Only a string in "next" leads to another page; null or a missing key ends the walk as
        // complete.
        if (!body["next"].is_string())
            return true;
        after = PercentEncode(body["next"].get<std::string>());
    }
    // Reached when the last page allowed still named a next one, so a cut-off walk is not passed
    // off as the whole queue.
    return false;
}
