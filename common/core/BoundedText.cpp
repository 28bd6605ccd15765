/*
 * Copies, appends and compares bounded texts. The copying and appending functions all end in
 * AppendTextN, which alone does the cutting and terminating; the Cut forms merely drop its result.
 */
#include "BoundedText.h"

#include <cstring>

bool CopyText(char* dst, size_t cap, const char* src) {
    if (cap == 0)
        return false;
    // Emptied first so that the append starts at offset 0. This happens before src is read, so src
    // must not be dst itself.
    dst[0] = '\0';
    return AppendText(dst, cap, src);
}

bool AppendText(char* dst, size_t cap, const char* src) {
    return AppendTextN(dst, cap, src, src ? std::strlen(src) : 0);
}

bool AppendTextN(char* dst, size_t cap, const char* src, size_t n) {
    if (cap == 0)
        return false;
    size_t len = BoundedLength(dst, cap);
    // Appending needs a terminator to start from. Without one the last character is given up for
    // it, and the call fails even for an empty src.
    if (len == cap) { // no terminator inside the buffer: cut at its end
        dst[cap - 1] = '\0';
        return false;
    }
    if (src == nullptr)
        return true;
    // Stops at src's terminator, so n may exceed the text's length.
    n = BoundedLength(src, n);
    // With cap 8 and "abc" in dst, room is 4: appending "defgh" leaves "abcdefg" and returns
    // false.
    size_t room = cap - 1 - len;
    bool whole = n <= room;
    if (!whole)
        n = room;
    std::memcpy(dst + len, src, n);
    dst[len + n] = '\0';
    return whole;
}

void CopyTextCut(char* dst, size_t cap, const char* src) {
    (void)CopyText(dst, cap, src);
}

void AppendTextCut(char* dst, size_t cap, const char* src) {
    (void)AppendText(dst, cap, src);
}

void AppendTextNCut(char* dst, size_t cap, const char* src, size_t n) {
    (void)AppendTextN(dst, cap, src, n);
}

void ClearText(char* dst, size_t cap) {
    if (cap > 0)
        dst[0] = '\0';
}

size_t BoundedLength(const char* s, size_t cap) {
    size_t n = 0;
    while (n < cap && s[n] != '\0')
        ++n;
    return n;
}

// Independent of the locale: bytes of 0x80 and above pass unchanged.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void AsciiLowerInPlace(char* s) {
    for (; *s; ++s)
        *s = AsciiLower(*s);
}

void AsciiUpperInPlace(char* s) {
    for (; *s; ++s)
        *s = AsciiUpper(*s);
}

bool EqualsNoCase(const char* text, const char* other) {
    if (text == nullptr)
        text = "";
    if (other == nullptr)
        other = "";
    for (;; ++text, ++other) {
        if (AsciiLower(*text) != AsciiLower(*other))
            return false;
        // Testing one text is enough: the characters were just found equal, so both end here.
        if (*text == '\0')
            return true;
    }
}

bool EqualsNoCaseN(const char* text, const char* other, size_t n) {
    if (text == nullptr)
        text = "";
    if (other == nullptr)
        other = "";
    for (size_t i = 0; i < n; ++i) {
        if (AsciiLower(text[i]) != AsciiLower(other[i]))
            return false;
        // Both texts end here; going on to n would read past their terminators.
        if (text[i] == '\0')
            return true;
    }
    return true;
}
