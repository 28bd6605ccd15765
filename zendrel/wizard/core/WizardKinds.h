// What the wizard's kind and file pages do with the file kinds of FileKindTable.h: finding a
// kind by its number, the open-file dialog's filter, the check of a chosen
// path. Free of windows.h.
#pragma once

#include "FileKinds.h"

#include <cstddef>
#include <cstdint>

// The wizard's kind numbers: the ids of the kind page's buttons.
constexpr int32_t kKindSkin = FileKindOf(FileKind::Skin).id;
constexpr int32_t kKindFace = FileKindOf(FileKind::Face).id;
constexpr int32_t kKindLogo = FileKindOf(FileKind::Logo).id;
constexpr int32_t kKindVeh = FileKindOf(FileKind::Vehicle).id;

// The kind page and the file page show the rows of FileKindTable.h.
using WizardKind = FileKindRow;
constexpr size_t kWizardKindCount = kFileKindCount;
// The kinds in the order of their buttons.
inline constexpr const auto& kWizardKinds = kFileKinds;

// The kind of a kind number; null for any other number.
const WizardKind* WizardKindById(int32_t id);

// The kind's filter with every '|' turned into a NUL, written into out (capacity cap). False,
// with out holding two NULs, when it does not fit.
bool BuildDialogFilter(const WizardKind& kind, char* out, size_t cap);

// The kind's extension (".bmp", ".veh"), as the filter writes it.
struct ExtensionText {
    char text[5] = {};
};
ExtensionText FilterExtension(const WizardKind& kind);

// How a path chosen on the file page fares.
enum class ChosenPath {
    Valid,
    NoDot,     // no '.' anywhere in the path
    NotBitmap, // a bitmap kind and the text after the last '.' is not ".bmp" (ignoring case)
    // A kind that is not bitmap only, and the file's name (after the path's last backslash) is
    // not one the kind takes (KindTakesFileName): a program's type, such as "tune.exe".
    NotOfTheKind,
};

// Checks path for kind: a bitmap kind takes a ".bmp" ending; VEH takes any path with a dot whose
// file name it takes, by the very rule by which the receiver installs it. A null path has no
// dot.
ChosenPath CheckChosenPath(const WizardKind& kind, const char* path);
