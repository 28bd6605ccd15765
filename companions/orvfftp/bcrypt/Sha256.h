// SHA-256, by which the exchange service names an archive (ArchiveDigest.h): the bytes may come in
// any pieces. With the processor's SHA extensions (Sha256Blocks.h) it is computed here, else
// through the system's bcrypt.dll (Bcrypt.h).
#pragma once

#include "ArchiveDigest.h"
#include "Bcrypt.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvfftp {

class Sha256 {
public:
    Sha256();
    // Starts again with no bytes.
    void Reset();
    void Update(const uint8_t* bytes, size_t size);
    // The digest of everything given since the last Reset; the object must be Reset before it is
    // used again. False, digest zeroed, when the system could not compute it.
    bool Finish(uint8_t digest[kSha256Size]);

private:
    void Absorb(const uint8_t* bytes, size_t size);

    bool m_extensions; // computed with the processor's extensions; else through bcrypt.dll
    AlgorithmHandle m_algorithm;
    HashHandle m_hash; // nothing once a call failed or the digest was taken
    // With the extensions: the state, the bytes of a block not yet whole, and the length.
    uint32_t m_state[8] = {};
    uint8_t m_block[64] = {};
    size_t m_blockUsed = 0;
    uint64_t m_length = 0;
    bool m_open = false; // Reset since the digest was last taken
};

// DigestText of the bytes' digest; empty when the system cannot compute it.
std::string DigestTextOf(const uint8_t* bytes, size_t size);

} // namespace orvfftp
