// Base64 (RFC 4648, with padding): how a record's raw form travels inside the service's JSON.
// Free of windows.h. Kept by hand rather than crypt32's CryptStringToBinary, which (under Wine)
// takes blanks, line breaks, missing or misplaced padding and stray bits that this refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvfftp {

std::string Base64Encode(const uint8_t* bytes, size_t size);

// Decodes text (no blanks or line breaks; padding required). False, out unchanged, for anything
// else, or when the text would decode to more than maxBytes.
bool Base64Decode(std::string_view text, size_t maxBytes, std::vector<uint8_t>& out);

} // namespace orvfftp
