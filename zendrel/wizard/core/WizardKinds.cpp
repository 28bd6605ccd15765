#include "WizardKinds.h"

#include "BoundedText.h"

#include <cstring>

const WizardKind kWizardKinds[kWizardKindCount] = {
    {kKindSkin, FileKind::Skin, "Skin", "Choose the location of the Skin you wish to upload.",
     "Gorvath Tarvek skin files (*.bmp)|*.bmp||",
     "Skins are used to give your Tarvek a customized look.  The wrap around the model to give it "
     "the look and feel you desire.",
     true},
    {kKindFace, FileKind::Face, "Face", "Choose the location of the Face you wish to upload.",
     "Gorvath player Face files (*.bmp)|*.bmp||",
     "Faces are an in game representation of you, your looks and your personality.", true},
    {kKindLogo, FileKind::Logo, "Logo", "Choose the location of the Logo you wish to upload.",
     "Gorvath player Logo files (*.bmp)|*.bmp||",
     "Logos in Gorvath are insignias to differentiate you and your tribe from other players.",
     true},
    {kKindVeh, FileKind::Vehicle, "VEH",
     "Choose the location of the Vehicle setup (veh) you wish to upload.",
     "Gorvath player VEH files (*.veh)|*.veh||",
     "VEH, or Vehicle files are custom vehicle setups that users can create for their TARVEKS.  "
     "This allow people to trade the best setups for different types of battle.  Arm your "
     "friends, foes, and neighbors.",
     false},
};

const WizardKind* WizardKindById(int32_t id) {
    for (const WizardKind& kind : kWizardKinds) {
        if (kind.id == id)
            return &kind;
    }
    return nullptr;
}

const WizardKind* WizardKindByInstruction(const char* text) {
    for (const WizardKind& kind : kWizardKinds) {
        if (EqualsNoCase(text, kind.instruction))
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

ExtensionText FilterExtension(const WizardKind& kind) {
    ExtensionText extension;
    if (const char* open = std::strstr(kind.filter, "(*"))
        AppendTextN(extension.text, sizeof extension.text, open + 2, 4);
    return extension;
}

namespace {

// kind null: held to the bitmap rule.
ChosenPath CheckPathForKind(const WizardKind* kind, const char* path) {
    const char* dot = path != nullptr ? std::strrchr(path, '.') : nullptr;
    if (dot == nullptr)
        return ChosenPath::NoDot;
    if (kind != nullptr && !kind->bitmapOnly)
        return ChosenPath::Valid;
    return EqualsNoCase(dot, ".bmp") ? ChosenPath::Valid : ChosenPath::NotBitmap;
}

} // namespace

ChosenPath CheckChosenPath(const WizardKind& kind, const char* path) {
    return CheckPathForKind(&kind, path);
}

ChosenPath CheckChosenPath(const char* instruction, const char* path) {
    return CheckPathForKind(WizardKindByInstruction(instruction), path);
}
