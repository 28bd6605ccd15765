// libFuzzer target for the raw form of a metadata record: whatever parses is written again to the
// same bytes as far as the form reaches, and reads back as the same record.
#include "FuzzCheck.h"
#include "MetaDataRecord.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace exchange;
    const size_t length = RawMetaDataLength(data, size);
    Require(length <= size);
    if (size >= kRawMetaDataHeaderSize)
        Require(length == 0 || length == RawMetaDataDeclaredLength(data));
    MetaDataRecord record;
    const bool parsed = ParseRawMetaData(data, size, record);
    Require(parsed == (length != 0));
    if (!parsed)
        return 0;
    std::vector<uint8_t> again;
    Require(MakeRawMetaData(record, again));
    Require(again.size() <= kMaxRawMetaDataLength);
    MetaDataRecord back;
    Require(ParseRawMetaData(again.data(), again.size(), back));
    std::vector<uint8_t> twice;
    Require(MakeRawMetaData(back, twice));
    Require(twice == again);
    // A buffer one byte short is refused, never overrun.
    if (!again.empty()) {
        std::vector<uint8_t> small(again.size() - 1);
        Require(WriteRawMetaData(record, small.data(), small.size()) == 0);
    }
    return 0;
}
