#include "Library.h"

namespace orvfftp {

Library& TheLibrary() {
    static Library library;
    return library;
}

HINSTANCE LibraryInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&LibraryInstance), &module);
    return module;
}

} // namespace orvfftp
