// What every fuzz target shares: a check that stops the run with a report when a promise of the
// code under test is broken, and the input as a NUL-terminated text. Native code only (libFuzzer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

[[noreturn]] inline void FuzzBroken(const char* promise, const char* file, int line) {
    std::fprintf(stderr, "fuzz: broken at %s:%d: %s\n", file, line, promise);
    std::abort();
}
#define Require(condition) ((condition) ? (void)0 : FuzzBroken(#condition, __FILE__, __LINE__))

// The input as a text, cut at its first NUL byte.
inline std::string FuzzText(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    return text.substr(0, text.find('\0'));
}

// The input split at its NUL bytes into at most most pieces.
inline std::vector<std::string> FuzzWords(const uint8_t* data, size_t size, size_t most) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\0') {
            words.back() += static_cast<char>(data[i]);
        } else if (words.size() < most) {
            words.emplace_back();
        }
    }
    return words;
}

// A text of exactly cap - 1 bytes' room is never overrun: its last byte stays the terminator.
inline bool Terminated(const char* buffer, size_t cap) {
    for (size_t i = 0; i < cap; ++i)
        if (buffer[i] == '\0')
            return true;
    return false;
}
