/*
 * Writes a digest as text and checks that a text has exactly that form, upper-case digits being
 * refused.
 */
#include "ArchiveDigest.h"

namespace orvfftp {

std::string DigestText(const uint8_t digest[kSha256Size]) {
    static const char kHex[] = "0123456789abcdef";
    std::string text = "sha256:";
    for (size_t i = 0; i < kSha256Size; ++i) {
        // The high half comes first, and zeros are kept: 0x0f gives "0f".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

bool IsDigestText(const std::string& text) {
    if (text.size() != 7 + 2 * kSha256Size || text.compare(0, 7, "sha256:") != 0)
        return false;
    for (size_t i = 7; i < text.size(); ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return false;
    return true;
}

} // namespace orvfftp
