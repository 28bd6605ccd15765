#include "Answers.h"

#include "Records.h"
#include "Encodings.h"

#include <sodium.h>

namespace exchange {

using nlohmann::json;

Response Answer(unsigned status, const json& body) {
    Response r;
    r.status = status;
    r.body = DumpJson(body);
    return r;
}

Response Error(unsigned status, const std::string& text) {
    Response r;
    r.status = status;
    r.body = ErrorBody(text);
    return r;
}

Response Refused(unsigned status, const std::string& text, const std::string& account) {
    Response r = Error(status, text);
    r.account = account;
    return r;
}

Response NeedsSignIn() {
    Response r = Error(401, "Sign in first: the token is missing, wrong or expired.");
    r.headers.emplace_back("WWW-Authenticate", "Bearer");
    return r;
}

json ParseObject(const std::string& body) {
    json value = json::parse(body, nullptr, false);
    if (!value.is_object())
        return json(json::value_t::discarded);
    return value;
}

bool TakeString(const json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

std::string RandomText(size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return Base64UrlEncode(raw);
}

} // namespace exchange
