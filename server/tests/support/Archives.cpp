#include "Archives.h"

#include "MetaDataRecord.h"
#include "OzfBytes.h"
#include "OzfMemberData.h"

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

} // namespace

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
