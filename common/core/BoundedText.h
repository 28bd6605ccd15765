// Copying and comparing NUL-terminated 8-bit texts in fixed buffers. Every copy is cut to fit
// the destination and always terminated. Free of windows.h.
#pragma once

#include <cstddef>

// Whether a copy was cut must be looked at. Where the cut is intended, CopyTextCut and its kin
// below say so; where it cannot happen, CopyWhole checks it, or a (void) and a comment say why.

// Copies src into dst (capacity cap, terminator included), cut to fit. Returns false when src
// did not fit whole. A null src copies an empty text. cap 0 writes nothing.
[[nodiscard]] bool CopyText(char* dst, size_t cap, const char* src);

// Appends src to the text in dst, cut to fit. Returns false when src did not fit whole.
[[nodiscard]] bool AppendText(char* dst, size_t cap, const char* src);

// Appends the first n characters of src (fewer when src is shorter), cut to fit. Returns false
// when they did not fit whole.
[[nodiscard]] bool AppendTextN(char* dst, size_t cap, const char* src, size_t n);

// The same copies where cutting to fit is what the caller wants (a text for the user, a field
// that is cut to fit by the system's own rules): nothing is reported.
void CopyTextCut(char* dst, size_t cap, const char* src);
void AppendTextCut(char* dst, size_t cap, const char* src);
void AppendTextNCut(char* dst, size_t cap, const char* src, size_t n);

// Copies a text that always fits: src is an array (or a literal) no larger than dst, which the
// compiler checks.
template <size_t N, size_t M> void CopyWhole(char (&dst)[N], const char (&src)[M]) {
    static_assert(M <= N, "the source does not fit the destination");
    CopyTextCut(dst, N, src);
}

// Empties dst (cap 0 writes nothing).
void ClearText(char* dst, size_t cap);

// Length of s, but at most cap (for buffers that may lack their terminator).
size_t BoundedLength(const char* s, size_t cap);

// ASCII letter-case helpers: only A-Z and a-z change.
char AsciiLower(char c);
char AsciiUpper(char c);
void AsciiLowerInPlace(char* s);
void AsciiUpperInPlace(char* s);

// Equality ignoring the case of ASCII letters. Null compares like an empty text.
bool EqualsNoCase(const char* text, const char* other);

// Compares at most n characters ignoring the case of ASCII letters.
bool EqualsNoCaseN(const char* text, const char* other, size_t n);
