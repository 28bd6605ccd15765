/*
 * Makes and checks salted password hashes with PBKDF2 over HMAC-SHA-256. MakeAccount draws a new
 * salt and stores the derived hash; IsAccountPassword derives again with the account's own salt
 * and iteration count, then compares.
 */
#include "PasswordHash.h"

#include "Bcrypt.h"

namespace orvfftp {

bool RandomBytes(uint8_t* bytes, size_t size) {
    const Bcrypt& b = TheBcrypt();
    return b.random != nullptr &&
           BCRYPT_SUCCESS(b.random(nullptr, bytes, static_cast<ULONG>(size),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool DerivePasswordHash(const char* password, size_t length, const exchange::AccountRecord& account,
                        uint8_t* hash) {
    // Zeroed before the first check, so that the early returns too leave no stale bytes in hash.
    SecureZeroMemory(hash, exchange::kAccountHashSize);
    const Bcrypt& b = TheBcrypt();
    if (b.open == nullptr || b.close == nullptr || b.pbkdf2 == nullptr || password == nullptr)
        return false;
    BCRYPT_ALG_HANDLE opened = nullptr;
    // PBKDF2 runs the hash as a keyed function, so the provider is opened with the HMAC flag.
    if (!BCRYPT_SUCCESS(
            b.open(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
        return false;
    AlgorithmHandle algorithm(opened);
    // The derivation call takes a non-const salt pointer, while account is const.
    uint8_t salt[exchange::kAccountSaltSize];
    CopyMemory(salt, account.salt, sizeof salt);
    NTSTATUS derived =
        b.pbkdf2(algorithm.Get(), reinterpret_cast<PUCHAR>(const_cast<char*>(password)),
                 static_cast<ULONG>(length), salt, sizeof salt, account.iterations, hash,
                 exchange::kAccountHashSize, 0);
    if (!BCRYPT_SUCCESS(derived)) {
        SecureZeroMemory(hash, exchange::kAccountHashSize);
        return false;
    }
    return true;
}

bool MakeAccount(const char* name, const char* password, size_t length, exchange::AccountRecord& account) {
    exchange::AccountRecord made;
    made.name = name;
    made.iterations = exchange::kAccountIterations;
    // The salt comes first because the derivation reads it from made; account changes only once
    // both succeed.
    if (!RandomBytes(made.salt, sizeof made.salt) ||
        !DerivePasswordHash(password, length, made, made.hash))
        return false;
    account = made;
    SecureZeroMemory(made.hash, sizeof made.hash);
    return true;
}

bool IsAccountPassword(const exchange::AccountRecord& account, const char* password, size_t length) {
    uint8_t hash[exchange::kAccountHashSize];
    // A failed derivation stops here, so its zeroed hash is never compared.
    bool same = DerivePasswordHash(password, length, account, hash) &&
                exchange::EqualInConstantTime(hash, account.hash, sizeof hash);
    SecureZeroMemory(hash, sizeof hash);
    return same;
}

} // namespace orvfftp
