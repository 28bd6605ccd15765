/*
 * Turns the user's entries into what an upload sends: metadata values, an archive plan and the
 * texts shown around them. UploadFileName is the common source, so the metadata, the archive's
 * name and the stored member agree on the file's name. Nothing here touches the disk: a plan only
 * names paths, and ArchiveOverwritesMember must be asked about it before the archive is made. Text
 * that identifies a file or an account is refused when it does not fit, while message text is cut.
 */
#include "UploadPlan.h"

#include "BoundedText.h"
#include "MetaDataKeys.h"
#include "WizardKinds.h"

#include <cstring>

namespace {

constexpr const char* kUrlPrefixOnly = "http://";

// The count is not checked against kMaxMetadataValues: BuildUploadMetadata adds four values, and a
// fifth for bitmap kinds, which fills the array.
void AddValue(UploadMetadata& metadata, const char* key, const char* value) {
    MetadataValue& slot = metadata.values[metadata.count++];
    slot.key = key;
    // Never cut: the wizard's fields hold at most 511 characters.
    (void)CopyText(slot.value, sizeof slot.value, value);
}

} // namespace

// For C:\skins\red.bmp the name is red.bmp. The result is not null even when both fields are, so
// callers test only for an empty name.
const char* UploadFileName(const UploadEntries& entries) {
    const char* name = NameAfterLastBackslash(entries.filePath);
    return name != nullptr ? name : (entries.fileName != nullptr ? entries.fileName : "");
}

PathText UploadArchiveName(const UploadEntries& entries) {
    return ReplaceExtension(UploadFileName(entries), "ozf");
}

bool HasTextFile(const char* textFile) {
    return textFile != nullptr && std::strcmp(textFile, kNoTextFile) != 0 &&
           std::strchr(textFile, '\\') != nullptr;
}

UploadMetadata BuildUploadMetadata(const UploadEntries& entries) {
    UploadMetadata metadata;
    // Only the bare prefix counts as left blank; an address with anything after it is sent as
    // entered.
    metadata.clearAuthorUrl =
        entries.authorUrl != nullptr && std::strcmp(entries.authorUrl, kUrlPrefixOnly) == 0;
    AddValue(metadata, kAuthorNameKey, entries.authorName);
    AddValue(metadata, kDescriptionKey, entries.description);
    AddValue(metadata, kAuthorUrlKey, metadata.clearAuthorUrl ? "" : entries.authorUrl);
    const char* name = UploadFileName(entries);
    AddValue(metadata, kAuxFileNameKey, name);
    const WizardKind* kind = WizardKindById(entries.kind);
    // AddValue copies the text, so the temporary name may end with this statement. For red.bmp the
    // value is red.jpg.
    if (kind != nullptr && kind->bitmapOnly)
        AddValue(metadata, kPictureFileKey, ReplaceExtension(name, "jpg").c_str());
    return metadata;
}

bool PlanUploadArchive(const char* folder, const UploadEntries& entries,
                       UploadArchivePlan& plan) {
    // Clearing first keeps members of an earlier plan from surviving a refusal or being counted
    // again.
    plan = UploadArchivePlan();
    const char* name = UploadFileName(entries);
    if (name[0] == '\0' || entries.filePath == nullptr || entries.filePath[0] == '\0')
        return false;
    plan.name = UploadArchiveName(entries);
    if (!CopyText(plan.path.text, sizeof plan.path.text, folder) ||
        !AppendText(plan.path.text, sizeof plan.path.text, plan.name.c_str())) {
        plan = UploadArchivePlan();
        return false;
    }
    // A cut source would name another file: the plan is refused instead.
    bool whole = true;
    if (HasTextFile(entries.textFile)) {
        ArchiveMember& text = plan.members[plan.memberCount++];
        whole &= CopyText(text.source, sizeof text.source, entries.textFile);
        // HasTextFile has already required a backslash, so there is a name after it to convert.
        whole &= CopyText(text.stored, sizeof text.stored,
                          ReplaceExtension(NameAfterLastBackslash(entries.textFile), "txt").c_str());
    }
    ArchiveMember& file = plan.members[plan.memberCount++];
    whole &= CopyText(file.source, sizeof file.source, entries.filePath);
    whole &= CopyText(file.stored, sizeof file.stored, name);
    if (!whole)
        plan = UploadArchivePlan();
    return whole;
}

bool ArchiveOverwritesMember(const UploadArchivePlan& plan) {
    for (size_t i = 0; i < plan.memberCount; ++i) {
        if (EqualsNoCase(plan.members[i].source, plan.path.c_str()))
            return true;
    }
    return false;
}

bool MayReplace(const char* orig, const char* user) {
    return orig == nullptr || EqualsNoCase(orig, user);
}

bool IsHiddenFile(const char* status) {
    return status != nullptr && std::strcmp(status, kHiddenStatus) == 0;
}

void FormatHiddenFileQuestion(const char* reason, char* out, size_t cap) {
    constexpr char kQuestion[] = "\r\n\r\nA new version stays hidden until they restore the "
                                 "file. Do you wish to replace it anyway?";
    // A long reason is cut, never the question after it.
    size_t room = cap > sizeof kQuestion ? cap - (sizeof kQuestion - 1) : cap;
    // The question has 93 characters, so a cap of 1024 gives a room of 931: at most 930 characters
    // come before it, and the whole fits in 1023 plus the terminator. A cap of 94 or less reserves
    // nothing, and the question itself may be cut.
    CopyTextCut(out, room, "The exchange's moderators have hidden this file");
    if (reason != nullptr && reason[0] != '\0') {
        AppendTextCut(out, room, ": ");
        AppendTextCut(out, room, reason);
    } else {
        AppendTextCut(out, room, ".");
    }
    AppendTextCut(out, cap, kQuestion);
}

void KeepUserName(const char* user, char* out, size_t cap) {
    if (!CopyText(out, cap, user))
        ClearText(out, cap);
}

// The prefix takes 20 characters, which leaves 491 for detail in a buffer of 512.
void FormatUploadError(const char* detail, char* out, size_t cap) {
    CopyTextCut(out, cap, "There was an error: ");
    AppendTextCut(out, cap, detail);
}
