// argon2id password hashes (libsodium's interactive limits, 64 MiB each) with a cap on the hashes
// computed at once, so that a flood of sign-ins waits or is turned away instead of exhausting
// memory.
#pragma once

#include <chrono>
#include <optional>
#include <semaphore>
#include <string>

namespace exchange {

class PasswordHasher {
public:
    // limit: hashes at once; wait: how long a request waits for its turn before it is refused.
    PasswordHasher(unsigned limit, std::chrono::milliseconds wait);

    // False when no turn came (the caller answers 503).
    std::optional<std::string> Hash(const std::string& password);

    enum class Verdict { Match, NoMatch, Busy };
    // A null stored hash checks the password against a dummy hash: the same work as for a real
    // account, and never Match.
    Verdict Verify(const std::string* storedHash, const std::string& password);

private:
    class Turn;

    std::counting_semaphore<1024> m_turns;
    std::chrono::milliseconds m_wait;
    std::string m_dummy;
};

} // namespace exchange
