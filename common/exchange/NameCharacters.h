// The characters no name on the exchange may hold (file names and account names alike), on every
// side: the Windows programs refuse them where names are made, the service where names arrive,
// with the same texts. Free of windows.h.
//
// A name is refused for a control character (C0 and C1), a character that changes the direction
// of the text around it (the bidirectional controls), a character that is not shown (Unicode's
// default-ignorable code points) and a code point that is not yet a character (unassigned,
// noncharacters among them): each lets one name imitate another or hide what it is.
//
// The classes come from NameCharacterTable.inc, made from ICU's data by
// server/tools/name-character-table; the service's tests compare the table with ICU for every
// code point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace exchange {

// In order of precedence: a bidirectional control is default-ignorable too, and is told as the
// former.
enum class NameCharacterClass : uint8_t {
    Allowed = 0,
    Unassigned = 1,
    DefaultIgnorable = 2,
    BidiControl = 3,
    Control = 4,
};

// The class of a code point; Unassigned above U+10FFFF.
NameCharacterClass ClassOfCodePoint(uint32_t codePoint);

// The Unicode version the table was made for ("15.0").
const char* NameCharacterUnicodeVersion();

// Why a name (UTF-8) is refused for a character it holds, as the sentence the user is shown, the
// first such character named as U+XXXX: "The name holds U+200B, a character that is not shown:
// choose another name." Empty when it holds none. Bytes that are not UTF-8 are not judged here
// (the name rules refuse them).
std::string NameCharacterRefusal(std::string_view utf8Name);

} // namespace exchange
