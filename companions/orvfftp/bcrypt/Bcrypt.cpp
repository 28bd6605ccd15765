/*
 * Resolves the entry points of the system's bcrypt.dll once and hands out the same table to every
 * caller. Load gives up early with all pointers null, while an export that Find does not get
 * leaves only its own pointer null.
 */
#include "Bcrypt.h"

#include "BoundedText.h"

namespace orvfftp {

namespace {

template <class F> F Find(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

Bcrypt Load() {
    Bcrypt b;
    char path[MAX_PATH];
    // When the buffer is too small the return value is the size needed, not a length written,
    // hence the test against sizeof path.
    UINT length = GetSystemDirectoryA(path, sizeof path);
    if (length == 0 || length >= sizeof path || !AppendText(path, sizeof path, "\\bcrypt.dll"))
        return b;
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr)
        return b;
    b.open = Find<Bcrypt::OpenProvider>(module, "BCryptOpenAlgorithmProvider");
    b.close = Find<Bcrypt::CloseProvider>(module, "BCryptCloseAlgorithmProvider");
    b.random = Find<Bcrypt::GenRandom>(module, "BCryptGenRandom");
    b.pbkdf2 = Find<Bcrypt::DerivePbkdf2>(module, "BCryptDeriveKeyPBKDF2");
    b.createHash = Find<Bcrypt::CreateHash>(module, "BCryptCreateHash");
    b.hashData = Find<Bcrypt::HashData>(module, "BCryptHashData");
    b.finishHash = Find<Bcrypt::FinishHash>(module, "BCryptFinishHash");
    b.destroyHash = Find<Bcrypt::DestroyHash>(module, "BCryptDestroyHash");
    return b;
}

} // namespace

const Bcrypt& TheBcrypt() {
    // Initialised on the first call only, even when threads race to it.
    static const Bcrypt bcrypt = Load();
    return bcrypt;
}

} // namespace orvfftp
