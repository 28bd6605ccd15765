#include "FileKinds.h"

#include "BoundedText.h"

namespace {

const FileKindInfo kKinds[] = {
    {FileKind::Skin, 1031, "Gorvath_skinfile", "\\skins\\",
     "The Skin file is already installed on your system.  Replace it?"},
    {FileKind::Face, 1032, "Gorvath_facefile", "\\faces\\",
     "The Face file is already installed on your system.  Replace it?"},
    {FileKind::Logo, 1033, "Gorvath_logofile", "\\logos\\",
     "The Logo file is already installed on your system.  Replace it?"},
    {FileKind::Vehicle, 1034, "Gorvath_vehfile", "\\vehicles\\",
     "The Vehicle file is already installed on your system.  Replace it?"},
};

// The order in which a received file's data type is compared.
const FileKind kReceiverOrder[] = {FileKind::Skin, FileKind::Logo, FileKind::Face,
                                   FileKind::Vehicle};

constexpr const char* kReceiveCommand = "-f<file> -i<info>";

} // namespace

const DataTypeRegistration kRegistrations[kRegistrationCount] = {
    {"Gorvath_skinfile", kReceiveCommand, 1, 0, 125},
    {"Gorvath_logofile", kReceiveCommand, 1, 0, 125},
    {"Gorvath_vehfile", kReceiveCommand, 1, 0, 125},
    {"Gorvath_facefile", kReceiveCommand, 1, 0, 125},
    {kUploadLauncherDataType, "", 0, 0, 125},
};

const FileKindInfo& KindInfo(FileKind kind) {
    return kKinds[static_cast<int>(kind)];
}

const FileKindInfo* FindKindByDataType(const char* dataType) {
    if (dataType == nullptr)
        return nullptr;
    for (FileKind kind : kReceiverOrder) {
        if (EqualsNoCase(dataType, KindInfo(kind).dataType))
            return &KindInfo(kind);
    }
    return nullptr;
}

bool BuildKindFolder(const char* gameFolder, FileKind kind, char* folder, size_t cap) {
    if (CopyText(folder, cap, gameFolder) && AppendText(folder, cap, KindInfo(kind).subFolder))
        return true;
    CopyText(folder, cap, "");
    return false;
}
