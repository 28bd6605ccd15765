/*
 * Follows a stored member name from its tags to the path, the two arguments and the command line
 * made of them. ReplaceTag and TakeTagValue are checked alone first, then ResolveMemberName, which
 * yields the destination and arguments, and MemberSectionPrefix, which reads the resolved member
 * and so has to come after it. Cut paths are reported through fits, while a command that is too
 * long is refused and left empty. The length tests sit right at 259 characters, the most that a
 * 260-byte buffer holds beside its NUL.
 */
#include "LogEntries.h"
#include "MemberTags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// all chooses between replacing every occurrence and the first one; found is the return value,
// which says that the tag occurred, not that the result fitted.
struct ReplaceCase {
    const char* text;
    const char* tag;
    const char* replacement;
    bool all;
    bool found;
    const char* result;
};

// Tags match without regard to case. With all false, "[Trazzle]\[TRAZZLE]" becomes "x\[TRAZZLE]":
// the search stops after the first match.
const ReplaceCase kReplaceCases[] = {
    {"[TRAZZLE]\\a.exe", "[TRAZZLE]", "C:\\P", true, true, "C:\\P\\a.exe"},
    {"[trazzle]\\a.exe", "[TRAZZLE]", "C:\\P", true, true, "C:\\P\\a.exe"},
    {"[Trazzle]\\[TRAZZLE]", "[TRAZZLE]", "x", true, true, "x\\x"},
    {"[Trazzle]\\[TRAZZLE]", "[TRAZZLE]", "x", false, true, "x\\[TRAZZLE]"},
    {"\\a.exe", "[TRAZZLE]", "C:\\P", true, false, "\\a.exe"},
    // The inserted text is never searched again.
    {"[X]", "[X]", "[X][X]", true, true, "[X][X]"},
    {"ab<disp name>cd", "<DISP NAME>", "Trazzle for Gorvath", true, true,
     "abTrazzle for Gorvathcd"},
    {"[TRAZZLE]", "[TRAZZLE]", "", true, true, ""},
};

TEST(MemberTags, ReplaceTag) {
    for (const ReplaceCase& c : kReplaceCases) {
        SCOPED_TRACE(c.text);
        char text[260];
        std::strcpy(text, c.text);
        // Starting from false shows that ReplaceTag sets the flag itself, even for "\a.exe", where
        // there is nothing to replace.
        bool fits = false;
        EXPECT_EQ(ReplaceTag(text, sizeof text, c.tag, c.replacement, c.all, &fits), c.found);
        EXPECT_STREQ(text, c.result);
        EXPECT_TRUE(fits);
    }
}

TEST(MemberTags, ReplaceTagCutsALongResultToItsBuffer) {
    // The whole result would be 10 + 1 + 10 = 21 characters; 15 fit beside the NUL, so four digits
    // of the second replacement remain. The tag was found all the same, and the call returns true.
    char text[16] = "[T]\\[T]";
    bool fits = true;
    EXPECT_TRUE(ReplaceTag(text, sizeof text, "[T]", "0123456789", true, &fits));
    EXPECT_FALSE(fits);
    EXPECT_STREQ(text, "0123456789\\0123");
}

// rest is what remains in the text once the tag, brackets included, has been cut out.
struct TakeCase {
    const char* text;
    const char* prefix;
    bool found;
    const char* argument;
    const char* rest;
};

// The argument keeps its case although the prefix is matched without it. A tag with no closing "]"
// is no tag, and the text stays as it was; a "]" ahead of the tag, as in "]x[UninstCmd=u]", does
// not close it.
const TakeCase kTakeCases[] = {
    {"[InstCmd=-register]\\a.exe", "[InstCmd=", true, "-register", "\\a.exe"},
    {"\\a[instcmd=-Register]b", "[InstCmd=", true, "-Register", "\\ab"},
    {"[INSTCMD=]x", "[InstCmd=", true, "", "x"},
    {"[InstCmd=-register\\a.exe", "[InstCmd=", false, "", "[InstCmd=-register\\a.exe"},
    {"\\a.exe", "[InstCmd=", false, "", "\\a.exe"},
    // Only the first tag is taken; the argument ends at the first "]".
    {"[InstCmd=a][InstCmd=b]", "[InstCmd=", true, "a", "[InstCmd=b]"},
    {"[UninstCmd=-unregister]\\x", "[InstCmd=", false, "", "[UninstCmd=-unregister]\\x"},
    {"]x[UninstCmd=u]", "[UninstCmd=", true, "u", "]x"},
};

TEST(MemberTags, TakeTagValue) {
    for (const TakeCase& c : kTakeCases) {
        SCOPED_TRACE(c.text);
        char text[260];
        std::strcpy(text, c.text);
        // The old content shows that argument is emptied when no tag is found, so a caller never
        // picks up the value of an earlier call.
        char argument[260] = "stale";
        EXPECT_EQ(TakeTagValue(text, c.prefix, argument, sizeof argument), c.found);
        EXPECT_STREQ(argument, c.argument);
        EXPECT_STREQ(text, c.rest);
    }
}

struct MemberCase {
    const char* storedName;
    const char* path;
    const char* installArgument;
    const char* uninstallArgument;
    const char* sectionPrefix;
};

// If both folder tags occur, the receiver's section wins, as "[trazzle]\[Receive]\x.txt" shows; a
// name with neither tag goes to "Unknown". An install tag that is not closed stays in the path as
// plain text and gives no argument.
const MemberCase kMemberCases[] = {
    {"[TRAZZLE]\\TrazzleUninstall.exe", "C:\\P\\TrazzleUninstall.exe", "", "", "Trazzle"},
    {"[RECEIVE][InstCmd=-register][UninstCmd=-unregister]\\Zendrel.exe", "E:\\G\\Orv\\Zendrel.exe",
     "-register", "-unregister", "Zendrel"},
    {"[TRAZZLE][InstCmd=-register][UninstCmd=-unregister]\\OrvDL.exe", "C:\\P\\OrvDL.exe",
     "-register", "-unregister", "Trazzle"},
    {"[trazzle]\\[Receive]\\x.txt", "C:\\P\\E:\\G\\Orv\\x.txt", "", "", "Zendrel"},
    {"plain\\x.txt", "plain\\x.txt", "", "", "Unknown"},
    {"[TRAZZLE][InstCmd=-register\\x.exe", "C:\\P[InstCmd=-register\\x.exe", "", "", "Trazzle"},
    // The uninstall tag is taken after the install tag, wherever they stand.
    {"[UninstCmd=u]\\x[InstCmd=i][TRAZZLE]", "\\xC:\\P", "i", "u", "Trazzle"},
};

TEST(MemberTags, ResolveMemberName) {
    for (const MemberCase& c : kMemberCases) {
        SCOPED_TRACE(c.storedName);
        MemberDestination member;
        ResolveMemberName(c.storedName, "C:\\P", "E:\\G\\Orv", &member);
        EXPECT_TRUE(member.fits);
        EXPECT_STREQ(member.path, c.path);
        EXPECT_STREQ(member.installArgument, c.installArgument);
        EXPECT_STREQ(member.uninstallArgument, c.uninstallArgument);
        EXPECT_STREQ(MemberSectionPrefix(member, "Trazzle", "Zendrel"), c.sectionPrefix);
    }
}

// A folder that the player names may hold any character a folder may: what looks like a tag in
// it stays text, and only the stored name carries tags.
TEST(MemberTags, FoldersNeverAddATag) {
    // Taking the command tags after inserting the folders would turn "[instcmd=-evil arg]" into an
    // install argument and drop it from the path. The cases with "[receive]" in the product folder
    // and "[TRAZZLE]" in the receiver folder rule out replacing the two folder tags one after the
    // other, in either order: the second pass would search the text inserted by the first. The
    // section prefix must follow the stored name too, so "c:\[receive]" still gives "Trazzle".
    const struct {
        const char* storedName;
        const char* productFolder;
        const char* receiverFolder;
        const char* path;
        const char* installArgument;
        const char* uninstallArgument;
        const char* sectionPrefix;
    } cases[] = {
        {"[TRAZZLE]\\TrazzleUninstall.exe", "c:\\t[instcmd=-evil arg]", "e:\\g\\Orv",
         "c:\\t[instcmd=-evil arg]\\TrazzleUninstall.exe", "", "", "Trazzle"},
        {"[TRAZZLE][InstCmd=-register][UninstCmd=-unregister]\\OrvDL.exe",
         "c:\\t[instcmd=-evil arg]", "e:\\g\\Orv", "c:\\t[instcmd=-evil arg]\\OrvDL.exe",
         "-register", "-unregister", "Trazzle"},
        {"[TRAZZLE]\\a.exe", "c:\\[receive]", "e:\\g\\Orv", "c:\\[receive]\\a.exe", "", "",
         "Trazzle"},
        {"[RECEIVE]\\a.exe", "c:\\p", "e:\\[TRAZZLE]\\Orv", "e:\\[TRAZZLE]\\Orv\\a.exe", "",
         "", "Zendrel"},
        {"[RECEIVE][InstCmd=-register][UninstCmd=-unregister]\\Zendrel.exe", "c:\\p",
         "e:\\g[uninstcmd=x]]\\Orv", "e:\\g[uninstcmd=x]]\\Orv\\Zendrel.exe", "-register",
         "-unregister", "Zendrel"},
        {"[TRAZZLE]\\a.exe", "c:\\a]b[", "e:\\g\\Orv", "c:\\a]b[\\a.exe", "", "", "Trazzle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.productFolder);
        MemberDestination member;
        ResolveMemberName(c.storedName, c.productFolder, c.receiverFolder, &member);
        EXPECT_TRUE(member.fits);
        EXPECT_STREQ(member.path, c.path);
        EXPECT_STREQ(member.installArgument, c.installArgument);
        EXPECT_STREQ(member.uninstallArgument, c.uninstallArgument);
        EXPECT_STREQ(MemberSectionPrefix(member, "Trazzle", "Zendrel"), c.sectionPrefix);
    }
}

// The folder of 250 and the 26 characters after the tag make 276, so the path is cut to 259 and
// the caller has to look at fits.
TEST(MemberTags, DestinationGrowingPast259CharactersDoesNotFit) {
    std::string folder(250, 'f');
    MemberDestination member;
    ResolveMemberName("[TRAZZLE]\\a-name-of-some-length.exe", folder.c_str(), "E:\\G", &member);
    EXPECT_FALSE(member.fits);
    EXPECT_EQ(std::strlen(member.path), 259u);

    std::string exact(259 - 6, 'f'); // folder, "\a.exe": exactly 259 characters
    // The same member is used again, so the false left by the first call must be set back to true.
    ResolveMemberName("[TRAZZLE]\\a.exe", exact.c_str(), "E:\\G", &member);
    EXPECT_TRUE(member.fits);
    EXPECT_EQ(std::strlen(member.path), 259u);
}

// The blank in "My Games" would end the program's path without the quotes; the argument stays
// outside them.
TEST(MemberTags, InstallCommandQuotesTheDestination) {
    char command[260];
    EXPECT_TRUE(FormatInstallCommand("E:\\My Games\\Orv\\Zendrel.exe", "-register", command,
                                     sizeof command));
    EXPECT_STREQ(command, "\"E:\\My Games\\Orv\\Zendrel.exe\" -register");
}

TEST(MemberTags, InstallCommandThatDoesNotFitIsRefusedNeverCut) {
    char command[260];
    // 250 + 2 quotes + 1 blank + 9 for "-register" is 262. Cut to 259 it would end in "-regis", a
    // different command, so nothing is handed back.
    std::string destination(250, 'd'); // quotes, blank and "-register" take it past 259
    EXPECT_FALSE(FormatInstallCommand(destination.c_str(), "-register", command, sizeof command));
    EXPECT_STREQ(command, "");
    // Room for the quotes and blank (3) and "-register" (9) leaves 247 characters, the longest
    // destination that still fits with this argument.
    std::string exact(259 - 3 - 9, 'd');
    EXPECT_TRUE(FormatInstallCommand(exact.c_str(), "-register", command, sizeof command));
    EXPECT_EQ(std::strlen(command), 259u);
}

} // namespace
