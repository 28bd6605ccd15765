#include "WizardText.h"

#include "BoundedText.h"

#include <cstring>

PathText ReplaceExtension(const char* text, const char* extension) {
    PathText copy;
    if (text == nullptr)
        return copy;
    const char* dot = std::strrchr(text, '.');
    if (dot == nullptr) {
        copy.whole = CopyText(copy.text, sizeof copy.text, text);
        return copy;
    }
    copy.whole =
        AppendTextN(copy.text, sizeof copy.text, text, static_cast<size_t>(dot - text) + 1) &&
        AppendText(copy.text, sizeof copy.text, extension);
    return copy;
}

const char* NameAfterLastBackslash(const char* path) {
    if (path == nullptr)
        return nullptr;
    const char* slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : nullptr;
}
