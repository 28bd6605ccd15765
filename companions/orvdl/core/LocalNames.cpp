#include "LocalNames.h"

#include "OzfNames.h"

#include <cstring>

namespace orvdl {

namespace {

// Characters that are never part of a plain file name: folder separators, the drive colon, the
// characters Windows refuses and control characters.
bool IsRefusedCharacter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f || std::strchr("\\/:<>\"|?*", c) != nullptr;
}

bool IsMappedCharacter(char c) {
    return c == '-' || c == ' ';
}

} // namespace

LocalNameResult MakeLocalFileName(const char* exchangeName, char* out, size_t cap) {
    if (out != nullptr && cap > 0)
        out[0] = '\0';
    if (exchangeName == nullptr || out == nullptr)
        return LocalNameResult::Refused;
    size_t length = std::strlen(exchangeName);
    if (length == 0 || length >= cap || length >= kLocalNameCapacity)
        return LocalNameResult::Refused;
    char last = exchangeName[length - 1];
    if (last == '.' || last == ' ' || !ozf::IsSafeRelativeName(exchangeName))
        return LocalNameResult::Refused;
    bool mapped = false;
    for (size_t i = 0; i < length; ++i) {
        char c = exchangeName[i];
        if (IsRefusedCharacter(c)) {
            out[0] = '\0';
            return LocalNameResult::Refused;
        }
        mapped = mapped || IsMappedCharacter(c);
        out[i] = IsMappedCharacter(c) ? '_' : c;
    }
    out[length] = '\0';
    // The mapped name must pass the same checks as the name it came from.
    if (!ozf::IsSafeRelativeName(out)) {
        out[0] = '\0';
        return LocalNameResult::Refused;
    }
    return mapped ? LocalNameResult::Mapped : LocalNameResult::Same;
}

bool CanCarryPath(const char* path) {
    return path != nullptr && std::strpbrk(path, "- ") == nullptr;
}

} // namespace orvdl
