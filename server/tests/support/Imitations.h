// Names that pass for another: the original, the imitation and, for an imitation that hides a
// character, the text it is refused with. Each imitation that is not refused has the key of its
// original (NameKey).
#pragma once

namespace exchange_test {

struct Imitation {
    const char* what;
    const char* original;
    const char* imitation;
    const char* refusal; // the text of the refusal, null when the name is refused as taken
};

inline constexpr Imitation kImitations[] = {
    {"letter case", "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", nullptr},
    {"decomposed", "\xc3\xa9t\xc3\xa9", "e\xcc\x81te\xcc\x81", nullptr},
    {"fullwidth", "Skin", "\xef\xbc\xb3kin", nullptr},
    {"long s", "skin", "\xc5\xbfkin", nullptr},
    {"dotless i", "Skin", "Sk\xc4\xb1n", nullptr},
    {"Cyrillic a", "armour", "\xd0\xb0rmour", nullptr},
    {"ligature", "fish", "\xef\xac\x81sh", nullptr},
    {"sharp s", "STRASSE", "Stra\xc3\x9f" "e", nullptr},
    {"zero width space", "Skin", "Skin\xe2\x80\x8b",
     "The name holds U+200B, a character that is not shown: choose another name."},
    {"soft hyphen", "Skin", "Sk\xc2\xadin",
     "The name holds U+00AD, a character that is not shown: choose another name."},
    {"right-to-left override", "fzo.exe", "\xe2\x80\xae" "fzo.exe",
     "The name holds U+202E, a character that changes the direction of the text: choose another "
     "name."},
    {"unassigned", "Skin", "Skin\xcd\xb8",
     "The name holds U+0378, a code point that is not yet a character: choose another name."},
};

} // namespace exchange_test
