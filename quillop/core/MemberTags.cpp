#include "MemberTags.h"

#include "BoundedText.h"
#include "LogEntries.h"

#include <cstring>

namespace {

// First occurrence of needle in text at or after from, ASCII letter case ignored; null if none.
const char* FindNoCase(const char* text, const char* needle) {
    size_t n = std::strlen(needle);
    if (n == 0)
        return text;
    for (const char* p = text; *p; ++p)
        if (EqualsNoCaseN(p, needle, n))
            return p;
    return nullptr;
}

} // namespace

bool ReplaceTag(char* text, size_t cap, const char* tag, const char* replacement, bool all,
                bool* fits) {
    if (fits)
        *fits = true;
    size_t tagLength = std::strlen(tag);
    if (cap == 0 || tagLength == 0)
        return false;
    const char* found = FindNoCase(text, tag);
    if (found == nullptr)
        return false;

    // The result is built in a second buffer of the same size, then copied back.
    char result[1024];
    char* out = result;
    size_t outCap = cap < sizeof result ? cap : sizeof result;
    out[0] = '\0';
    bool whole = true;
    const char* rest = text;
    while (found != nullptr) {
        whole &= AppendTextN(out, outCap, rest, static_cast<size_t>(found - rest));
        whole &= AppendText(out, outCap, replacement);
        rest = found + tagLength;
        found = all ? FindNoCase(rest, tag) : nullptr;
    }
    whole &= AppendText(out, outCap, rest);
    whole &= CopyText(text, cap, out);
    if (fits)
        *fits = whole;
    return true;
}

bool TakeTagValue(char* text, const char* prefix, char* argument, size_t argCap) {
    ClearText(argument, argCap);
    char* start = const_cast<char*>(FindNoCase(text, prefix));
    if (start == nullptr)
        return false;
    // The prefixes hold no "]", so the first one after the prefix's start follows the prefix.
    char* value = start + std::strlen(prefix);
    char* close = std::strchr(value, ']');
    if (close == nullptr)
        return false;
    // Cut only into a buffer smaller than text: the callers' are as large as the name's.
    (void)AppendTextN(argument, argCap, value, static_cast<size_t>(close - value));
    // No earlier text can spell prefix, argument and "]": the tag found is its first occurrence.
    std::memmove(start, close + 1, std::strlen(close + 1) + 1);
    return true;
}

namespace {

// Writes template into path (capacity cap) with every folder tag replaced by its folder, in one
// pass over the template: the folders are copied as they are and never searched, so a folder
// that spells a tag adds none. False when the result had to be cut to cap.
bool SubstituteFolderTags(const char* text, const char* productFolder, const char* receiverFolder,
                          char* path, size_t cap, bool* isProduct, bool* isReceiver) {
    const size_t productTagLength = std::strlen(kProductFolderTag);
    const size_t receiverTagLength = std::strlen(kReceiverFolderTag);
    *isProduct = false;
    *isReceiver = false;
    ClearText(path, cap);
    bool whole = true;
    const char* literal = text;
    for (const char* p = text; *p != '\0';) {
        const char* folder = nullptr;
        size_t tagLength = 0;
        if (EqualsNoCaseN(p, kProductFolderTag, productTagLength)) {
            folder = productFolder;
            tagLength = productTagLength;
            *isProduct = true;
        } else if (EqualsNoCaseN(p, kReceiverFolderTag, receiverTagLength)) {
            folder = receiverFolder;
            tagLength = receiverTagLength;
            *isReceiver = true;
        }
        if (folder == nullptr) {
            ++p;
            continue;
        }
        whole &= AppendTextN(path, cap, literal, static_cast<size_t>(p - literal));
        whole &= AppendText(path, cap, folder);
        p += tagLength;
        literal = p;
    }
    whole &= AppendText(path, cap, literal);
    return whole;
}

} // namespace

void ResolveMemberName(const char* storedName, const char* productFolder,
                       const char* receiverFolder, MemberDestination* out) {
    // Every tag comes from the stored name itself: the command tags are taken out of it first,
    // and the folders, which the player may name, go in last.
    char pattern[sizeof out->path];
    out->fits = CopyText(pattern, sizeof pattern, storedName);
    TakeTagValue(pattern, kInstallCommandTag, out->installArgument, sizeof out->installArgument);
    TakeTagValue(pattern, kUninstallCommandTag, out->uninstallArgument,
                 sizeof out->uninstallArgument);
    out->fits &= SubstituteFolderTags(pattern, productFolder, receiverFolder, out->path,
                                      sizeof out->path, &out->isProduct, &out->isReceiver);
}

const char* MemberSectionPrefix(const MemberDestination& member, const char* productId,
                                const char* receiverId) {
    if (member.isReceiver)
        return receiverId;
    if (member.isProduct)
        return productId;
    return kUnknownSectionPrefix;
}

bool FormatInstallCommand(const char* destination, const char* argument, char* command,
                          size_t cap) {
    if (CopyText(command, cap, "\"") && AppendText(command, cap, destination) &&
        AppendText(command, cap, "\" ") && AppendText(command, cap, argument))
        return true;
    ClearText(command, cap);
    return false;
}
