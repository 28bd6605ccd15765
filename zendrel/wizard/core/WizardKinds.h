// What the wizard's kind and file pages know about each file kind: the kind page's button, the
// instruction text, the open-file dialog's filter, the accepted extension and the description.
// Free of windows.h.
#pragma once

#include "FileKinds.h"

#include <cstddef>
#include <cstdint>

// The wizard's kind numbers: the ids of the kind page's buttons.
constexpr int32_t kKindSkin = 1031;
constexpr int32_t kKindFace = 1032;
constexpr int32_t kKindLogo = 1033;
constexpr int32_t kKindVeh = 1034;

struct WizardKind {
    int32_t id;
    FileKind kind;           // data type name and game sub-folder (FileKinds.h)
    const char* label;       // the kind page's button
    const char* instruction; // the file page's heading and the open-file dialog's title
    const char* filter;      // description and pattern pairs, '|' where the dialog needs a NUL
    const char* description; // shown on the kind page
    bool bitmapOnly;         // only .bmp files are accepted; else any name with a dot
};

constexpr size_t kWizardKindCount = 4;

// The four kinds in the order of their buttons.
extern const WizardKind kWizardKinds[kWizardKindCount];

// The kind of a kind number; null for any other number.
const WizardKind* WizardKindById(int32_t id);

// The kind whose instruction text equals text ignoring ASCII case; null when none does.
const WizardKind* WizardKindByInstruction(const char* text);

// The kind's filter with every '|' turned into a NUL, written into out (capacity cap). False,
// with out holding two NULs, when it does not fit.
bool BuildDialogFilter(const WizardKind& kind, char* out, size_t cap);

// The extension as the filter writes it: the four characters after "(*" (".bmp", ".veh").
struct ExtensionText {
    char text[5] = {};
};
ExtensionText FilterExtension(const WizardKind& kind);

// How a path chosen on the file page fares.
enum class ChosenPath {
    Valid,
    NoDot,     // no '.' anywhere in the path
    NotBitmap, // a bitmap kind and the text after the last '.' is not ".bmp" (ignoring case)
};

// Checks path for kind (VEH takes any path with a dot, the others a ".bmp" ending).
ChosenPath CheckChosenPath(const WizardKind& kind, const char* path);
// The same for the kind whose instruction text this is; a text of no kind is held to the bitmap
// rule.
ChosenPath CheckChosenPath(const char* instruction, const char* path);
