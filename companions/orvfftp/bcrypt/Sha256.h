// SHA-256 through the system's bcrypt.dll (Bcrypt.h), by which the exchange service names an
// archive (ArchiveDigest.h): the bytes may come in any pieces.
#pragma once

#include "ArchiveDigest.h"
#include "Bcrypt.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvfftp {

class Sha256 {
public:
    Sha256() { Reset(); }
    // Starts again with no bytes.
    void Reset();
    void Update(const uint8_t* bytes, size_t size);
    // The digest of everything given since the last Reset; the object must be Reset before it is
    // used again. False, digest zeroed, when the system could not compute it.
    bool Finish(uint8_t digest[kSha256Size]);

private:
    AlgorithmHandle m_algorithm;
    HashHandle m_hash; // nothing once a call failed or the digest was taken
};

// DigestText of the bytes' digest; empty when the system cannot compute it.
std::string DigestTextOf(const uint8_t* bytes, size_t size);

} // namespace orvfftp
