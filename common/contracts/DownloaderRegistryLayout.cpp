/*
 * Holds names and texts to the layout's limits and builds key paths only from names that pass.
 */
#include "DownloaderRegistryLayout.h"

#include "BoundedText.h"

#include <cstring>

namespace orvfftp {

bool IsValidDataTypeName(const char* name) {
    if (name == nullptr)
        return false;
    // Counting up to 256, one past the limit, tells a name of 255 characters from a longer one.
    size_t length = BoundedLength(name, kMaxDataTypeNameLength + 1);
    return length != 0 && length <= kMaxDataTypeNameLength &&
           std::memchr(name, '\\', length) == nullptr;
}

bool IsRegisteredTextInBounds(const char* text) {
    return text != nullptr &&
           BoundedLength(text, kMaxRegisteredTextLength + 1) <= kMaxRegisteredTextLength;
}

bool DataTypeKeyPath(const char* name, char* out, size_t cap) {
    if (cap != 0)
        out[0] = '\0';
    if (!IsValidDataTypeName(name))
        return false;
    if (CopyText(out, cap, kFileDataTypesKey) && AppendText(out, cap, "\\") &&
        AppendText(out, cap, name))
        return true;
    // A failed append may leave part of the path, which would name another key.
    if (cap != 0)
        out[0] = '\0';
    return false;
}

} // namespace orvfftp
