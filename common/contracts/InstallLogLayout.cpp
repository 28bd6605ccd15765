/*
 * Builds the journal's path, lays out its entries and finds where its whole lines end.
 * FormatJournalEntry refuses line ends within its texts, because CompleteJournalLength takes a CR
 * or LF as proof that a line was finished.
 */
#include "InstallLogLayout.h"

#include "BoundedText.h"

#include <cstring>

namespace {

bool HoldsLineEnd(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

} // namespace

bool JournalPathOf(const char* logPath, char* path, size_t cap) {
    if (CopyText(path, cap, logPath) && AppendText(path, cap, kInstallJournalSuffix))
        return true;
    // A cut path would name some other file, so none is left.
    ClearText(path, cap);
    return false;
}

size_t FormatJournalEntry(const char* section, const char* key, const char* value, char* out,
                          size_t cap) {
    if (section == nullptr || key == nullptr || value == nullptr || HoldsLineEnd(section) ||
        HoldsLineEnd(key) || HoldsLineEnd(value))
        return 0;
    const size_t sectionLength = std::strlen(section);
    const size_t keyLength = std::strlen(key);
    const size_t valueLength = std::strlen(value);
    // "[" section "]\r\n" key "=" value "\r\n" and the terminator.
    const size_t length = 1 + sectionLength + 3 + keyLength + 1 + valueLength + 2;
    // The texts' lengths plus 7: "Dependents", "Zendrel" and an empty value make 24. Equality
    // fails too, since the terminator needs a byte, so cap must be at least 25.
    if (out == nullptr || length >= cap)
        return 0;
    char* p = out;
    *p++ = '[';
    std::memcpy(p, section, sectionLength);
    p += sectionLength;
    std::memcpy(p, "]\r\n", 3);
    p += 3;
    std::memcpy(p, key, keyLength);
    p += keyLength;
    *p++ = '=';
    std::memcpy(p, value, valueLength);
    p += valueLength;
    // Three bytes: the literal's own terminator ends the text.
    std::memcpy(p, "\r\n", 3);
    return length;
}

size_t CompleteJournalLength(const char* data, size_t size) {
    if (data == nullptr)
        return 0;
    // "[A]\r\nk=" has 7 bytes and gives 5; without any line end the result is 0.
    while (size > 0 && data[size - 1] != '\r' && data[size - 1] != '\n')
        --size;
    return size;
}
