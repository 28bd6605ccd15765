// A small JSON reader and the quoting of texts for JSON bodies: what the transfer library needs
// of the exchange service's answers. Free of windows.h.
//
// The reader takes UTF-8 text as RFC 8259 gives it, with limits that keep a hostile answer
// harmless: at most kMaxJsonDepth nested arrays and objects, and the caller bounds the text's
// length. Strings come out as UTF-8 (escapes decoded, surrogate pairs joined); a string holding
// a zero byte or invalid UTF-8 is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvfftp {

constexpr size_t kMaxJsonDepth = 32;

class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type GetType() const { return m_type; }
    bool IsString() const { return m_type == Type::String; }
    bool IsNull() const { return m_type == Type::Null; }

    // The string's text; empty for anything else.
    const std::string& Text() const { return m_text; }
    // True, with *value set, for a number that is a whole number from 0 to 2^53.
    bool Count(uint64_t* value) const;
    const std::vector<JsonValue>& Items() const { return m_items; }
    // The member named key of an object (the first of that name), or null.
    const JsonValue* Find(std::string_view key) const;

private:
    friend class JsonReader;
    Type m_type = Type::Null;
    bool m_bool = false;
    double m_number = 0;
    bool m_whole = false;   // the number was written without fraction or exponent
    uint64_t m_wholeValue = 0;
    std::string m_text;
    std::vector<JsonValue> m_items;                      // arrays, and the values of an object
    std::vector<std::string> m_keys;                     // an object's keys, one per item
};

// Reads text as one JSON value (blanks around it allowed). False, out unchanged, when it is not
// valid JSON, nests deeper than kMaxJsonDepth, or memory runs out.
bool ParseJson(std::string_view text, JsonValue& out);

// text as a JSON string, quotes included: '"', '\\' and control characters escaped; other bytes
// (UTF-8) as they are.
std::string JsonQuoted(std::string_view text);

} // namespace orvfftp
