// Copying and comparing NUL-terminated 8-bit texts in fixed buffers. Every copy is cut to fit
// the destination and always terminated. Free of windows.h.
#pragma once

#include <cstddef>

// Copies src into dst (capacity cap, terminator included), cut to fit. Returns false when src
// did not fit whole. A null src copies an empty text. cap 0 writes nothing.
bool CopyText(char* dst, size_t cap, const char* src);

// Appends src to the text in dst, cut to fit. Returns false when src did not fit whole.
bool AppendText(char* dst, size_t cap, const char* src);

// Appends the first n characters of src (fewer when src is shorter), cut to fit. Returns false
// when they did not fit whole.
bool AppendTextN(char* dst, size_t cap, const char* src, size_t n);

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
