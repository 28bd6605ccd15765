// Builds raw forms of metadata records by hand, field by field, for tests.
#pragma once

#include "LittleEndian.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// prefix followed by the decimal digits of n: distinct keys for records with many entries.
inline std::string NumberedKey(const char* prefix, size_t n) {
    std::string key(prefix);
    key.append(std::to_string(n));
    return key;
}

class RawBytes {
public:
    RawBytes& U32(uint32_t v) {
        AppendU32(m_body, v);
        return *this;
    }
    RawBytes& Text(const std::string& s) {
        m_body.insert(m_body.end(), s.begin(), s.end());
        return *this;
    }
    // One entry, its lengths taken from the texts.
    RawBytes& Entry(const std::string& key, const std::string& value) {
        ++m_entries;
        U32(static_cast<uint32_t>(key.size())).Text(key);
        return U32(static_cast<uint32_t>(value.size())).Text(value);
    }
    // The header and the body. total defaults to the true length, count to the entries added.
    std::vector<uint8_t> Bytes(std::optional<uint32_t> total = {},
                               std::optional<uint32_t> count = {},
                               const std::string& magic = "OMD1") const {
        RawBytes header;
        header.Text(magic);
        header.U32(total.value_or(static_cast<uint32_t>(12 + m_body.size())));
        header.U32(count.value_or(m_entries));
        std::vector<uint8_t> bytes = header.m_body;
        bytes.insert(bytes.end(), m_body.begin(), m_body.end());
        return bytes;
    }

private:
    std::vector<uint8_t> m_body;
    uint32_t m_entries = 0;
};
