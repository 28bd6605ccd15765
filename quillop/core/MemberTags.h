// The member-name tags of the installer's archive: a stored name is a destination template in
// which "[TRAZZLE]" and "[RECEIVE]" stand for the two folders, and "[InstCmd=arg]" and
// "[UninstCmd=arg]" carry the member's install and uninstall arguments. Free of windows.h.
#pragma once

#include <cstddef>

constexpr const char* kProductFolderTag = "[TRAZZLE]";
constexpr const char* kReceiverFolderTag = "[RECEIVE]";
constexpr const char* kInstallCommandTag = "[InstCmd=";
constexpr const char* kUninstallCommandTag = "[UninstCmd=";

// Replaces tag (letter case ignored) in text (capacity cap, at most 1024) by replacement: the first
// occurrence, or with all every one after the inserted text (which is never searched). True
// when the tag occurred. *fits becomes false when the result had to be cut to cap (the text is
// then cut, never overrun); fits may be null.
bool ReplaceTag(char* text, size_t cap, const char* tag, const char* replacement, bool all,
                bool* fits = nullptr);

// Finds prefix (letter case ignored, holding no "]") and the first "]" after it; argument (capacity argCap) :=
// the text between them as written, and prefix, argument and "]" are removed from text. False,
// argument empty and text unchanged when the prefix or its "]" is missing.
bool TakeTagValue(char* text, const char* prefix, char* argument, size_t argCap);

// What one stored name asks for.
struct MemberDestination {
    char path[260];             // the destination path
    char installArgument[260];  // empty when the name has no complete install tag
    char uninstallArgument[260];
    bool isProduct;             // "[TRAZZLE]" occurred
    bool isReceiver;            // "[RECEIVE]" occurred
    bool fits;                  // false when the destination grew past 259 characters
};

// Resolves storedName with the two folders. Tags are found in storedName alone, never in a
// folder: the install tag and the uninstall tag are taken out first, then every "[TRAZZLE]" and
// "[RECEIVE]" is replaced by its folder, copied as it is, '[' and ']' included.
void ResolveMemberName(const char* storedName, const char* productFolder,
                       const char* receiverFolder, MemberDestination* out);

// The prefix of the member's log sections: the receiver's id wins over the product's, and a
// member without a folder tag gets "Unknown".
const char* MemberSectionPrefix(const MemberDestination& member, const char* productId,
                                const char* receiverId);

// "\"" destination "\" " argument into command (capacity cap). False when it does not fit: the
// command is then empty, never cut, since a cut command runs something else.
bool FormatInstallCommand(const char* destination, const char* argument, char* command,
                          size_t cap);
