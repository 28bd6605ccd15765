// Existing files in the way of members: kept when they are newer by their version resource,
// replaced otherwise (also when read-only), never recorded, and no temporary file left behind.
#include "QuillopFixture.h"

#include <algorithm>

namespace {

// The files the cases are made of.
enum class Kind { V150a, V150b, V200, TextA, TextB };

// Gives the path of the file that stands for a kind. The test uses it to lay out the existing
// file, to fill the payload and to pick the expected bytes. The text kinds are only paths into
// scratch, so the test has to write them before using them.
std::string SourceOf(Kind kind, const TestDir& scratch) {
    switch (kind) {
    case Kind::V150a:
        return BuiltFile(VERSIONED_150A);
    case Kind::V150b:
        return BuiltFile(VERSIONED_150B);
    case Kind::V200:
        return BuiltFile(VERSIONED_200);
    case Kind::TextA:
        return scratch / "a.txt";
    case Kind::TextB:
        return scratch / "b.txt";
    }
    return "";
}

struct ReplacementCase {
    const char* name; // the member's file name in the product folder
    Kind existing;
    Kind member;
    bool readOnly;
    // The expected outcome: true when the member's bytes must be there afterwards, false when the
    // existing file's must.
    bool replaced;
};

// Covers version order both ways, equal versions, a version on one side only or on neither, and
// the read-only attribute. For example, member_unversioned.dll starts as V150a, its member is
// TextA, and replaced is false, so V150a's bytes must remain.
const ReplacementCase kReplacementCases[] = {
    {"newer_existing.dll", Kind::V200, Kind::V150a, false, false},
    {"older_existing.dll", Kind::V150a, Kind::V200, false, true},
    {"equal_versions.dll", Kind::V150a, Kind::V150b, false, true},
    {"neither_versioned.txt", Kind::TextA, Kind::TextB, false, true},
    {"existing_unversioned.dll", Kind::TextA, Kind::V150a, false, true},
    {"member_unversioned.dll", Kind::V150a, Kind::TextA, false, false},
    {"read_only.txt", Kind::TextA, Kind::TextB, true, true},
    {"read_only_newer.dll", Kind::V200, Kind::V150a, true, false},
};

class ReplacementTest : public QuillopTest {};

TEST_F(ReplacementTest, ExistingFilesAreReplacedUnlessNewer) {
    // The two texts differ, so comparing bytes shows which one ended up in the folder.
    ASSERT_TRUE(WriteText(m_scratch / "a.txt", "text without version information"));
    ASSERT_TRUE(WriteText(m_scratch / "b.txt", "other text, also without version information"));
    // CopyFileA creates no folders, so this one must exist before the loop.
    ASSERT_TRUE(CreateDirectoryA(m_productFolder.c_str(), nullptr));
    std::vector<PayloadMember> members;
    for (const ReplacementCase& c : kReplacementCases) {
        std::string destination = m_productFolder + "\\" + c.name;
        ASSERT_TRUE(CopyFileA(SourceOf(c.existing, m_scratch).c_str(), destination.c_str(), FALSE));
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        members.push_back({std::string("[TRAZZLE]\\") + c.name, SourceOf(c.member, m_scratch)});
    }
    std::string installer = m_scratch / "Replacing.exe";
    ASSERT_TRUE(MakeInstaller(installer, members, m_scratch.Path()));

    std::vector<std::string> filesOfTemp;
    {
        PrivateTemp temp; // the installer inherits it as its temporary folder
        InstallSilently(installer);
        // Listed while temp is still alive, after the installer has ended its work.
        filesOfTemp = temp.Files();
    }
    EXPECT_TRUE(filesOfTemp.empty()) << filesOfTemp.size() << " files left, first "
                                     << (filesOfTemp.empty() ? "" : filesOfTemp[0]);

    for (const ReplacementCase& c : kReplacementCases) {
        SCOPED_TRACE(c.name);
        std::string destination = m_productFolder + "\\" + c.name;
        Kind expected = c.replaced ? c.member : c.existing;
        EXPECT_TRUE(ReadBytes(destination) == ReadBytes(SourceOf(expected, m_scratch)));
        DWORD attributes = GetFileAttributesA(destination.c_str());
        // The attribute is checked only on replaced files; for read_only_newer.dll the bytes alone
        // count.
        if (c.replaced) {
            EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u) << "left read-only";
        }
        // DeleteFile refuses read-only files, so the attribute is cleared before the folder is
        // cleaned up.
        SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // The files were there before: the log holds the log itself and nothing else of them.
    std::vector<std::string> expectedLog = {
        "[Trazzle Files]",
        ProductFolder() + "\\TrazzleInstall.inf=",
    };
    std::vector<std::string> log = FileLines(m_productFolder + "\\TrazzleInstall.inf");
    // Stops the test on a shorter log, where begin() + 2 would run past the end.
    ASSERT_GE(log.size(), 2u);
    // The product folder existed too, so the log opens with the files section and not with
    // "[Trazzle Dirs]".
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 2), expectedLog);
    for (const ReplacementCase& c : kReplacementCases) {
        // std::count compares exactly, so the entry must have the log's own form: folder, name and
        // a closing "=".
        std::string entry = ProductFolder() + "\\" + c.name + "=";
        EXPECT_EQ(std::count(log.begin(), log.end(), entry), 0) << entry;
    }
}

} // namespace
