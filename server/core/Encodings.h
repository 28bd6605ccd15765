// Encodings the exchange's answers and records use beyond the shared text rules (Text.h, which
// this header brings in): base64 and the reading of record values written in the Windows code
// page. Free of sockets.
#pragma once

#include "Text.h"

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

// The SHA-256 of bytes as 64 lower-case hex digits (the digests of archives and pictures).
std::string Sha256Hex(const uint8_t* data, size_t size);

// Windows-1252 bytes as UTF-8 (the five unassigned bytes become U+FFFD).
std::string Cp1252ToUtf8(std::string_view bytes);

// A record value as UTF-8 text: one terminating zero dropped; valid UTF-8 as it is, anything else
// read as Windows-1252. Bytes after an embedded zero are dropped too, as a reader of the value as
// a text would see it.
std::string RecordTextToUtf8(const uint8_t* data, size_t size);

} // namespace exchange
