#include "Sha256.h"

namespace orvfftp {

// One call of BCryptHashData takes any piece the process can hold.
static_assert(sizeof(size_t) <= sizeof(ULONG));

void Sha256::Reset() {
    m_hash.Close();
    const Bcrypt& b = TheBcrypt();
    if (!b.CanHash())
        return;
    if (!m_algorithm.IsValid()) {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!BCRYPT_SUCCESS(b.open(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            return;
        m_algorithm.Reset(opened);
    }
    // The hash object's memory is bcrypt's own (Windows 7 on).
    BCRYPT_HASH_HANDLE made = nullptr;
    if (BCRYPT_SUCCESS(b.createHash(m_algorithm.Get(), &made, nullptr, 0, nullptr, 0, 0)))
        m_hash.Reset(made);
}

void Sha256::Update(const uint8_t* bytes, size_t size) {
    if (m_hash.IsValid() &&
        !BCRYPT_SUCCESS(TheBcrypt().hashData(m_hash.Get(), const_cast<PUCHAR>(bytes),
                                             static_cast<ULONG>(size), 0)))
        m_hash.Close();
}

bool Sha256::Finish(uint8_t digest[kSha256Size]) {
    bool finished = m_hash.IsValid() &&
                    BCRYPT_SUCCESS(TheBcrypt().finishHash(m_hash.Get(), digest, kSha256Size, 0));
    m_hash.Close();
    if (!finished)
        ZeroMemory(digest, kSha256Size);
    return finished;
}

std::string DigestTextOf(const uint8_t* bytes, size_t size) {
    Sha256 hash;
    hash.Update(bytes, size);
    uint8_t digest[kSha256Size];
    return hash.Finish(digest) ? DigestText(digest) : std::string();
}

} // namespace orvfftp
