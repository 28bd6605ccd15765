// The value of one hexadecimal digit in either letter case, as percent-encoded text carries it.
// Free of windows.h.
#pragma once

// 0 to 15; -1 for any other character.
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
