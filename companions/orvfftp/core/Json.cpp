#include "Json.h"

#include "Text.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>

namespace orvfftp {

bool JsonValue::Count(uint64_t* value) const {
    constexpr uint64_t kLargestExact = uint64_t(1) << 53;
    if (m_type != Type::Number || !m_whole || m_number < 0 || m_wholeValue > kLargestExact)
        return false;
    *value = m_wholeValue;
    return true;
}

const JsonValue* JsonValue::Find(std::string_view key) const {
    if (m_type != Type::Object)
        return nullptr;
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key)
            return &m_items[i];
    return nullptr;
}

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    bool ReadDocument(JsonValue& out) {
        SkipBlanks();
        if (!ReadValue(out, 0))
            return false;
        SkipBlanks();
        return m_at == m_text.size();
    }

private:
    void SkipBlanks() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }
    bool Take(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool TakeWord(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    bool ReadValue(JsonValue& out, size_t depth) {
        if (m_at >= m_text.size())
            return false;
        char c = m_text[m_at];
        if (c == '{')
            return ReadObject(out, depth + 1);
        if (c == '[')
            return ReadArray(out, depth + 1);
        if (c == '"') {
            out.m_type = JsonValue::Type::String;
            return ReadString(out.m_text);
        }
        if (TakeWord("true") || TakeWord("false")) {
            out.m_type = JsonValue::Type::Bool;
            out.m_bool = m_text[m_at - 2] == 'u'; // "true", not "false"
            return true;
        }
        if (TakeWord("null")) {
            out.m_type = JsonValue::Type::Null;
            return true;
        }
        return ReadNumber(out);
    }

    bool ReadObject(JsonValue& out, size_t depth) {
        if (depth > kMaxJsonDepth)
            return false;
        ++m_at; // '{'
        out.m_type = JsonValue::Type::Object;
        SkipBlanks();
        if (Take('}'))
            return true;
        for (;;) {
            SkipBlanks();
            std::string key;
            if (m_at >= m_text.size() || m_text[m_at] != '"' || !ReadString(key))
                return false;
            SkipBlanks();
            if (!Take(':'))
                return false;
            SkipBlanks();
            JsonValue value;
            if (!ReadValue(value, depth))
                return false;
            out.m_keys.push_back(std::move(key));
            out.m_items.push_back(std::move(value));
            SkipBlanks();
            if (Take('}'))
                return true;
            if (!Take(','))
                return false;
        }
    }

    bool ReadArray(JsonValue& out, size_t depth) {
        if (depth > kMaxJsonDepth)
            return false;
        ++m_at; // '['
        out.m_type = JsonValue::Type::Array;
        SkipBlanks();
        if (Take(']'))
            return true;
        for (;;) {
            SkipBlanks();
            JsonValue value;
            if (!ReadValue(value, depth))
                return false;
            out.m_items.push_back(std::move(value));
            SkipBlanks();
            if (Take(']'))
                return true;
            if (!Take(','))
                return false;
        }
    }

    bool ReadHex4(uint32_t& value) {
        if (m_at + 4 > m_text.size())
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_at++];
            uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
            value = value * 16 + digit;
        }
        return true;
    }

    static void AppendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool ReadString(std::string& out) {
        ++m_at; // '"'
        std::string text;
        for (;;) {
            if (m_at >= m_text.size())
                return false;
            unsigned char c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                ++m_at;
                break;
            }
            if (c < 0x20)
                return false;
            if (c != '\\') {
                text += static_cast<char>(c);
                ++m_at;
                continue;
            }
            ++m_at;
            if (m_at >= m_text.size())
                return false;
            char e = m_text[m_at++];
            switch (e) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case '/': text += '/'; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'u': {
                uint32_t code;
                if (!ReadHex4(code))
                    return false;
                if (code >= 0xDC00 && code <= 0xDFFF)
                    return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    uint32_t low;
                    if (!TakeWord("\\u") || !ReadHex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                if (code == 0)
                    return false;
                AppendUtf8(text, code);
                break;
            }
            default:
                return false;
            }
        }
        if (!IsValidUtf8(text))
            return false;
        out.swap(text);
        return true;
    }

    bool ReadNumber(JsonValue& out) {
        size_t start = m_at;
        Take('-');
        if (m_at >= m_text.size() || m_text[m_at] < '0' || m_text[m_at] > '9')
            return false;
        if (!Take('0'))
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
        bool whole = true;
        if (Take('.')) {
            whole = false;
            size_t digits = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
            if (m_at == digits)
                return false;
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            whole = false;
            ++m_at;
            if (!Take('+'))
                Take('-');
            size_t digits = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
            if (m_at == digits)
                return false;
        }
        std::string number(m_text.substr(start, m_at - start));
        out.m_type = JsonValue::Type::Number;
        out.m_number = std::strtod(number.c_str(), nullptr);
        out.m_whole = whole && number[0] != '-' && number.size() <= 16;
        out.m_wholeValue = out.m_whole ? std::strtoull(number.c_str(), nullptr, 10) : 0;
        return std::isfinite(out.m_number);
    }

    std::string_view m_text;
    size_t m_at = 0;
};

bool ParseJson(std::string_view text, JsonValue& out) {
    try {
        JsonValue value;
        JsonReader reader(text);
        if (!reader.ReadDocument(value))
            return false;
        out = std::move(value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string JsonQuoted(std::string_view text) {
        std::string out = "\"";
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += HexDigit(u >> 4);
            out += HexDigit(u & 15);
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace orvfftp
