#include "Archives.h"

#include "MetaDataRecord.h"
#include "OzfBytes.h"
#include "OzfMemberData.h"

#include <cstring>

namespace exchange_test {

namespace {

class StringSink final : public ozf::ByteSink {
public:
    bool Write(const void* data, uint32_t n) override {
        out.append(static_cast<const char*>(data), n);
        return true;
    }
    std::string out;
};

// n zero bytes, read without being held.
class ZeroSource final : public ozf::ByteSource {
public:
    explicit ZeroSource(uint64_t n) : m_size(n) {}
    bool IsOpen() const override { return true; }
    bool Seek(uint64_t position) override {
        m_at = position;
        return true;
    }
    bool Read(void* buf, uint32_t n, uint32_t* got) override {
        uint64_t left = m_at < m_size ? m_size - m_at : 0;
        *got = static_cast<uint32_t>(left < n ? left : n);
        std::memset(buf, 0, *got);
        m_at += *got;
        return true;
    }
    bool Size(uint64_t* size) override {
        *size = m_size;
        return true;
    }

private:
    uint64_t m_size;
    uint64_t m_at = 0;
};

} // namespace

std::string GzipOfZeros(uint32_t n) {
    ZeroSource zeros(n);
    StringSink gz;
    ozf::EncodeMemberData(zeros, gz);
    return gz.out;
}

std::vector<uint8_t> ZerosArchive(const std::string& gz, uint32_t recorded,
                                  const std::string& seed) {
    const std::string note = "made for " + seed;
    OzfBytes bytes;
    bytes.Header();
    bytes.Member("zeros.bin", gz, recorded);
    bytes.Member("readme.txt", GzipOf(note), static_cast<uint32_t>(note.size()));
    bytes.Trailer(2, recorded + static_cast<uint32_t>(note.size()));
    return bytes.Bytes();
}

std::string GzipOf(const std::string& text) {
    ozf::MemoryByteSource source(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    StringSink sink;
    ozf::EncodeMemberData(source, sink);
    return sink.out;
}

std::vector<uint8_t> ArchiveOf(const std::vector<std::pair<std::string, std::string>>& members) {
    OzfBytes bytes;
    bytes.Header();
    uint32_t total = 0;
    for (const auto& [name, contents] : members) {
        bytes.Member(name, GzipOf(contents), static_cast<uint32_t>(contents.size()));
        total += static_cast<uint32_t>(contents.size());
    }
    bytes.Trailer(static_cast<uint32_t>(members.size()), total);
    return bytes.Bytes();
}

std::vector<uint8_t> SmallArchive(const std::string& seed) {
    return ArchiveOf({{"skin.bmp", "pixels of " + seed}, {"readme.txt", "made for " + seed}});
}

std::vector<uint8_t> RawRecord(const std::vector<std::pair<std::string, std::string>>& values) {
    exchange::MetaDataRecord record;
    for (const auto& [key, value] : values)
        record.Set(key.c_str(), value.c_str(), value.size() + 1);
    std::vector<uint8_t> raw;
    exchange::MakeRawMetaData(record, raw);
    return raw;
}

std::string AsString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace exchange_test
