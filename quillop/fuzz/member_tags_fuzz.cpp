// libFuzzer target for the member-name tags: a stored name resolves into fields that always fit,
// tags are replaced within the capacity, and a taken tag value leaves the text shorter.
#include "FuzzCheck.h"
#include "MemberTags.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = FuzzWords(data, size, 3);
    // resize adds empty words when fewer than three came back, so words[0] to words[2] exist for
    // short input too.
    words.resize(3);
    const std::string& stored = words[0];
    MemberDestination member;
    // No byte is left zero, so a text that ResolveMemberName failed to terminate can't pass as
    // terminated by chance.
    std::memset(&member, 0x5A, sizeof member);
    ResolveMemberName(stored.c_str(), words[1].c_str(), words[2].c_str(), &member);
    Require(Terminated(member.path, sizeof member.path));
    Require(Terminated(member.installArgument, sizeof member.installArgument));
    Require(Terminated(member.uninstallArgument, sizeof member.uninstallArgument));

    char text[64];
    std::strncpy(text, stored.c_str(), sizeof text - 1);
    text[sizeof text - 1] = '\0';
    const size_t before = std::strlen(text);
    bool fits = true;
    ReplaceTag(text, sizeof text, kProductFolderTag, words[1].c_str(), true, &fits);
    Require(Terminated(text, sizeof text));
    char argument[32];
    // ReplaceTag may have changed text, so the stored name is copied again; before is then the
    // length that TakeTagValue starts from.
    std::strncpy(text, stored.c_str(), sizeof text - 1);
    text[sizeof text - 1] = '\0';
    if (TakeTagValue(text, kInstallCommandTag, argument, sizeof argument))
        Require(std::strlen(text) < before || before == sizeof text - 1);
    Require(Terminated(argument, sizeof argument));
    char command[300];
    // The 3 counts the two quotes and the blank, so an accepted command holds both parts whole,
    // while a refused one must leave an empty text.
    if (FormatInstallCommand(member.path, member.installArgument, command, sizeof command))
        Require(std::strlen(command) ==
                std::strlen(member.path) + 3 + std::strlen(member.installArgument));
    else
        Require(command[0] == '\0');
    return 0;
}
