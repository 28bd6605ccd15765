/*
 * Converts between bytes and Base64, taking three bytes or four characters at a time through one
 * 24-bit group. Decoding is strict, so a text it accepts is the very one that Base64Encode makes
 * from the result.
 */
#include "Base64.h"

#include <exception>

namespace orvfftp {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string Base64Encode(const uint8_t* bytes, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    // A short last group is filled with zero bits and its unused characters become '='. The single
    // byte 0x4D makes the group 0x4D0000 and the text "TQ==".
    for (size_t i = 0; i < size; i += 3) {
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < size)
            group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < size)
            group |= bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[group & 63] : '=';
    }
    return out;
}

bool Base64Decode(std::string_view text, size_t maxBytes, std::vector<uint8_t>& out) {
    // A cheap bound before memory is reserved. Padding can take up to 2 bytes off, so with
    // maxBytes 4 a text of 8 characters passes here and the exact size is checked at the end.
    if (text.size() % 4 != 0 || text.size() / 4 * 3 > maxBytes + 2)
        return false;
    try {
        std::vector<uint8_t> bytes;
        bytes.reserve(text.size() / 4 * 3);
        for (size_t i = 0; i < text.size(); i += 4) {
            bool last = i + 4 == text.size();
            int v[4];
            int padding = 0;
            for (int k = 0; k < 4; ++k) {
                char c = text[i + k];
                // Padding may stand only in the last two places of the last group. Once one '=' is
                // seen, any other character after it is refused.
                if (c == '=' && last && k >= 2) {
                    v[k] = 0;
                    ++padding;
                } else if (padding > 0 || (v[k] = ValueOf(c)) < 0) {
                    return false;
                }
            }
            // "TQ==" gives 0x4D0000 and the byte 0x4D; "TR==" gives 0x4D1000, whose stray bit gets
            // it refused.
            uint32_t group = (static_cast<uint32_t>(v[0]) << 18) |
                             (static_cast<uint32_t>(v[1]) << 12) |
                             (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
            // The bits that padding leaves out must be zero: one spelling per byte string.
            if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
                return false;
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            if (padding < 2)
                bytes.push_back(static_cast<uint8_t>(group >> 8));
            if (padding < 1)
                bytes.push_back(static_cast<uint8_t>(group));
        }
        if (bytes.size() > maxBytes)
            return false;
        // Reached only when the whole text was valid, so a failure on the way, running out of
        // memory included, leaves out as it was.
        out.swap(bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace orvfftp
