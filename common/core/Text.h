// The text rules every part of the system shares, on bytes and std::string: hexadecimal digits,
// UTF-8 validation, ASCII letter-case folding, percent coding and the length-prefixed field of
// the binary records. Free of windows.h; the exchange service builds it natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// hexadecimal

enum class HexCase { Lower, Upper };

// The digit of value (0 to 15) in the given letter case.
constexpr char HexDigit(unsigned value, HexCase letters = HexCase::Lower) {
    return static_cast<char>(value < 10 ? '0' + value
                                        : (letters == HexCase::Lower ? 'a' : 'A') + value - 10);
}

// 0 to 15 for a digit in either letter case, as percent-encoded text carries it; -1 for any
// other character.
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The same, for a format whose letters are of one case only: a letter of the other case is -1.
constexpr int HexValue(char c, HexCase letters) {
    const bool upper = c >= 'A' && c <= 'F';
    const bool lower = c >= 'a' && c <= 'f';
    if ((upper && letters == HexCase::Lower) || (lower && letters == HexCase::Upper))
        return -1;
    return HexValue(c);
}

// Appends two digits per byte, high half first.
void AppendHex(std::string& out, const uint8_t* bytes, size_t n, HexCase letters = HexCase::Lower);
std::string HexEncode(const uint8_t* bytes, size_t n); // lower case

// UTF-8

// Whether bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);
// Decodes the code point at pos and moves pos past it. False, pos and codePoint unchanged, at the
// end of bytes or where they are not well-formed UTF-8 (by the rule of IsValidUtf8).
bool NextCodePoint(std::string_view bytes, size_t& pos, uint32_t& codePoint);
// The number of code points in text that IsValidUtf8 accepted.
size_t Utf8Length(std::string_view utf8);

// letter case

// text with A-Z made a-z; every other byte as it is.
std::string FoldAscii(std::string_view text);

// percent coding

// Decodes %XX escapes (either letter case), and '+' as a blank when plusIsBlank (a query's
// form). nullopt when a '%' is not followed by two hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsBlank);
// Escapes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX in upper case.
std::string PercentEncode(std::string_view text);

// length-prefixed fields

// Reads the little-endian u32 length at pos and the bytes it counts, all within the size bytes
// at p, and moves pos past them. False, with pos then meaningless, when they do not fit or the
// length exceeds limit.
bool TakeField(const uint8_t* p, size_t size, size_t& pos, size_t limit, const uint8_t*& field,
               size_t& length);
