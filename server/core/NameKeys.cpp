#include "NameKeys.h"

#include "Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <memory>

namespace exchange {

namespace {

struct SpoofCheckerCloser {
    void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// ICU's confusable data, opened once and only read after (its skeletons are safe to take from
// several threads at once); null when ICU cannot open it.
const USpoofChecker* Confusables() {
    static const std::unique_ptr<USpoofChecker, SpoofCheckerCloser> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* opened = uspoof_open(&status);
        if (U_FAILURE(status)) {
            uspoof_close(opened);
            opened = nullptr;
        }
        return std::unique_ptr<USpoofChecker, SpoofCheckerCloser>(opened);
    }();
    return checker.get();
}

} // namespace

std::string NameKey(std::string_view name) {
    if (name.empty() || !IsValidUtf8(name))
        return std::string();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    const USpoofChecker* confusables = Confusables();
    if (U_FAILURE(status) || confusables == nullptr)
        return std::string();
    const icu::StringPiece bytes(name.data(), static_cast<int32_t>(name.size()));
    icu::UnicodeString folded = folding->normalize(icu::UnicodeString::fromUTF8(bytes), status);
    // Every character past ASCII as the one it is confused with (UTS #39), so that a dotless i
    // or a Cyrillic a meets its Latin look-alike; ASCII stays itself, so that "1" and "l" remain
    // two names.
    icu::UnicodeString prototypes;
    for (int32_t i = 0; U_SUCCESS(status) && i < folded.length();) {
        const UChar32 c = folded.char32At(i);
        const int32_t width = U16_LENGTH(c);
        if (c < 0x80) {
            prototypes.append(c);
        } else {
            UChar skeleton[64];
            int32_t length = uspoof_getSkeleton(confusables, 0, folded.getBuffer() + i, width,
                                                skeleton, 64, &status);
            if (U_SUCCESS(status))
                prototypes.append(skeleton, length);
        }
        i += width;
    }
    icu::UnicodeString key = folding->normalize(prototypes, status);
    if (U_FAILURE(status))
        return std::string();
    std::string out;
    key.toUTF8String(out);
    return out;
}

NameCharacterClass IcuClassOfCodePoint(uint32_t codePoint) {
    const UChar32 c = static_cast<UChar32>(codePoint);
    const int8_t category = u_charType(c);
    if (category == U_CONTROL_CHAR)
        return NameCharacterClass::Control;
    if (u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL))
        return NameCharacterClass::BidiControl;
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return NameCharacterClass::DefaultIgnorable;
    if (category == U_UNASSIGNED)
        return NameCharacterClass::Unassigned;
    return NameCharacterClass::Allowed;
}

std::string IcuUnicodeVersion() {
    UVersionInfo version;
    u_getUnicodeVersion(version);
    return std::to_string(version[0]) + "." + std::to_string(version[1]);
}

} // namespace exchange
