// argon2id password hashes (libsodium's interactive limits, 64 MiB each) with a cap on the hashes
// computed at once, so that a flood of sign-ins is turned away instead of exhausting memory. A
// request finds a turn free or is refused at once: none waits holding a request worker, so reads
// never queue behind hashing.
#pragma once

#include <optional>
#include <semaphore>
#include <string>

namespace exchange {

class PasswordHasher {
public:
    // limit: hashes at once (1 to 1024).
    explicit PasswordHasher(unsigned limit);

    // Nullopt when every turn is taken (the caller answers 503).
    std::optional<std::string> Hash(const std::string& password);

    enum class Verdict { Match, NoMatch, Busy };
    // A null stored hash checks the password against a dummy hash: the same work as for a real
    // account, and never Match.
    Verdict Verify(const std::string* storedHash, const std::string& password);

private:
    class Turn;

    std::counting_semaphore<1024> m_turns;
    std::string m_dummy;
};

} // namespace exchange
