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

// Which files a kind takes.
enum class KindTypes {
    Listed,         // only the types of the kind's list
    AnyButPrograms, // a file of any type, or of none, but never of a program type
};

// The types of file that Windows runs, or opens as programs (scripts, installers, links,
// libraries, settings that it merges, help and packages that run code), when such a file is
// opened: no file of a kind that takes any type is one of these. In lower case, each with its
// dot. The one list of them: the receiver and the wizard's file page both go by it.
// clang-format off
inline constexpr std::string_view kProgramTypes[] = {
    ".exe", ".com", ".bat", ".cmd", ".pif", ".scr", ".lnk", ".url", ".msi", ".msp", ".mst", ".dll",
    ".cpl", ".ocx", ".sys", ".drv", ".js", ".jse", ".vb", ".vbs", ".vbe", ".ws", ".wsf", ".wsh",
    ".wsc", ".sct", ".hta", ".ps1", ".psm1", ".psd1", ".ps1xml", ".psc1", ".ps2", ".ps2xml",
    ".psc2", ".msh", ".msh1", ".msh2", ".mshxml", ".msh1xml", ".msh2xml", ".reg", ".inf", ".chm",
    ".hlp", ".jar", ".msc", ".shb", ".shs", ".scf", ".appref-ms", ".library-ms",
    ".settingcontent-ms", ".application", ".gadget", ".xbap",
};
// clang-format on

struct FileKindRow {
    FileKind kind;
    int32_t id;            // the wizard's kind number: the id of the kind page's button
    const char* dataType;  // travels as the metadata key "FileDataType"
    const char* subFolder; // appended to the game folder; starts and ends with a backslash
    const char* extension; // of the files of the kind, as the file page's filter writes it
    // Which files a received archive of the kind may hold (KindTakesFileName). Its members lie
    // in the kind's folder itself; no kind uses a sub-folder of it.
    KindTypes types;
    // For KindTypes::Listed, every type a member may have, each with its dot and ended by ';':
    // the kind's own and the attached text file's. Null for KindTypes::AnyButPrograms.
    const char* installs;
    // The file page takes only ".bmp" files; else any name with a dot that the kind takes
    // (KindTakesFileName), which is what the receiver installs.
    bool bitmapOnly;
    const char* label;        // the kind page's button
    const char* listLabel;    // the downloader's list
    const char* instruction;  // the file page's heading and the open-file dialog's title
    const char* filter;       // description and pattern pairs, '|' where the dialog needs a NUL
    const char* description;  // shown on the kind page
    const char* replaceQuery; // asked before a received file replaces an installed one
};

// In the order of the kind page's buttons, which is the order of FileKind.
inline constexpr FileKindRow kFileKinds[] = {
    {FileKind::Skin, 1031, "Gorvath_skinfile", "\\skins\\", ".bmp", KindTypes::Listed, ".bmp;.txt;",
     true, "Skin", "Skin", "Choose the location of the Skin you wish to upload.",
     "Gorvath Tarvek skin files (*.bmp)|*.bmp||",
     "Skins are used to give your Tarvek a customized look.  The wrap around the model to give it "
     "the look and feel you desire.",
     "The Skin file is already installed on your system.  Replace it?"},
    {FileKind::Face, 1032, "Gorvath_facefile", "\\faces\\", ".bmp", KindTypes::Listed, ".bmp;.txt;",
     true, "Face", "Face", "Choose the location of the Face you wish to upload.",
     "Gorvath player Face files (*.bmp)|*.bmp||",
     "Faces are an in game representation of you, your looks and your personality.",
     "The Face file is already installed on your system.  Replace it?"},
    {FileKind::Logo, 1033, "Gorvath_logofile", "\\logos\\", ".bmp", KindTypes::Listed, ".bmp;.txt;",
     true, "Logo", "Logo", "Choose the location of the Logo you wish to upload.",
     "Gorvath player Logo files (*.bmp)|*.bmp||",
     "Logos in Gorvath are insignias to differentiate you and your tribe from other players.",
     "The Logo file is already installed on your system.  Replace it?"},
    {FileKind::Vehicle, 1034, "Gorvath_vehfile", "\\vehicles\\", ".veh", KindTypes::AnyButPrograms,
     nullptr, false, "VEH", "Vehicle",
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

constexpr char AsciiLowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

constexpr bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLowerCase(a[i]) != AsciiLowerCase(b[i]))
            return false;
    }
    return true;
}

} // namespace file_kind_checks

// The type by which Windows opens a file of the name (no folder), with its dot: the name is cut
// at its first ':' (what follows names a stream of the file), the dots and blanks that Windows
// drops from the end of a name go, and the type is what remains from its last dot on; empty
// when no dot remains. "a.txt.exe", "a.EXE", "a.exe.", "a.exe ", "a.exe:s" and ".exe" are all
// of the type ".exe" (in its letter case); "a", "a." and "." have none.
constexpr std::string_view WindowsFileType(std::string_view name) {
    name = name.substr(0, name.find(':'));
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// Whether Windows would run a file of the name (no folder), or open it as a program: its type
// (WindowsFileType) is one of kProgramTypes, letter case ignored.
constexpr bool IsProgramFileName(std::string_view name) {
    const std::string_view type = WindowsFileType(name);
    for (std::string_view program : kProgramTypes) {
        if (file_kind_checks::SameNoCase(type, program))
            return true;
    }
    return false;
}

namespace file_kind_checks {

// "description (*.ext)|*.ext||": the filter names and offers the extension, and only it.
constexpr bool FilterOffers(std::string_view filter, std::string_view extension) {
    const size_t open = filter.find("(*");
    const std::string_view tail =
        filter.size() >= 8 ? filter.substr(filter.size() - 8) : std::string_view();
    return open != std::string_view::npos && filter.substr(open + 2, 5).starts_with(extension) &&
           filter.substr(open + 2 + extension.size(), 1) == ")" && tail.starts_with("|*") &&
           tail.substr(2, 4) == extension && tail.ends_with("||");
}

// Each program type is a dot and lower-case letters, digits or '-', listed once.
constexpr bool ProgramTypesAgree() {
    const size_t count = sizeof kProgramTypes / sizeof kProgramTypes[0];
    for (size_t i = 0; i < count; ++i) {
        const std::string_view type = kProgramTypes[i];
        if (type.size() < 2 || type[0] != '.')
            return false;
        for (char c : type.substr(1)) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (kProgramTypes[j] == type)
                return false;
        }
    }
    return true;
}

static_assert(ProgramTypesAgree(), "a program type is not a dot and a lower-case name, or twice");

// Each row sits at the place of its kind; the buttons' ids follow one another (the kind page
// checks its buttons as one range); the extension is a dot and three characters, ".bmp" exactly
// for the bitmap kinds, and the filter offers it; the sub-folder is wrapped in backslashes; a
// kind lists its types exactly when its file page takes only bitmaps, and a kind of any type
// is not one of a program type, nor is the text file the wizard attaches; no two data type
// names are equal ignoring case, and none is the upload launcher's.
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
        if (row.bitmapOnly != (row.types == KindTypes::Listed))
            return false;
        if (row.types == KindTypes::Listed) {
            // The kind installs its own files and the text file the wizard attaches.
            if (row.installs == nullptr)
                return false;
            const std::string_view installs(row.installs);
            if (!installs.starts_with(extension) || installs.substr(extension.size(), 1) != ";" ||
                installs.find(std::string_view(kAttachedTextExtension)) == std::string_view::npos ||
                !installs.ends_with(";"))
                return false;
        } else if (row.installs != nullptr || IsProgramFileName(extension) ||
                   IsProgramFileName(kAttachedTextExtension)) {
            return false;
        }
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

// Whether a file of the name (no folder) is one of kind: what a received archive of the kind
// may hold, and what the wizard's file page takes for a kind that is not bitmap only. The name
// is a plain file name: not empty, no '\', '/' or ':' in it.
// - KindTypes::Listed: the name has a dot after its first character, and what follows its last
//   dot, dot included and letter case ignored, is a type of the kind's list. Nothing is dropped
//   from its end: "red.bmp." and "red.bmp " are of no listed type.
// - KindTypes::AnyButPrograms: the name does not end in a dot or a blank (Windows would store
//   it under another name than the one given), and its type is none of kProgramTypes
//   (IsProgramFileName); a name without a dot is of no type and is taken.
constexpr bool KindTakesFileName(const FileKindRow& kind, std::string_view name) {
    if (name.empty() || name.find_first_of("\\/:") != std::string_view::npos)
        return false;
    if (kind.types == KindTypes::AnyButPrograms)
        return name.back() != '.' && name.back() != ' ' && !IsProgramFileName(name);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || kind.installs == nullptr)
        return false;
    const std::string_view installs(kind.installs);
    for (size_t start = 0, end; (end = installs.find(';', start)) != std::string_view::npos;
         start = end + 1) {
        if (file_kind_checks::SameNoCase(installs.substr(start, end - start), name.substr(dot)))
            return true;
    }
    return false;
}

// Whether a received archive of kind may hold a member of the stored name (KindTakesFileName);
// never for a null name.
inline bool KindInstalls(const FileKindRow& kind, const char* storedName) {
    return storedName != nullptr && KindTakesFileName(kind, storedName);
}
