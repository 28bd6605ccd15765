/*
 * Computes a SHA-256 digest along one of two paths, fixed when the object is constructed. With the
 * processor's extensions, Update counts the bytes, Absorb cuts them into 64-byte blocks for
 * CompressBlocks, and Finish pads and writes out the state; otherwise each step is a bcrypt.dll
 * call on m_hash. Reset and Update report no failure themselves: they leave m_hash empty, and
 * Finish then returns false.
 */
#include "Sha256.h"

#include "Sha256Blocks.h"

#include <algorithm>
#include <cstring>

namespace orvfftp {

namespace {

constexpr uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

bool ProcessorHasExtensions() {
    static const bool has = HasShaExtensions();
    return has;
}

} // namespace

Sha256::Sha256() : m_extensions(ProcessorHasExtensions()) {
    Reset();
}

// One call of BCryptHashData takes any piece the process can hold.
static_assert(sizeof(size_t) <= sizeof(ULONG));

void Sha256::Reset() {
    if (m_extensions) {
        std::memcpy(m_state, kInitialState, sizeof m_state);
        m_blockUsed = 0;
        m_length = 0;
        m_open = true;
        return;
    }
    // Closed before anything can fail, so that an early return leaves no old hash for Update to
    // continue. The provider in m_algorithm is kept for later Resets.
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

void Sha256::Absorb(const uint8_t* bytes, size_t size) {
    // Bytes left from the last call go first. With 60 held and 10 given, 4 complete the block and
    // 6 carry on below.
    if (m_blockUsed > 0) {
        size_t taken = std::min(size, sizeof m_block - m_blockUsed);
        std::memcpy(m_block + m_blockUsed, bytes, taken);
        m_blockUsed += taken;
        bytes += taken;
        size -= taken;
        if (m_blockUsed < sizeof m_block)
            return;
        CompressBlocks(m_state, m_block, 1);
        m_blockUsed = 0;
    }
    CompressBlocks(m_state, bytes, size / 64);
    std::memcpy(m_block, bytes + size / 64 * 64, size % 64);
    m_blockUsed = size % 64;
}

void Sha256::Update(const uint8_t* bytes, size_t size) {
    if (m_extensions) {
        if (m_open && size > 0) {
            m_length += size;
            Absorb(bytes, size);
        }
        return;
    }
    // After a failed piece the hash is dropped, so that Finish cannot return a digest that lacks
    // it.
    if (m_hash.IsValid() &&
        !BCRYPT_SUCCESS(TheBcrypt().hashData(m_hash.Get(), const_cast<PUCHAR>(bytes),
                                             static_cast<ULONG>(size), 0)))
        m_hash.Close();
}

bool Sha256::Finish(uint8_t digest[kSha256Size]) {
    if (m_extensions) {
        if (!m_open) {
            ZeroMemory(digest, kSha256Size);
            return false;
        }
        // The length in bits is that of the message alone; Absorb, unlike Update, does not count
        // the padding.
        uint64_t bits = m_length * 8;
        uint8_t padding[72] = {0x80};
        // Zeros run up to 8 bytes before a block's end, where the big-endian length goes. With 3
        // bytes held padded is 53, and 3 + 53 + 8 = 64; from 56 held a second block is needed, and
        // 56 itself takes the full 72 bytes.
        size_t padded = (m_blockUsed < 56 ? 56 : 120) - m_blockUsed;
        for (int i = 0; i < 8; ++i)
            padding[padded + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
        Absorb(padding, padded + 8);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                digest[4 * i + j] = static_cast<uint8_t>(m_state[i] >> (24 - 8 * j));
        m_open = false;
        return true;
    }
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
