// The exchange's comparison of names by ICU, natively: the key a name is kept unique by, and the
// classes of code points as ICU's data gives them (from which common/exchange's table is made
// and against which it is tested). Free of sockets.
#pragma once

#include "NameCharacters.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace exchange {

// The key two names are the same name by: the name in NFKC with full case folding (ICU's
// NFKC_Casefold, which also drops the characters that are not shown), every character past
// ASCII then taken as the prototype it is confused with (Unicode's confusables, UTS #39), and
// the result folded again; as UTF-8. "ÉTÉ.ozf" and "été.ozf" (composed or not), a fullwidth
// "Ｓ", a long "ſ" and "S", a dotless "ı" and "i" give one key; ASCII characters keep their own
// ("1" and "l" are two names). Empty when name is empty or not valid UTF-8.
std::string NameKey(std::string_view name);

// The class of a code point by ICU: Control for general category Cc, then BidiControl for the
// Bidi_Control property, DefaultIgnorable for Default_Ignorable_Code_Point, Unassigned for
// general category Cn; Allowed for the rest.
NameCharacterClass IcuClassOfCodePoint(uint32_t codePoint);

// ICU's Unicode version, "15.0".
std::string IcuUnicodeVersion();

} // namespace exchange
