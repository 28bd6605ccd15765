/*
 * Matches a data type name against the kind table in a fixed order, and joins the game folder with
 * a kind's sub-folder.
 */
#include "FileKinds.h"

#include "BoundedText.h"

namespace {

// The order in which a received file's data type is compared.
constexpr FileKind kReceiverOrder[] = {FileKind::Skin, FileKind::Logo, FileKind::Face,
                                       FileKind::Vehicle};
// Checks only the count: a kind listed twice in place of another would still compile.
static_assert(sizeof kReceiverOrder / sizeof kReceiverOrder[0] == kFileKindCount,
              "the receiver compares every kind");

} // namespace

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
    // CopyText may have succeeded before AppendText failed, which would leave the bare game folder
    // behind.
    ClearText(folder, cap);
    return false;
}
