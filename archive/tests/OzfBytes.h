// Builds archive bytes by hand, record by record, for tests.
#pragma once

#include "LittleEndian.h"

#include <cstdint>
#include <string>
#include <vector>

class OzfBytes {
public:
    OzfBytes& Raw(const std::vector<uint8_t>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    OzfBytes& U8(uint8_t v) {
        m_bytes.push_back(v);
        return *this;
    }
    OzfBytes& U32(uint32_t v) {
        AppendU32(m_bytes, v);
        return *this;
    }
    OzfBytes& Text(const std::string& s) {
        m_bytes.insert(m_bytes.end(), s.data(), s.data() + s.size());
        return *this;
    }
    OzfBytes& Header(uint32_t version = 1) { return U32(9).U8(1).U32(version); }
    // A member record and its data; time stamp low/high and attributes as given.
    OzfBytes& Member(const std::string& name, const std::string& data, uint32_t size = 0,
                     uint32_t timeLow = 0, uint32_t timeHigh = 0, uint32_t attributes = 0x20) {
        U32(static_cast<uint32_t>(25 + name.size() + 1)).U8(2);
        U32(static_cast<uint32_t>(data.size())).U32(size).U32(timeLow).U32(timeHigh);
        U32(attributes).Text(name).U8(0);
        return Text(data);
    }
    // A trailer whose archive length is measured from headerOffset.
    OzfBytes& Trailer(uint32_t count, uint32_t total, uint32_t headerOffset = 0) {
        uint32_t length = static_cast<uint32_t>(m_bytes.size()) - headerOffset + 21;
        return U32(21).U8(3).U32(count).U32(total).U32(21).U32(length);
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};
