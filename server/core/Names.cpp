#include "Names.h"

#include "ExchangeFormat.h"
#include "Encodings.h"

namespace exchange {

namespace {

bool HasZero(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

} // namespace

bool IsExchangeFileName(std::string_view name) {
    if (HasZero(name) || !IsValidUtf8(name) || name.size() < 4 ||
        FoldAscii(name.substr(name.size() - 4)) != ".ozf")
        return false;
    return IsValidExchangeName(std::string(name).c_str());
}

bool IsExchangeAccountName(std::string_view name) {
    return !HasZero(name) && IsValidAccountName(std::string(name).c_str());
}

std::string FoldName(std::string_view name) {
    return FoldAscii(name);
}

std::optional<std::string> ParseDigest(std::string_view text) {
    constexpr std::string_view kPrefix = "sha256:";
    if (text.size() != kPrefix.size() + 64 || text.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    std::string hex(text.substr(kPrefix.size()));
    for (char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    return hex;
}

std::string DigestName(std::string_view hex) {
    return "sha256:" + std::string(hex);
}

bool IsAcceptablePassword(std::string_view password) {
    return password.size() <= kMaxPasswordBytes && !HasZero(password) && IsValidUtf8(password) &&
           Utf8Length(password) >= kMinPasswordLength;
}

} // namespace exchange
