/*
 * Converts bytes between the forms that requests and stored records use: base64 in two alphabets,
 * hex SHA-256 digests, and Windows-1252 to UTF-8. Both base64 decoders go through one helper,
 * which differs only in the variant it is given. Record values take a separate path: they are cut
 * at the first zero, kept when they are valid UTF-8 and otherwise mapped byte by byte. Nothing
 * here keeps state between calls.
 */
#include "Encodings.h"

#include <sodium.h>

namespace exchange {

namespace {

// The buffer has room for whole groups of four plus three spare bytes, so that an unpadded tail
// fits: 6 characters get 6 / 4 * 3 + 3 = 6 bytes for the 4 they decode to.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text, int variant) {
    std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first character it cannot read and still
    // reports success, so comparing end with the text's end is what refuses trailing characters.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          variant) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

// Windows-1252's 0x80..0x9F; 0 where the code page leaves the byte unassigned.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes three bytes at most, so cp must stay below 0x10000, as the code page's values and U+FFFD
// do. 0x20AC becomes E2 82 AC.
void AppendCodePoint(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::string Base64Encode(const uint8_t* data, size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the terminating zero libsodium writes, which is dropped here;
    // empty input has length 1 and ends as an empty string.
    out.resize(out.size() - 1);
    return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    return DecodeBase64(text, sodium_base64_VARIANT_ORIGINAL);
}

std::string Base64UrlEncode(std::string_view bytes) {
    std::string out(
        sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.size() - 1);
    return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
    auto bytes = DecodeBase64(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Outside 0x80 to 0x9F a Windows-1252 byte equals its code point, so only this span needs
        // the table.
        if (c >= 0x80 && c <= 0x9F)
            AppendCodePoint(out, kCp1252High[c - 0x80] != 0 ? kCp1252High[c - 0x80] : 0xFFFD);
        else
            AppendCodePoint(out, c);
    }
    return out;
}

std::string RecordTextToUtf8(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    return IsValidUtf8(text) ? std::string(text) : Cp1252ToUtf8(text);
}

std::string Sha256Hex(const uint8_t* data, size_t size) {
    uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, data, size);
    return HexEncode(digest, sizeof digest);
}

} // namespace exchange
