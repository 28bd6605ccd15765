/*
 * Names, writes and reads the small file that carries an install's result code from one program to
 * another.
 */
#include "ReceiverReceipt.h"

namespace receipt {

std::string PathFor(const char* infoPath) {
    return std::string(infoPath != nullptr ? infoPath : "") + kSuffix;
}

std::string Format(int result) {
    return std::to_string(result) + "\r\n";
}

std::optional<unsigned long> Parse(const char* bytes, size_t size) {
    if (bytes == nullptr || size == 0 || size > kMaxBytes)
        return std::nullopt;
    // The line end is optional: "42\r\n" and "42" both give 42.
    if (size >= 2 && bytes[size - 2] == '\r' && bytes[size - 1] == '\n')
        size -= 2;
    // Nine digits at most keep the value at 999999999 or less, which a 32-bit unsigned long holds,
    // so the loop below cannot overflow.
    if (size == 0 || size > 9)
        return std::nullopt;
    unsigned long value = 0;
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(bytes[i] - '0');
    }
    return value;
}

} // namespace receipt
