// SHA-256 (FIPS 180-4), by which the exchange service names an archive ("sha256:<hex>"): a
// download counts only when its bytes give the digest the service named. Free of windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvfftp {

constexpr size_t kSha256Size = 32;

class Sha256 {
public:
    Sha256() { Reset(); }
    void Reset();
    void Update(const uint8_t* bytes, size_t size);
    // The digest of everything given since the last Reset; the object must be Reset before it is
    // used again.
    void Finish(uint8_t digest[kSha256Size]);

private:
    void Block(const uint8_t* block);

    uint32_t m_state[8];
    uint8_t m_buffer[64];
    size_t m_buffered;
    uint64_t m_length;
};

// "sha256:" and the digest in lower-case hex, as the service writes it.
std::string DigestText(const uint8_t digest[kSha256Size]);

// Whether text is "sha256:" and 64 lower-case hex digits.
bool IsDigestText(const std::string& text);

} // namespace orvfftp
