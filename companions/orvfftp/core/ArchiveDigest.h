// How the exchange service names an archive: "sha256:" and its SHA-256 digest in lower-case hex.
// A download counts only when its bytes give the digest the service named; the digest itself is
// computed by the system (Sha256.h, beside the Win32 layer). Free of windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvfftp {

constexpr size_t kSha256Size = 32;

// "sha256:" and the digest in lower-case hex, as the service writes it.
std::string DigestText(const uint8_t digest[kSha256Size]);

// Whether text is "sha256:" and 64 lower-case hex digits.
bool IsDigestText(const std::string& text);

} // namespace orvfftp
