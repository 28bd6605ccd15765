// What the handlers answer with and how they read a JSON body.
#pragma once

#include "Request.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace exchange {

Response Answer(unsigned status, const nlohmann::json& body);
// {"error": text}.
Response Error(unsigned status, const std::string& text);
// The same for a signed-in account, which the log names.
Response Refused(unsigned status, const std::string& text, const std::string& account);
// 401 with WWW-Authenticate.
Response NeedsSignIn();

// No body the exchange reads nests deeper than this.
constexpr int kMaxJsonDepth = 16;

// The JSON object of a body, or a discarded value: also when the body nests containers deeper
// than kMaxJsonDepth, which is found in a first pass that keeps nothing.
nlohmann::json ParseObject(const std::string& body);
// The text of object[key]; false when there is none or it is not a text.
bool TakeString(const nlohmann::json& object, const char* key, std::string& out);

// bytes random bytes as URL-safe base64 (tokens and etags).
std::string RandomText(size_t bytes);

} // namespace exchange
