/*
 * Holds the one shared library state and helpers that read or add to it.
 */
#include "Library.h"

namespace orvfftp {

Library& TheLibrary() {
    static Library library;
    return library;
}

HINSTANCE LibraryInstance() {
    HMODULE module = nullptr;
    // This function's own address picks the module containing it, not the program's; the reference
    // count is unchanged, so nothing needs freeing.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&LibraryInstance), &module);
    return module;
}

SecretText SessionToken(uint32_t handle) {
    SecretText token;
    WithLibrary([&](Library& library) {
        if (const TransferObjectData* object = library.objects.Find(handle))
            token = object->token;
    });
    return token;
}

uint32_t NewEntryRecord(Library& library, const exchange::EntryHeader& header) {
    exchange::MetaDataRecord record;
    std::string size = std::to_string(header.archiveSize);
    // Sizes count the closing zero, so an archiveSize of 1500 is stored as 5 bytes; a failed step
    // returns before library gets a record.
    if (!record.CopyFrom(header.record) ||
        !record.Set(kOrigKey, header.owner.c_str(), header.owner.size() + 1) ||
        !record.Set(kFileNameKey, header.name.c_str(), header.name.size() + 1) ||
        !record.Set(kFileSizeKey, size.c_str(), size.size() + 1))
        return 0;
    return library.records.NewFrom(record);
}

} // namespace orvfftp
