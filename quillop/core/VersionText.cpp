/*
 * Writes a version held in two 32-bit halves as dotted text, and compares two such texts number by
 * number.
 */
#include "VersionText.h"

#include <cstdio>

void FormatVersionText(uint32_t mostSignificant, uint32_t leastSignificant, char* text,
                       size_t cap) {
    if (cap == 0)
        return;
    // Each half holds two 16-bit numbers, the high one first: 0x00020005 gives "2.5".
    std::snprintf(text, cap, "%d.%d.%d.%d", static_cast<int>(mostSignificant >> 16),
                  static_cast<int>(mostSignificant & 0xFFFF),
                  static_cast<int>(leastSignificant >> 16),
                  static_cast<int>(leastSignificant & 0xFFFF));
}

namespace {

// Up to four numbers separated by dots, read like "%d.%d.%d.%d": reading stops at the first
// number that is not there; huge numbers saturate instead of overflowing.
void ReadVersionNumbers(const char* text, long long numbers[4]) {
    for (int i = 0; i < 4; ++i)
        numbers[i] = 0;
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (*p < '0' || *p > '9')
            return;
        long long value = 0;
        // Once the value is large, further digits are skipped but still consumed, so the next dot
        // is found.
        for (; *p >= '0' && *p <= '9'; ++p)
            if (value < 0x7FFFFFFF)
                value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF)
            value = 0x7FFFFFFF;
        numbers[i] = negative ? -value : value;
        if (*p != '.')
            return;
        ++p;
    }
}

} // namespace

int CompareVersionText(const char* version, const char* other) {
    long long left[4];
    long long right[4];
    ReadVersionNumbers(version, left);
    ReadVersionNumbers(other, right);
    // The result's size is the position of the first difference: "1.2.3" against "1.2.5" gives -3.
    for (int i = 0; i < 4; ++i) {
        if (left[i] < right[i])
            return -(i + 1);
        if (left[i] > right[i])
            return i + 1;
    }
    return 0;
}
