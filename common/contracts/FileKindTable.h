// The kinds of exchanged files: one row per kind with everything any program knows about it.
// The receiver installs by it, the wizard's kind and file pages show it, the downloader labels
// its list with it. A further kind is one more row here plus its button on the wizard's kind
// page; the checks at the end of this file and the wizard's test of its kind page fail when
// the two disagree. Free of windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class FileKind { Skin, Face, Logo, Vehicle };

struct FileKindRow {
    FileKind kind;
    int32_t id;               // the wizard's kind number: the id of the kind page's button
    const char* dataType;     // travels as the metadata key "FileDataType"
    const char* subFolder;    // appended to the game folder; starts and ends with a backslash
    const char* extension;    // of the files of the kind, as the file page's filter writes it
    // Every extension a received archive of the kind may hold, each with its dot and ended by
    // ';': the kind's own and the attached text file's. Its members lie in the kind's folder
    // itself; no kind uses a sub-folder of it.
    const char* installs;
    bool bitmapOnly;          // the file page takes only ".bmp" files; else any name with a dot
    const char* label;        // the kind page's button
    const char* listLabel;    // the downloader's list
    const char* instruction;  // the file page's heading and the open-file dialog's title
    const char* filter;       // description and pattern pairs, '|' where the dialog needs a NUL
    const char* description;  // shown on the kind page
    const char* replaceQuery; // asked before a received file replaces an installed one
};

// In the order of the kind page's buttons, which is the order of FileKind.
inline constexpr FileKindRow kFileKinds[] = {
    {FileKind::Skin, 1031, "Gorvath_skinfile", "\\skins\\", ".bmp", ".bmp;.txt;", true, "Skin", "Skin",
     "Choose the location of the Skin you wish to upload.",
     "Gorvath Tarvek skin files (*.bmp)|*.bmp||",
     "Skins are used to give your Tarvek a customized look.  The wrap around the model to give it "
     "the look and feel you desire.",
     "The Skin file is already installed on your system.  Replace it?"},
    {FileKind::Face, 1032, "Gorvath_facefile", "\\faces\\", ".bmp", ".bmp;.txt;", true, "Face", "Face",
     "Choose the location of the Face you wish to upload.",
     "Gorvath player Face files (*.bmp)|*.bmp||",
     "Faces are an in game representation of you, your looks and your personality.",
     "The Face file is already installed on your system.  Replace it?"},
    {FileKind::Logo, 1033, "Gorvath_logofile", "\\logos\\", ".bmp", ".bmp;.txt;", true, "Logo", "Logo",
     "Choose the location of the Logo you wish to upload.",
     "Gorvath player Logo files (*.bmp)|*.bmp||",
     "Logos in Gorvath are insignias to differentiate you and your tribe from other players.",
     "The Logo file is already installed on your system.  Replace it?"},
    {FileKind::Vehicle, 1034, "Gorvath_vehfile", "\\vehicles\\", ".veh", ".veh;.txt;", false, "VEH", "Vehicle",
     "Choose the location of the Vehicle setup (veh) you wish to upload.",
     "Gorvath player VEH files (*.veh)|*.veh||",
     "VEH, or Vehicle files are custom vehicle setups that users can create for their TARVEKS.  "
     "This allow people to trade the best setups for different types of battle.  Arm your "
     "friends, foes, and neighbors.",
     "The Vehicle file is already installed on your system.  Replace it?"},
};

inline constexpr size_t kFileKindCount = sizeof kFileKinds / sizeof kFileKinds[0];

// The row of kind.
constexpr const FileKindRow& FileKindOf(FileKind kind) {
    return kFileKinds[static_cast<size_t>(kind)];
}

// The extension the wizard gives the text file it attaches to an upload.
inline constexpr const char* kAttachedTextExtension = ".txt";

// The data type under which the receiver itself is registered as the upload launcher; no file
// of that type is installed, and it is no kind.
inline constexpr const char* kUploadLauncherDataType = "Gorvath_uploadlauncher";

namespace file_kind_checks {

constexpr bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// "description (*.ext)|*.ext||": the filter names and offers the extension, and only it.
constexpr bool FilterOffers(std::string_view filter, std::string_view extension) {
    const size_t open = filter.find("(*");
    const std::string_view tail = filter.size() >= 8 ? filter.substr(filter.size() - 8)
                                                     : std::string_view();
    return open != std::string_view::npos && filter.substr(open + 2, 5).starts_with(extension) &&
           filter.substr(open + 2 + extension.size(), 1) == ")" && tail.starts_with("|*") &&
           tail.substr(2, 4) == extension && tail.ends_with("||");
}

// Each row sits at the place of its kind; the buttons' ids follow one another (the kind page
// checks its buttons as one range); the extension is a dot and three characters, ".bmp" exactly
// for the bitmap kinds, and the filter offers it; the sub-folder is wrapped in backslashes; no
// two data type names are equal ignoring case, and none is the upload launcher's.
constexpr bool TableAgrees() {
    for (size_t i = 0; i < kFileKindCount; ++i) {
        const FileKindRow& row = kFileKinds[i];
        const std::string_view extension(row.extension);
        const std::string_view folder(row.subFolder);
        if (static_cast<size_t>(row.kind) != i || row.id != kFileKinds[0].id + int32_t(i))
            return false;
        if (extension.size() != 4 || extension[0] != '.' ||
            row.bitmapOnly != (extension == ".bmp") || !FilterOffers(row.filter, extension))
            return false;
        if (folder.size() < 3 || folder.front() != '\\' || folder.back() != '\\')
            return false;
        // The kind installs its own files and the text file the wizard attaches.
        const std::string_view installs(row.installs);
        if (!installs.starts_with(extension) || installs.substr(extension.size(), 1) != ";" ||
            installs.find(std::string_view(kAttachedTextExtension)) == std::string_view::npos ||
            !installs.ends_with(";"))
            return false;
        if (SameNoCase(row.dataType, kUploadLauncherDataType))
            return false;
        for (size_t j = 0; j < i; ++j)
            if (SameNoCase(kFileKinds[j].dataType, row.dataType))
                return false;
    }
    return true;
}

static_assert(TableAgrees(), "a row of the file kind table disagrees with its kind");

} // namespace file_kind_checks

// Whether a received archive of kind may hold a member of the stored name: a plain file name,
// no folder, whose extension (letter case ignored) is one the kind installs.
inline bool KindInstalls(const FileKindRow& kind, const char* storedName) {
    if (storedName == nullptr)
        return false;
    const std::string_view name(storedName);
    const size_t dot = name.rfind('.');
    if (name.find_first_of("\\/:") != std::string_view::npos || dot == std::string_view::npos ||
        dot == 0)
        return false;
    const std::string_view installs(kind.installs);
    for (size_t start = 0, end; (end = installs.find(';', start)) != std::string_view::npos;
         start = end + 1) {
        if (file_kind_checks::SameNoCase(installs.substr(start, end - start), name.substr(dot)))
            return true;
    }
    return false;
}
