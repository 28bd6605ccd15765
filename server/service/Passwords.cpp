/*
 * Hashes and checks passwords with libsodium, each call holding one of a fixed number of turns
 * while it computes. Hash and Verify take a Turn first and give up at once when none is free.
 */
#include "Passwords.h"

#include <sodium.h>

namespace exchange {

class PasswordHasher::Turn {
public:
    explicit Turn(PasswordHasher& hasher)
        : m_hasher(hasher), m_taken(hasher.m_turns.try_acquire()) {}
    ~Turn() {
        // A refused call has nothing to give back; releasing here all the same would raise the
        // count above the limit.
        if (m_taken)
            m_hasher.m_turns.release();
    }
    bool Taken() const { return m_taken; }

private:
    PasswordHasher& m_hasher;
    bool m_taken;
};

// The limit is clamped to what the semaphore can count: 0 becomes 1 and 5000 becomes 1024.
PasswordHasher::PasswordHasher(unsigned limit)
    : m_turns(static_cast<std::ptrdiff_t>(limit < 1      ? 1
                                          : limit > 1024 ? 1024
                                                         : limit)) {
    uint8_t random[32];
    randombytes_buf(random, sizeof random);
    char dummy[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(dummy, reinterpret_cast<const char*>(random), sizeof random,
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0)
        m_dummy = dummy;
}

std::optional<std::string> PasswordHasher::Hash(const std::string& password) {
    Turn turn(*this);
    if (!turn.Taken())
        return std::nullopt;
    char out[crypto_pwhash_STRBYTES];
    // Fails when the memory cannot be had, and the caller then sees the same nullopt as for no
    // free turn.
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out);
}

PasswordHasher::Verdict PasswordHasher::Verify(const std::string* storedHash,
                                               const std::string& password) {
    Turn turn(*this);
    if (!turn.Taken())
        return Verdict::Busy;
    const std::string& hash = storedHash != nullptr ? *storedHash : m_dummy;
    bool match = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    return match && storedHash != nullptr ? Verdict::Match : Verdict::NoMatch;
}

} // namespace exchange
