// Encodings the exchange's answers and records use: base64, hex, UTF-8 checks and the reading of
// record values written in the Windows code page. Free of sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// Standard base64 with padding.
std::string Base64Encode(const uint8_t* data, size_t size);
// The bytes of a standard base64 text (padding required, no blanks); nullopt when it is not one.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

// URL-safe base64 without padding (cursors).
std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);

// Lower-case hex.
std::string HexEncode(const uint8_t* data, size_t size);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Number of code points of a valid UTF-8 text.
size_t Utf8Length(std::string_view utf8);

// Windows-1252 bytes as UTF-8 (the five unassigned bytes become U+FFFD).
std::string Cp1252ToUtf8(std::string_view bytes);

// A record value as UTF-8 text: one terminating zero dropped; valid UTF-8 as it is, anything else
// read as Windows-1252. Bytes after an embedded zero are dropped too, as a reader of the value as
// a text would see it.
std::string RecordTextToUtf8(const uint8_t* data, size_t size);

// The text with ASCII letters in lower case; every other byte as it is.
std::string FoldAscii(std::string_view text);

// Decodes %XX escapes (and '+' as a blank when plusIsBlank). nullopt on a malformed escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsBlank);

// Encodes every byte outside the unreserved set of URIs as %XX.
std::string PercentEncode(std::string_view text);

} // namespace exchange
