// The state of the loaded transfer library: its metadata records and transfer objects, and the
// lock under which every entry point touches them.
#pragma once

#include "ExchangeFormat.h"
#include "HandleTable.h"
#include "MetaDataStore.h"
#include "ServiceProtocol.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

// Checks at compile time that the entry point `name` has the signature its PFN_ type gives.
#define ORVFFTP_CHECK_SIGNATURE(name)                                                              \
    static_assert(std::is_same_v<decltype(&name), PFN_##name>, #name)

namespace orvfftp {

// A program's link to the exchange. user is empty until FO_ValidateUser signs an account in;
// on an exchange service, token is then the session's (kept in this process's memory only, and
// overwritten when the object goes). lastAccount and lastSignInFailed tell the next sign-in
// dialog about the previous attempt; refusal is the text of the last refusal, the service's
// (FO_ERROR_SERVICE_REFUSED) or of a name's character (FO_ERROR_NAME_REFUSED), as refusalStatus
// says, which FO_TranslateError gives for that status.
struct TransferObjectData {
    std::string prodId;
    std::string user;
    SecretText token;
    std::string refusal;
    uint32_t refusalStatus = 0;
    std::string lastAccount;
    bool lastSignInFailed = false;
    uint32_t compressFiles = 1;
    HWND dialogParent = nullptr;
};

// A list of records (FFTP_LIST): it holds one reference of each of its records.
struct MetaList {
    std::vector<uint32_t> records;
    uint32_t references = 1;
};

struct Library {
    std::mutex mutex;
    HandleCounter handles; // one counter: a record handle is never a transfer object handle
    MetaDataStore records{handles};
    HandleTable<TransferObjectData> objects{handles};
    HandleTable<MetaList> lists{handles};
};

// The one instance, made at the first call.
Library& TheLibrary();

// The library's own module (for its resources and window classes).
HINSTANCE LibraryInstance();

// The token of the session of the live transfer object of handle (a copy, taken under the lock);
// empty when it has none or there is no such object.
SecretText SessionToken(uint32_t handle);

// A new record in library for a stored entry, as both a look-up and a list hand it out: the
// entry's stored keys, "Orig" (its first sender), "FileName" and "FileSize" (the archive's).
// 0 when memory runs out.
uint32_t NewEntryRecord(Library& library, const exchange::EntryHeader& header);

// Runs body(library) under the lock and returns its result; fallback when anything in it
// throws, so that nothing leaves an entry point as an exception.
template <class R, class F> R WithLibrary(R fallback, F&& body) {
    try {
        Library& library = TheLibrary();
        std::lock_guard<std::mutex> lock(library.mutex);
        return body(library);
    } catch (const std::exception&) {
        return fallback;
    }
}

template <class F> void WithLibrary(F&& body) {
    WithLibrary(0, [&](Library& library) {
        body(library);
        return 0;
    });
}

} // namespace orvfftp
