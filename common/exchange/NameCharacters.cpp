/*
 * Finds the first character in a name that is not allowed and words the refusal shown for it. Each
 * code point is looked up in a sorted table of runs, where one number holds a run's first code
 * point and its class.
 */
#include "NameCharacters.h"

#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace exchange {

namespace {

#include "NameCharacterTable.inc"

// Code points need 21 bits, so with the class a table value fits in 24.
constexpr unsigned kClassBits = 3;
constexpr uint32_t kClassMask = (1u << kClassBits) - 1;

const char* Description(NameCharacterClass c) {
    switch (c) {
    case NameCharacterClass::Unassigned:
        return "a code point that is not yet a character";
    case NameCharacterClass::DefaultIgnorable:
        return "a character that is not shown";
    case NameCharacterClass::BidiControl:
        return "a character that changes the direction of the text";
    case NameCharacterClass::Control:
        return "a control character";
    case NameCharacterClass::Allowed:
        break;
    }
    return "";
}

} // namespace

static_assert(kNameCharacterRuns[0] >> kClassBits == 0, "the first run begins at U+0000");

NameCharacterClass ClassOfCodePoint(uint32_t codePoint) {
    if (codePoint > 0x10FFFF)
        return NameCharacterClass::Unassigned;
    // The run holding codePoint is the last one that begins at or below it.
    const uint32_t probe = codePoint << kClassBits | kClassMask;
    // The set class bits in probe make a run beginning exactly at codePoint count, whatever its
    // class: U+0041 gives 0x20F, and a run at U+0042 starts at 0x210. run[-1] exists because the
    // first run begins at 0.
    const uint32_t* run = std::upper_bound(std::begin(kNameCharacterRuns),
                                           std::end(kNameCharacterRuns), probe);
    return static_cast<NameCharacterClass>(run[-1] & kClassMask);
}

const char* NameCharacterUnicodeVersion() {
    return kNameCharacterUnicodeVersion;
}

// Stops at malformed UTF-8 as at the end, so the name must have passed IsValidUtf8 before.
std::string NameCharacterRefusal(std::string_view utf8Name) {
    size_t pos = 0;
    uint32_t cp = 0;
    while (NextCodePoint(utf8Name, pos, cp)) {
        NameCharacterClass c = ClassOfCodePoint(cp);
        if (c == NameCharacterClass::Allowed)
            continue;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
        return std::string("The name holds ") + code + ", " + Description(c) +
               ": choose another name.";
    }
    return std::string();
}

} // namespace exchange
