#include "PasswordHash.h"

#include "BoundedText.h"
#include "Win32Owners.h"

#include <windows.h>

#include <bcrypt.h>

namespace orvfftp {

namespace {

typedef NTSTATUS(WINAPI* OpenProviderProc)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
typedef NTSTATUS(WINAPI* CloseProviderProc)(BCRYPT_ALG_HANDLE, ULONG);
typedef NTSTATUS(WINAPI* GenRandomProc)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);
typedef NTSTATUS(WINAPI* DerivePbkdf2Proc)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, PUCHAR, ULONG,
                                           ULONGLONG, PUCHAR, ULONG, ULONG);

// bcrypt.dll from the system folder (never from the program's folder), kept for the process.
struct Bcrypt {
    OpenProviderProc open = nullptr;
    CloseProviderProc close = nullptr;
    GenRandomProc random = nullptr;
    DerivePbkdf2Proc pbkdf2 = nullptr;

    Bcrypt() {
        char path[MAX_PATH];
        UINT length = GetSystemDirectoryA(path, sizeof path);
        if (length == 0 || length >= sizeof path || !AppendText(path, sizeof path, "\\bcrypt.dll"))
            return;
        HMODULE module = LoadLibraryA(path);
        if (module == nullptr)
            return;
        open = Find<OpenProviderProc>(module, "BCryptOpenAlgorithmProvider");
        close = Find<CloseProviderProc>(module, "BCryptCloseAlgorithmProvider");
        random = Find<GenRandomProc>(module, "BCryptGenRandom");
        pbkdf2 = Find<DerivePbkdf2Proc>(module, "BCryptDeriveKeyPBKDF2");
    }

    template <class F> static F Find(HMODULE module, const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }
};

const Bcrypt& TheBcrypt() {
    static const Bcrypt bcrypt;
    return bcrypt;
}

// An algorithm provider opened through bcrypt.dll, closed through it.
struct AlgorithmTraits {
    using Handle = BCRYPT_ALG_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle algorithm) { return algorithm != nullptr; }
    static void Close(Handle algorithm) { TheBcrypt().close(algorithm, 0); }
};
using AlgorithmHandle = UniqueHandle<AlgorithmTraits>;

} // namespace

bool RandomBytes(uint8_t* bytes, size_t size) {
    const Bcrypt& b = TheBcrypt();
    return b.random != nullptr &&
           BCRYPT_SUCCESS(b.random(nullptr, bytes, static_cast<ULONG>(size),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool DerivePasswordHash(const char* password, size_t length, const exchange::AccountRecord& account,
                        uint8_t* hash) {
    SecureZeroMemory(hash, exchange::kAccountHashSize);
    const Bcrypt& b = TheBcrypt();
    if (b.open == nullptr || b.close == nullptr || b.pbkdf2 == nullptr || password == nullptr)
        return false;
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(
            b.open(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
        return false;
    AlgorithmHandle algorithm(opened);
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
    if (!RandomBytes(made.salt, sizeof made.salt) ||
        !DerivePasswordHash(password, length, made, made.hash))
        return false;
    account = made;
    SecureZeroMemory(made.hash, sizeof made.hash);
    return true;
}

bool IsAccountPassword(const exchange::AccountRecord& account, const char* password, size_t length) {
    uint8_t hash[exchange::kAccountHashSize];
    bool same = DerivePasswordHash(password, length, account, hash) &&
                exchange::EqualInConstantTime(hash, account.hash, sizeof hash);
    SecureZeroMemory(hash, sizeof hash);
    return same;
}

} // namespace orvfftp
