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

void ResolveMemberName(const char* storedName, const char* productFolder,
                       const char* receiverFolder, MemberDestination* out) {
    out->fits = CopyText(out->path, sizeof out->path, storedName);
    bool fits = true;
    out->isProduct =
        ReplaceTag(out->path, sizeof out->path, kProductFolderTag, productFolder, true, &fits);
    out->fits &= fits;
    out->isReceiver =
        ReplaceTag(out->path, sizeof out->path, kReceiverFolderTag, receiverFolder, true, &fits);
    out->fits &= fits;
    TakeTagValue(out->path, kInstallCommandTag, out->installArgument,
                 sizeof out->installArgument);
    TakeTagValue(out->path, kUninstallCommandTag, out->uninstallArgument,
                 sizeof out->uninstallArgument);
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
    bool whole = CopyText(command, cap, "\"");
    whole &= AppendText(command, cap, destination);
    whole &= AppendText(command, cap, "\" ");
    whole &= AppendText(command, cap, argument);
    return whole;
}
