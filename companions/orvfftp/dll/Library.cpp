/*
 * Gives out one shared Library, built on the first call.
 */
#include "Library.h"

namespace orvfftp {

Library& TheLibrary() {
    static Library library;
    return library;
}

} // namespace orvfftp
