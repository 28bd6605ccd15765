#include "WizardKinds.h"

#include "BoundedText.h"
#include "ResourceIds.h"
#include "WizardText.h"

#include <cstring>
#include <string>

// The kind page's buttons are the table's rows: its template and the table give them one id.
static_assert(IDC_KIND_SKIN == kKindSkin && IDC_KIND_FACE == kKindFace &&
              IDC_KIND_LOGO == kKindLogo && IDC_KIND_VEH == kKindVeh);

const WizardKind* WizardKindById(int32_t id) {
    for (const WizardKind& kind : kWizardKinds) {
        if (kind.id == id)
            return &kind;
    }
    return nullptr;
}

bool BuildDialogFilter(const WizardKind& kind, char* out, size_t cap) {
    size_t length = std::strlen(kind.filter);
    // The filter ends in "||": the NULs of the last pair and of the empty pair.
    if (cap < length + 1) {
        if (cap >= 2)
            out[0] = out[1] = '\0';
        else if (cap == 1)
            out[0] = '\0';
        return false;
    }
    for (size_t i = 0; i <= length; ++i)
        out[i] = kind.filter[i] == '|' ? '\0' : kind.filter[i];
    return true;
}

constexpr bool EveryExtensionFits() {
    for (const WizardKind& kind : kWizardKinds) {
        if (std::char_traits<char>::length(kind.extension) >= sizeof ExtensionText().text)
            return false;
    }
    return true;
}
static_assert(EveryExtensionFits());

ExtensionText FilterExtension(const WizardKind& kind) {
    ExtensionText extension;
    (void)CopyText(extension.text, sizeof extension.text, kind.extension); // fits: see above
    return extension;
}

ChosenPath CheckChosenPath(const WizardKind& kind, const char* path) {
    const char* dot = path != nullptr ? std::strrchr(path, '.') : nullptr;
    if (dot == nullptr)
        return ChosenPath::NoDot;
    if (!kind.bitmapOnly) {
        // The name the upload stores the file under.
        const char* name = NameAfterLastBackslash(path);
        return KindTakesFileName(kind, name != nullptr ? name : path) ? ChosenPath::Valid
                                                                      : ChosenPath::NotOfTheKind;
    }
    return EqualsNoCase(dot, ".bmp") ? ChosenPath::Valid : ChosenPath::NotBitmap;
}
