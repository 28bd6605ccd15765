// libFuzzer target for the received file's information file: the raw record it finds lies
// inside the bytes, after the first separator, and is a whole raw form.
#include "FuzzCheck.h"
#include "InfoFile.h"
#include "MetaDataRecord.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t offset = 0;
    const bool found = FindRawRecordOffset(data, size, &offset);
    if (found) {
        Require(offset >= 8 && offset <= size);
        Require(std::memcmp(data + offset - 8, "\r\n\r\n", 4) == 0);
    }
    const uint8_t* raw = InfoFileRawRecord(data, size);
    if (raw == nullptr)
        return 0;
    Require(found && raw == data + offset);
    const size_t length = exchange::RawMetaDataLength(raw, size - offset);
    Require(length != 0 && length <= size - offset);
    exchange::MetaDataRecord record;
    Require(exchange::ParseRawMetaData(raw, size - offset, record));
    return 0;
}
