/*
 * Halves the spare room; a size of 105 in 100 gives -2.
 */
#include "Centring.h"

long CentredOffset(long span, long size) {
    return (span - size) / 2;
}
