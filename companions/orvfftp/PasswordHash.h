// Passwords of accounts: a random salt and PBKDF2-HMAC-SHA256 through the system's bcrypt.dll,
// loaded from the system folder when first needed.
#pragma once

#include "ExchangeFormat.h"

#include <cstddef>
#include <cstdint>

namespace orvfftp {

// Fills bytes with size random bytes from the system's generator; false when it fails.
bool RandomBytes(uint8_t* bytes, size_t size);

// PBKDF2-HMAC-SHA256 of the length bytes of password with the account's salt and iterations,
// kAccountHashSize bytes into hash. False (hash zeroed) when the system cannot compute it.
bool DerivePasswordHash(const char* password, size_t length, const exchange::AccountRecord& account,
                        uint8_t* hash);

// A new account record for name and password: a fresh salt and its hash. False when the system
// cannot make them.
bool MakeAccount(const char* name, const char* password, size_t length, exchange::AccountRecord& account);

// Whether password is the account's, compared in constant time.
bool IsAccountPassword(const exchange::AccountRecord& account, const char* password, size_t length);

} // namespace orvfftp
