// The JSON of the exchange service's answers and of the bodies sent to it, through nlohmann-json
// (header only), with the bounds that keep a hostile answer harmless. No exception of
// nlohmann-json's leaves these functions (JsonText, like any text built, can only run out of
// memory). Free of windows.h.
//
// ParseJson takes UTF-8 text as RFC 8259 gives it; nlohmann-json refuses invalid UTF-8 (overlong
// forms and surrogates included), lone surrogate escapes and numbers past a double's range. On
// top of that a text is refused when it is longer than the caller's bound, nests more than
// kMaxJsonDepth arrays and objects, starts with a byte order mark, or holds a key or string with
// a zero byte. Of a name that appears twice in one object, the last value counts.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvfftp {

constexpr size_t kMaxJsonDepth = 32;

// Reads text, at most maxSize bytes, as one JSON value (blanks around it allowed). False, out
// unchanged, when it is longer, not valid JSON as above, or memory runs out.
bool ParseJson(std::string_view text, size_t maxSize, nlohmann::json& out);

// True, with count set, for a number written as a whole number from 0 to 2^53 (no sign,
// fraction or exponent); false, count unchanged, for any other value.
bool JsonCount(const nlohmann::json& value, uint64_t& count);

// value as compact JSON text: in strings '"', '\\' and control characters escaped, other bytes
// (UTF-8) as they are, and a byte that is not part of UTF-8 as U+FFFD.
std::string JsonText(const nlohmann::json& value);

} // namespace orvfftp
