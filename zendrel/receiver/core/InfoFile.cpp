/*
 * Scans for the separator, then lets RawMetaDataLength confirm a whole record there before
 * returning a pointer into the caller's own bytes, which must outlive it.
 */
#include "InfoFile.h"

#include "MetaDataRecord.h"

namespace {

constexpr uint8_t kSeparator[4] = {0x0D, 0x0A, 0x0D, 0x0A};
constexpr size_t kSkippedAfterSeparator = 4;

} // namespace

bool FindRawRecordOffset(const uint8_t* bytes, size_t size, size_t* offset) {
    if (bytes == nullptr)
        return false;
    for (size_t i = 0; i + sizeof kSeparator <= size; ++i) {
        if (bytes[i] == kSeparator[0] && bytes[i + 1] == kSeparator[1] &&
            bytes[i + 2] == kSeparator[2] && bytes[i + 3] == kSeparator[3]) {
            // A separator at byte 10 gives 10 + 4 + 4 = 18. A start equal to size passes, with no
            // bytes left for a record.
            size_t start = i + sizeof kSeparator + kSkippedAfterSeparator;
            if (start > size)
                return false;
            *offset = start;
            return true;
        }
    }
    return false;
}

const uint8_t* InfoFileRawRecord(const uint8_t* bytes, size_t size) {
    size_t offset = 0;
    if (size > kInfoFileSizeLimit || !FindRawRecordOffset(bytes, size, &offset))
        return nullptr;
    return RawMetaDataLength(bytes + offset, size - offset) != 0 ? bytes + offset : nullptr;
}
