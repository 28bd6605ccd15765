// Version texts "a.b.c.d" of files and their order. Free of windows.h.
#pragma once

#include <cstddef>
#include <cstdint>

// What a file without version information counts as.
constexpr const char* kNoVersionText = "0.0.0.0";

// "%d.%d.%d.%d" of the high and low words of the two halves of a file version.
void FormatVersionText(uint32_t mostSignificant, uint32_t leastSignificant, char* text,
                       size_t cap);

// Compares the four dot-separated numbers of version and other as signed integers, missing
// numbers as 0. -1/+1 when the first numbers differ (version smaller/larger), -2/+2 for the
// second, -3/+3 for the third, -4/+4 for the fourth, 0 when all are equal.
int CompareVersionText(const char* version, const char* other);
