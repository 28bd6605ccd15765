#include "UploadPlan.h"
#include "WizardKinds.h"
#include "WizardText.h"

#include <gtest/gtest.h>
#include <cstring>

#include <map>
#include <string>

namespace {

struct ReplaceCase {
    const char* text;
    const char* extension;
    const char* result;
};

const ReplaceCase kReplaceCases[] = {
    {"C:\\skins\\red.bmp", "txt", "C:\\skins\\red.txt"},
    {"C:\\my.dir\\red", "txt", "C:\\my.txt"},
    {"red", "txt", "red"},
    {"red.bmp", "jpg", "red.jpg"},
    {"red.bmp", "ozf", "red.ozf"},
    {"a.b.c", "txt", "a.b.txt"},
    {"red.", "txt", "red.txt"},
    {".bmp", "ozf", ".ozf"},
    {"", "txt", ""},
    {nullptr, "txt", ""},
};

TEST(ReplaceExtension, Cases) {
    for (const ReplaceCase& c : kReplaceCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_STREQ(ReplaceExtension(c.text, c.extension).c_str(), c.result);
    }
}

TEST(ReplaceExtension, CopyIsCutTo259Characters) {
    std::string longName(257, 'a');
    longName += ".b";
    PathText copy = ReplaceExtension(longName.c_str(), "txt");
    EXPECT_EQ(std::string(copy.c_str()), std::string(257, 'a') + ".t");
    EXPECT_FALSE(copy.whole);
    std::string tooLong(300, 'n');
    EXPECT_EQ(std::string(ReplaceExtension(tooLong.c_str(), "txt").c_str()), std::string(259, 'n'));
    EXPECT_FALSE(ReplaceExtension(tooLong.c_str(), "txt").whole);
    std::string fits(255, 'a');
    fits += ".b";
    EXPECT_TRUE(ReplaceExtension(fits.c_str(), "txt").whole);
}

using Values = std::map<std::string, std::string>;

Values AsMap(const UploadMetadata& metadata) {
    Values values;
    for (size_t i = 0; i < metadata.count; ++i)
        values[metadata.values[i].key] = metadata.values[i].value;
    return values;
}

UploadEntries SkinEntries() {
    UploadEntries entries;
    entries.kind = kKindSkin;
    entries.filePath = "C:\\game\\skins\\red.bmp";
    entries.fileName = "red.bmp";
    entries.textFile = "C:\\game\\skins\\red.txt";
    entries.authorName = "Ann";
    entries.authorUrl = "http://ann.example/";
    entries.description = "A red skin";
    return entries;
}

TEST(UploadMetadata, BitmapKindsSendAJpegName) {
    for (int32_t kind : {kKindSkin, kKindFace, kKindLogo}) {
        SCOPED_TRACE(kind);
        UploadEntries entries = SkinEntries();
        entries.kind = kind;
        UploadMetadata metadata = BuildUploadMetadata(entries);
        EXPECT_FALSE(metadata.clearAuthorUrl);
        EXPECT_EQ(AsMap(metadata), (Values{{"AUTHNAME", "Ann"},
                                           {"OBJDESC", "A red skin"},
                                           {"AUTHURL", "http://ann.example/"},
                                           {"AUXFILENAME", "red.bmp"},
                                           {"JPEGFILE", "red.jpg"}}));
    }
}

TEST(UploadMetadata, VehicleSendsNoJpegName) {
    UploadEntries entries = SkinEntries();
    entries.kind = kKindVeh;
    entries.filePath = "C:\\game\\vehicles\\fast.veh";
    Values values = AsMap(BuildUploadMetadata(entries));
    EXPECT_EQ(values.count("JPEGFILE"), 0u);
    EXPECT_EQ(values["AUXFILENAME"], "fast.veh");
}

TEST(UploadMetadata, UrlLeftAtItsStartIsSentEmpty) {
    const std::pair<const char*, bool> urls[] = {
        {"http://", true}, {"HTTP://", false}, {"http:// ", false}, {"", false}};
    for (const auto& [url, cleared] : urls) {
        SCOPED_TRACE(url);
        UploadEntries entries = SkinEntries();
        entries.authorUrl = url;
        UploadMetadata metadata = BuildUploadMetadata(entries);
        EXPECT_EQ(metadata.clearAuthorUrl, cleared);
        EXPECT_EQ(AsMap(metadata)["AUTHURL"], cleared ? "" : url);
    }
}

TEST(UploadMetadata, NameFromTheFileNameFieldWhenThePathHasNoBackslash) {
    UploadEntries entries = SkinEntries();
    entries.filePath = "red.bmp";
    entries.fileName = "other.bmp";
    EXPECT_EQ(AsMap(BuildUploadMetadata(entries))["AUXFILENAME"], "other.bmp");
    entries.filePath = "C:red.bmp";
    EXPECT_EQ(AsMap(BuildUploadMetadata(entries))["JPEGFILE"], "other.jpg");
}

TEST(UploadMetadata, LongDescriptionKeepsItsWhole511Characters) {
    std::string description(511, 'd');
    UploadEntries entries = SkinEntries();
    entries.description = description.c_str();
    EXPECT_EQ(AsMap(BuildUploadMetadata(entries))["OBJDESC"], description);
}

TEST(UploadArchive, TextFileFirstThenTheChosenFile) {
    UploadArchivePlan plan;
    UploadEntries entries = SkinEntries();
    entries.textFile = "C:\\notes\\About Red.TEXT";
    ASSERT_TRUE(PlanUploadArchive("C:\\temp\\", entries, plan));
    EXPECT_STREQ(plan.path.c_str(), "C:\\temp\\red.ozf");
    EXPECT_STREQ(plan.name.c_str(), "red.ozf");
    ASSERT_EQ(plan.memberCount, 2u);
    EXPECT_STREQ(plan.members[0].source, "C:\\notes\\About Red.TEXT");
    EXPECT_STREQ(plan.members[0].stored, "About Red.txt");
    EXPECT_STREQ(plan.members[1].source, "C:\\game\\skins\\red.bmp");
    EXPECT_STREQ(plan.members[1].stored, "red.bmp");
}

TEST(UploadArchive, NoTextFileMember) {
    for (const char* textFile : {"(none)", "", "notes.txt"}) {
        SCOPED_TRACE(textFile);
        UploadEntries entries = SkinEntries();
        entries.textFile = textFile;
        UploadArchivePlan plan;
        ASSERT_TRUE(PlanUploadArchive("C:\\temp\\", entries, plan));
        ASSERT_EQ(plan.memberCount, 1u);
        EXPECT_STREQ(plan.members[0].stored, "red.bmp");
    }
}

TEST(UploadArchive, RefusedWhenThePathDoesNotFit) {
    std::string folder = "C:\\" + std::string(248, 't') + "\\"; // 252 characters
    UploadEntries entries = SkinEntries();
    UploadArchivePlan plan;
    EXPECT_TRUE(PlanUploadArchive(folder.c_str(), entries, plan)); // 252 + 7 = 259
    entries.filePath = "C:\\game\\skins\\reds.bmp";
    EXPECT_FALSE(PlanUploadArchive(folder.c_str(), entries, plan));
    EXPECT_STREQ(plan.path.c_str(), "");
    EXPECT_EQ(plan.memberCount, 0u);
    entries.filePath = "";
    entries.fileName = "";
    EXPECT_FALSE(PlanUploadArchive("C:\\temp\\", entries, plan));
}

TEST(UploadArchive, ArchiveOverwritingAMemberIsSeen) {
    UploadEntries entries = SkinEntries();
    entries.kind = kKindVeh;
    const std::pair<const char*, bool> cases[] = {
        {"C:\\TEMP\\fast.OZF", true},
        {"C:\\temp\\fast.veh", false},
        {"C:\\game\\fast.ozf", false},
    };
    for (const auto& [file, overwrites] : cases) {
        SCOPED_TRACE(file);
        entries.filePath = file;
        UploadArchivePlan plan;
        ASSERT_TRUE(PlanUploadArchive("C:\\temp\\", entries, plan));
        EXPECT_EQ(ArchiveOverwritesMember(plan), overwrites);
    }
    // The text file too.
    entries.filePath = "C:\\game\\red.veh";
    entries.textFile = "C:\\temp\\red.ozf";
    UploadArchivePlan plan;
    ASSERT_TRUE(PlanUploadArchive("C:\\temp\\", entries, plan));
    EXPECT_TRUE(ArchiveOverwritesMember(plan));
}

struct OwnerCase {
    const char* orig;
    const char* user;
    bool mayReplace;
};

const OwnerCase kOwners[] = {
    {nullptr, "ann", true}, {"ann", "ann", true}, {"ANN", "ann", true},   {"Ann", "aNN", true},
    {"bob", "ann", false},  {"", "ann", false},   {"ann ", "ann", false}, {"ann", "", false},
};

TEST(UploadOwner, OnlyTheFirstSendersAccountMayReplace) {
    for (const OwnerCase& c : kOwners) {
        SCOPED_TRACE(std::string(c.orig ? c.orig : "(none)") + " / " + c.user);
        EXPECT_EQ(MayReplace(c.orig, c.user), c.mayReplace);
    }
}

TEST(UploadOwner, ANameTooLongToKeepPassesNoOwnerCheck) {
    const std::string owner(31, 'a');
    const struct {
        std::string user;
        const char* kept;
    } cases[] = {{"Tamsin", "Tamsin"}, {owner, owner.c_str()}, {owner + "b", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        char kept[32] = "old";
        KeepUserName(c.user.c_str(), kept, sizeof kept);
        EXPECT_STREQ(kept, c.kept);
    }
    // Cut, the longer account's name would be the shorter one's, and its files replaceable.
    char kept[32];
    KeepUserName((owner + "b").c_str(), kept, sizeof kept);
    EXPECT_FALSE(MayReplace(owner.c_str(), kept));
}

TEST(UploadOwner, AHiddenFilesQuestionNamesTheModeratorsReason) {
    const struct {
        const char* status;
        bool hidden;
    } statuses[] = {{"hidden", true}, {"listed", false}, {"Hidden", false}, {"", false},
                    {nullptr, false}};
    for (const auto& c : statuses)
        EXPECT_EQ(IsHiddenFile(c.status), c.hidden) << (c.status ? c.status : "(none)");
    const std::string tail = "\r\n\r\nA new version stays hidden until they restore the file. "
                             "Do you wish to replace it anyway?";
    const struct {
        const char* reason;
        std::string text;
    } cases[] = {
        {"Holds another's work.",
         "The exchange's moderators have hidden this file: Holds another's work." + tail},
        {"", "The exchange's moderators have hidden this file." + tail},
        {nullptr, "The exchange's moderators have hidden this file." + tail},
    };
    for (const auto& c : cases) {
        char question[kHiddenQuestionCapacity];
        FormatHiddenFileQuestion(c.reason, question, sizeof question);
        EXPECT_EQ(question, c.text);
    }
    // A reason longer than the box is cut; the question after it stays whole.
    const std::string longest(3000, 'r');
    char question[kHiddenQuestionCapacity];
    FormatHiddenFileQuestion(longest.c_str(), question, sizeof question);
    const std::string asked = question;
    EXPECT_EQ(asked.size(), kHiddenQuestionCapacity - 1);
    EXPECT_EQ(asked.substr(asked.size() - tail.size()), tail);
}

TEST(UploadError, TextIsCutTo511Characters) {
    char text[kErrorTextCapacity];
    FormatUploadError("The file belongs to another account.", text, sizeof text);
    EXPECT_STREQ(text, "There was an error: The file belongs to another account.");
    FormatUploadError(nullptr, text, sizeof text);
    EXPECT_STREQ(text, "There was an error: ");
    std::string detail(600, 'e');
    FormatUploadError(detail.c_str(), text, sizeof text);
    EXPECT_EQ(std::string(text), "There was an error: " + std::string(491, 'e'));
}

} // namespace
