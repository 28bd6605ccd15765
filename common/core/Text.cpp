/*
 * Converts texts between raw bytes, hexadecimal, UTF-8 and percent-encoding, and takes
 * length-prefixed fields out of a buffer. NextCodePoint is the strict UTF-8 decoder, and
 * IsValidUtf8 simply runs it to the end. The functions that can refuse their input report it by
 * false or nullopt.
 */
#include "Text.h"

#include "LittleEndian.h"

void AppendHex(std::string& out, const uint8_t* bytes, size_t n, HexCase letters) {
    out.reserve(out.size() + 2 * n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(HexDigit(bytes[i] >> 4, letters));
        out.push_back(HexDigit(bytes[i] & 15, letters));
    }
}

std::string HexEncode(const uint8_t* bytes, size_t n) {
    std::string out;
    AppendHex(out, bytes, n);
    return out;
}

// Decodes the code point at pos and moves pos past it. On false, at the end as well as on
// malformed bytes, pos and codePoint keep their values, so a caller must compare pos with the size
// to tell the two apart.
bool NextCodePoint(std::string_view bytes, size_t& pos, uint32_t& codePoint) {
    if (pos >= bytes.size())
        return false;
    unsigned char c = static_cast<unsigned char>(bytes[pos]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        codePoint = c;
        ++pos;
        return true;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // The lead byte gives the count of continuation bytes and the top bits. C0 and C1 are left
        // out because they could only begin overlong forms.
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return false;
    }
    if (bytes.size() - pos <= extra)
        return false;
    for (size_t k = 1; k <= extra; ++k) {
        unsigned char d = static_cast<unsigned char>(bytes[pos + k]);
        if ((d & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        cp = cp << 6 | (d & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 would be 0), the surrogates D800 to DFFF, and values beyond
    // 10FFFF, such as F4 90 80 80.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
        return false;
    pos += extra + 1;
    codePoint = cp;
    return true;
}

bool IsValidUtf8(std::string_view bytes) {
    size_t pos = 0;
    uint32_t cp = 0;
    while (pos < bytes.size()) {
        if (!NextCodePoint(bytes, pos, cp))
            return false;
    }
    return true;
}

// Counts the bytes that are not continuation bytes, hence code points if the text is valid;
// validity is not checked here.
size_t Utf8Length(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

std::string FoldAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsBlank) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // The percent sign and two digits must remain, so "%4" at the end is refused.
            if (text.size() - i < 3)
                return std::nullopt;
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%41" gives 4 and 1, the byte 0x41. "%00" puts a NUL in the result, so its size
            // counts, not its terminator.
            out.push_back(static_cast<char>(high << 4 | low));
            i += 2;
        } else if (c == '+' && plusIsBlank) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string PercentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, so that a byte above 0x7F shifts down to a digit from 8 to 15 and not to a
        // negative number.
        unsigned char c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(HexDigit(c >> 4, HexCase::Upper));
            out.push_back(HexDigit(c & 15, HexCase::Upper));
        }
    }
    return out;
}

// Reads a little-endian 32-bit length and points field at the bytes after it, inside p's buffer,
// without copying. When the length is refused, pos already stands past the four bytes and length
// holds the refused number.
bool TakeField(const uint8_t* p, size_t size, size_t& pos, size_t limit, const uint8_t*& field,
               size_t& length) {
    if (pos > size || size - pos < 4)
        return false;
    length = GetU32(p + pos);
    pos += 4;
    // Compared with what is left, since pos + length could overflow: of 10 bytes read from 0, a
    // length of 6 fits and 7 does not.
    if (length > limit || length > size - pos)
        return false;
    field = p + pos;
    pos += length;
    return true;
}
