/*
 * Builds the answers that handlers return and reads the JSON bodies they are sent. Refused and
 * NeedsSignIn start from Error and add an account for the log or a header. ParseObject goes over a
 * body twice, and only one that passes DepthCheck is parsed into memory. Bad JSON comes back as a
 * discarded value, not an exception, so callers test for it before use.
 */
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

namespace {

// Walks a JSON text without keeping anything, and stops at the first container nested deeper
// than the limit: a body of a million '[' costs one pass and no memory before it is refused.
class DepthCheck final : public nlohmann::json_sax<json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // Returning false ends the parse. Objects and arrays share the count: the 16th open container
    // gives 16 <= 16 and passes, the 17th stops the walk.
    bool start_object(std::size_t) override { return ++m_depth <= kMaxJsonDepth; }
    bool key(string_t&) override { return true; }
    // Closing a container lowers the count, so siblings do not add up: [[],[]] never goes beyond
    // 2.
    bool end_object() override { return --m_depth >= 0; }
    bool start_array(std::size_t) override { return ++m_depth <= kMaxJsonDepth; }
    bool end_array() override { return --m_depth >= 0; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    int m_depth = 0;
};

} // namespace

json ParseObject(const std::string& body) {
    DepthCheck depth;
    if (!json::sax_parse(body, &depth, json::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/false))
        return json(json::value_t::discarded);
    // The false turns exceptions off. The object test then refuses a discarded value as well as
    // valid JSON of another kind, such as an array or a bare 5.
    json value = json::parse(body, nullptr, false);
    if (!value.is_object())
        return json(json::value_t::discarded);
    return value;
}

bool TakeString(const json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    // On false, out keeps what it held before.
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
