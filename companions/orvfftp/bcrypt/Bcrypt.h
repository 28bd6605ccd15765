// The system's bcrypt.dll, loaded from the system folder (never from the program's folder) when
// first needed and kept for the process, so that no program imports it; and the owners of the
// handles it opens. The calls as they are used here need Windows 7 or later; where bcrypt.dll is
// missing, every entry point is null.
#pragma once

#include "Win32Owners.h"

#include <windows.h>

#include <bcrypt.h>

namespace orvfftp {

struct Bcrypt {
    using OpenProvider = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
    using CloseProvider = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, ULONG);
    using GenRandom = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);
    using DerivePbkdf2 = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, PUCHAR, ULONG,
                                           ULONGLONG, PUCHAR, ULONG, ULONG);
    using CreateHash = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG,
                                         PUCHAR, ULONG, ULONG);
    using HashData = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
    using FinishHash = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
    using DestroyHash = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE);

    OpenProvider open = nullptr;
    CloseProvider close = nullptr;
    GenRandom random = nullptr;
    DerivePbkdf2 pbkdf2 = nullptr;
    CreateHash createHash = nullptr;
    HashData hashData = nullptr;
    FinishHash finishHash = nullptr;
    DestroyHash destroyHash = nullptr;

    // Whether the calls of a hash (opening the provider included) are all there.
    bool CanHash() const {
        return open != nullptr && close != nullptr && createHash != nullptr &&
               hashData != nullptr && finishHash != nullptr && destroyHash != nullptr;
    }
};

// The entry points of the process's bcrypt.dll.
const Bcrypt& TheBcrypt();

// An algorithm provider opened through bcrypt.dll, closed through it.
struct AlgorithmTraits {
    using Handle = BCRYPT_ALG_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle algorithm) { return algorithm != nullptr; }
    static void Close(Handle algorithm) { TheBcrypt().close(algorithm, 0); }
};
using AlgorithmHandle = UniqueHandle<AlgorithmTraits>;

// A hash object made by bcrypt.dll, destroyed through it.
struct HashTraits {
    using Handle = BCRYPT_HASH_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle hash) { return hash != nullptr; }
    static void Close(Handle hash) { TheBcrypt().destroyHash(hash); }
};
using HashHandle = UniqueHandle<HashTraits>;

} // namespace orvfftp
