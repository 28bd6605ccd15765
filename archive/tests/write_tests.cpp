// Adding, saving and removing members on real files.
#include "OrvZipFile.h"
#include "OzfBytes.h"
#include "OzfFormat.h"
#include "TestFiles.h"
#include "Win32Owners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// No bounds check is made here: the caller must see that at + 4 stays within the vector. Callers
// that count back from the end rely on the file holding at least a whole trailer.
uint32_t U32At(const Bytes& b, size_t at) {
    return GetU32(b.data() + at);
}

// Each test gets a fresh fixture, so the tests share no folder and no archive. The test body's own
// objects are destroyed before TearDown runs, so an archive a test leaves open has already gone
// when the temporary files are looked for.
class WriteTest : public ::testing::Test {
protected:
    // A source file with the given bytes and a fixed time stamp.
    std::string Source(const std::string& name, const Bytes& bytes) {
        // Calling this again with the same name rewrites the file under the same time stamp. Tests
        // use that to change a source's content without changing its time. The checks are EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        std::string path = m_dir / name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        EXPECT_TRUE(SetLastWriteTime(path, MakeFileTime(0x01D5000012345678ull)));
        return path;
    }
    // A closed archive a.ozf holding the one member made from src.
    std::string ArchiveOfOne(const std::string& src) {
        // The file is complete without Save, since AddFile writes to it itself. The local object
        // is gone when the caller gets the path, so the caller can read the bytes or open the
        // archive in another mode.
        std::string path = m_dir / "a.ozf";
        OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
        EXPECT_TRUE(zip.AddFile(src.c_str(), nullptr));
        return path;
    }
    // Leaves no temporary file of the library behind, whatever the test did.
    void TearDown() override { EXPECT_TRUE(m_temp.Files().empty()); }

    PrivateTemp m_temp;
    TestDir m_dir;
};

// The file does not exist before this; Save creates it. An archive without members is the 9 byte
// header followed directly by the 21 byte trailer, which makes the 30 bytes checked at the end.
TEST_F(WriteTest, SaveOfAnEmptyArchiveWritesHeaderAndTrailer) {
    std::string path = m_dir / "empty.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    ASSERT_TRUE(zip.Save());
    zip.Close();
    EXPECT_EQ(ReadBytes(path), OzfBytes().Header().Trailer(0, 0).Bytes());
    EXPECT_EQ(ReadBytes(path).size(), 30u);
}

TEST_F(WriteTest, MemberDataIsExactlyTheGzipWritersOutput) {
    Bytes text = MixedBytes(100000, 1);
    std::string src = Source("Logo.bmp", text);
    std::string path = m_dir / "a.ozf";
    {
        // The inner scope destroys the object before the file is read back.
        OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
        ASSERT_TRUE(zip.AddFile(src.c_str(), nullptr));
    }
    Bytes gz = GzipFileBytes(text);
    // A gzip file has 10 bytes of header and 8 of trailer around its data, so anything with
    // content is longer than 18. The check also guards the ten byte range taken below.
    ASSERT_GT(gz.size(), 18u);
    const Bytes header = {0x1f, 0x8b, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0x0b};
    EXPECT_EQ(Bytes(gz.begin(), gz.begin() + 10), header);

    // The whole archive is built by hand and compared as one block, so a change to any field, its
    // width or its order fails here.
    OzfBytes expected;
    expected.Header();
    // The record length counts 25 fixed bytes, the 8 letters of the name and its closing zero,
    // which is 34. It leaves out the gzip data, whose size is stored in a field of its own after
    // the type.
    expected.U32(25 + 8 + 1).U8(2).U32(static_cast<uint32_t>(gz.size()));
    // The time stamp set by Source, 0x01D5000012345678, is stored as two halves with the low one
    // first.
    expected.U32(static_cast<uint32_t>(text.size())).U32(0x12345678).U32(0x01D50000);
    // The attributes are asked of the real file, because what a new file gets depends on the
    // system and not on this test.
    expected.U32(GetFileAttributesA(src.c_str())).Text("Logo.bmp").U8(0).Raw(gz);
    expected.Trailer(1, static_cast<uint32_t>(text.size()));
    EXPECT_EQ(ReadBytes(path), expected.Bytes());
}

TEST_F(WriteTest, EmptySourceIsStillACompleteGzipFile) {
    std::string src = Source("empty.txt", {});
    std::string path = m_dir / "a.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    ASSERT_TRUE(zip.AddFile(src.c_str(), nullptr));
    EXPECT_EQ(zip.GetFileSize(0), 0u);
    zip.Close();
    Bytes file = ReadBytes(path);
    Bytes gz = GzipFileBytes({});
    ASSERT_EQ(gz.size(), 20u); // header, empty deflate stream, CRC-32 0 and length 0
    // The gzip data begins after the 9 byte header and a record of 35 bytes: 25 fixed, 9 for
    // "empty.txt" and 1 for the closing zero.
    EXPECT_EQ(Bytes(file.begin() + 9 + 35, file.begin() + 9 + 35 + 20), gz);
}

// The same two sources go through both ways of writing: one archive grows by appending and is
// never saved, the other is written again as a whole by Save. Equal bytes mean that appending
// leaves no trace in the offsets or the trailer.
TEST_F(WriteTest, AppendingEqualsSavingByteForByte) {
    std::string one = Source("one.txt", MixedBytes(5000, 2));
    std::string two = Source("two.dat", MixedBytes(70000, 3));
    std::string appended = m_dir / "appended.ozf";
    std::string saved = m_dir / "saved.ozf";
    {
        OrvZipFile zip(appended.c_str(), OZF_MODE_READWRITE);
        ASSERT_TRUE(zip.AddFile(one.c_str(), nullptr)); // written whole
        ASSERT_TRUE(zip.AddFile(two.c_str(), nullptr)); // appended at the trailer
        EXPECT_EQ(zip.GetNumFiles(), 2u);
    }
    {
        OrvZipFile zip(saved.c_str(), OZF_MODE_READWRITE);
        ASSERT_TRUE(zip.AddFile(one.c_str(), nullptr));
        ASSERT_TRUE(zip.AddFile(two.c_str(), nullptr));
        ASSERT_TRUE(zip.Save());
    }
    Bytes a = ReadBytes(appended);
    EXPECT_EQ(a, ReadBytes(saved));
    ASSERT_GT(a.size(), 30u);
    // The last 16 bytes of the trailer are four numbers. The last is the length of the archive,
    // the first the member count and the second the sum of the unpacked sizes, here 5000 + 70000 =
    // 75000.
    EXPECT_EQ(U32At(a, a.size() - 4), a.size());
    EXPECT_EQ(U32At(a, a.size() - 16), 2u);
    EXPECT_EQ(U32At(a, a.size() - 12), 75000u);

    OrvZipFile back(appended.c_str(), OZF_MODE_READ);
    ASSERT_EQ(back.GetLastError(), OZF_ERROR_NONE);
    EXPECT_STREQ(back.GetFileName(1), "two.dat");
    EXPECT_EQ(back.GetFileSize(1), 70000u);
}

// Names match without regard to case. The third add therefore removes "Doc.txt" and puts "DOC.TXT"
// behind b.txt, so b.txt moves from index 1 to 0 and the count stays at 2.
TEST_F(WriteTest, SameNameInAnotherCaseReplacesAndMovesToTheEnd) {
    std::string a = Source("a.txt", MixedBytes(100, 4));
    std::string b = Source("b.txt", MixedBytes(200, 5));
    std::string c = Source("c.txt", MixedBytes(300, 6));
    std::string path = m_dir / "a.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    ASSERT_TRUE(zip.AddFile(a.c_str(), "Doc.txt"));
    ASSERT_TRUE(zip.AddFile(b.c_str(), nullptr));
    ASSERT_TRUE(zip.AddFile(c.c_str(), "DOC.TXT"));
    ASSERT_EQ(zip.GetNumFiles(), 2u);
    EXPECT_STREQ(zip.GetFileName(0), "b.txt");
    EXPECT_STREQ(zip.GetFileName(1), "DOC.TXT");
    EXPECT_EQ(zip.GetFileSize(1), 300u);
    zip.Close();
    OrvZipFile back(path.c_str(), OZF_MODE_READ);
    ASSERT_EQ(back.GetLastError(), OZF_ERROR_NONE);
    EXPECT_EQ(back.GetNumFiles(), 2u);
    // A third spelling finds the member in the reopened archive, so the lookup ignores case there
    // too. The size of 300 shows that the data came from c.txt and not from the replaced a.txt.
    EXPECT_EQ(back.GetFileSize(back.GetFileIndex("doc.txt")), 300u);
}

TEST_F(WriteTest, ReplacingUnderTheNameTheCatalogueHolds) {
    std::string a = Source("a.txt", MixedBytes(100, 12));
    std::string b = Source("b.txt", MixedBytes(200, 13));
    std::string path = m_dir / "a.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    ASSERT_TRUE(zip.AddFile(a.c_str(), "Shared.Name"));
    // The name handed in points into the catalogue entry that the replacement removes.
    ASSERT_TRUE(zip.AddFile(b.c_str(), zip.GetFileName(0)));
    ASSERT_EQ(zip.GetNumFiles(), 1u);
    EXPECT_STREQ(zip.GetFileName(0), "Shared.Name");
    EXPECT_EQ(zip.GetFileSize(0), 200u);
}

TEST_F(WriteTest, ReadOnlyModeRefusesEveryChange) {
    std::string src = Source("a.txt", MixedBytes(100, 7));
    std::string path = ArchiveOfOne(src);
    Bytes before = ReadBytes(path);
    OrvZipFile zip(path.c_str(), OZF_MODE_READ);
    EXPECT_FALSE(zip.AddFile(src.c_str(), "b.txt"));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_READ_ONLY);
    // The suffix makes this an exact match for the overload that takes an index. A plain 0 could
    // just as well convert to a null name pointer, and the call would be ambiguous.
    EXPECT_FALSE(zip.RemoveFile(0ul));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_READ_ONLY);
    const char* names[] = {"a.txt"};
    EXPECT_FALSE(zip.RemoveFiles(1, names));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_READ_ONLY);
    EXPECT_FALSE(zip.Save());
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_READ_ONLY);
    // The refused calls must not have touched the catalogue in memory either; the byte comparison
    // below covers the file.
    EXPECT_EQ(zip.GetNumFiles(), 1u);
    zip.Close();
    EXPECT_EQ(ReadBytes(path), before);
}

// With the work copy in use, a failed change to an existing archive puts the old file back and
// leaves the object open, but for reading only. A caller who wants to go on changing it has to
// open it again.
TEST_F(WriteTest, FailedAddRollsBackToTheUnchangedArchive) {
    std::string src = Source("a.txt", MixedBytes(1000, 8));
    std::string path = m_dir / "a.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    ASSERT_TRUE(zip.AddFile(src.c_str(), nullptr));
    zip.Close();
    Bytes before = ReadBytes(path);
    // Closing and opening again makes the one member part of an archive that already existed, so
    // the failure has a state to return to. A failure while a new archive is first written ends
    // differently; see FailedWholeWriteDeletesTheNewArchive.
    ASSERT_TRUE(zip.Open(path.c_str(), OZF_MODE_READWRITE));

    EXPECT_FALSE(zip.AddFile((m_dir / "missing.txt").c_str(), nullptr));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_COMPRESS);
    EXPECT_TRUE(zip.IsOpen());
    EXPECT_EQ(zip.GetNumFiles(), 1u);                // the catalogue was read again
    EXPECT_FALSE(zip.AddFile(src.c_str(), "b.txt")); // now read-only
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_READ_ONLY);
    zip.Close();
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(WriteTest, WithoutTheWorkCopyChangesGoStraightIntoTheArchive) {
    std::string src = Source("a.txt", MixedBytes(1000, 9));
    std::string path = m_dir / "a.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    // This is set before the first change so that both adds and the failure run without a work
    // copy.
    zip.SetUseBackupFile(false);
    ASSERT_TRUE(zip.AddFile(src.c_str(), nullptr));
    ASSERT_TRUE(zip.AddFile(src.c_str(), "b.txt"));
    // A failure has nothing to roll back to: the object stays writable and keeps the entry.
    EXPECT_FALSE(zip.AddFile((m_dir / "missing.txt").c_str(), "c.txt"));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_COMPRESS);
    // Two members are in the file and the third entry exists in the catalogue alone, left by the
    // failed add. Removing it by name must work although the file has no record for it, and the
    // reopened archive then shows 2.
    EXPECT_EQ(zip.GetNumFiles(), 3u);
    EXPECT_TRUE(zip.RemoveFile("c.txt"));
    zip.Close();
    OrvZipFile back(path.c_str(), OZF_MODE_READ);
    EXPECT_EQ(back.GetLastError(), OZF_ERROR_NONE);
    EXPECT_EQ(back.GetNumFiles(), 2u);
}

// A source that cannot be read, or that another program holds open for writing (it could be
// compressed but its size and time stamp not taken), fails before anything is written, so that
// even without the work copy the archive stays as it was.
TEST_F(WriteTest, UnusableSourceWritesNothingIntoTheArchive) {
    std::string src = Source("a.txt", MixedBytes(1000, 12));
    std::string busy = Source("busy.txt", MixedBytes(2000, 13));
    std::string locked = Source("locked.txt", MixedBytes(2000, 14));
    std::string folder = m_dir / "folder";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // This handle lets others read and write, so another open succeeds provided it shares writing
    // as well. An open that does not share writing is refused while the handle lives.
    FileHandle writer(CreateFileA(busy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Sharing nothing keeps out every other open, so this source cannot even be read. Both handles
    // stay open to the end of the test and so cover all the cases.
    FileHandle holder(CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    // Without these handles the two sources would be ordinary readable files, and their cases
    // would test nothing.
    ASSERT_NE(writer.Get(), INVALID_HANDLE_VALUE);
    ASSERT_NE(holder.Get(), INVALID_HANDLE_VALUE);
    // The expected error tells how far the add got: a source that cannot be read fails in
    // compressing, while the one that is open for writing can be read and fails when it is opened
    // for its size and time.
    const struct {
        const char* label;
        std::string path;
        OZF_ERROR error;
    } cases[] = {
        {"held open for writing by another", busy, OZF_ERROR_OPEN_FILE},
        {"held open without sharing", locked, OZF_ERROR_COMPRESS},
        {"a folder", folder, OZF_ERROR_COMPRESS},
        {"missing", m_dir / "missing.txt", OZF_ERROR_COMPRESS},
    };
    std::string path = ArchiveOfOne(src);
    const Bytes before = ReadBytes(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs a new object, because without the work copy a failed add leaves its
        // entry in the catalogue.
        OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
        // With the work copy on, a rollback could hide bytes written by mistake. With it off, the
        // comparison shows directly that nothing was written, and that closing with the failed
        // entry still listed adds nothing.
        zip.SetUseBackupFile(false);
        EXPECT_FALSE(zip.AddFile(c.path.c_str(), "new.txt"));
        EXPECT_EQ(zip.GetLastError(), c.error);
        zip.Close();
        EXPECT_EQ(ReadBytes(path), before);
    }
}

// Save compresses the source files again, and a reopened archive does not know where its members
// came from. The call fails even though a.txt still lies next to the archive, since a stored name
// is not taken for a source path.
TEST_F(WriteTest, SaveRefusesMembersThatExistOnlyInTheArchive) {
    std::string src = Source("a.txt", MixedBytes(1000, 10));
    std::string path = ArchiveOfOne(src);
    Bytes before = ReadBytes(path);
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    EXPECT_FALSE(zip.Save());
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_COMPRESS);
    EXPECT_TRUE(zip.IsOpen());
    zip.Close();
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(WriteTest, SaveCutsTheFileAfterTheNewTrailer) {
    std::string src = Source("a.txt", MixedBytes(50000, 11));
    std::string path = m_dir / "a.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    ASSERT_TRUE(zip.AddFile(src.c_str(), nullptr));
    // The source goes from 50000 bytes to 10 under the same time stamp. Save reads it again, so
    // the member must end up with 10 bytes.
    Source("a.txt", Bytes(10, 'x')); // the source shrank since it was added
    ASSERT_TRUE(zip.Save());
    zip.Close();
    Bytes file = ReadBytes(path);
    // The last number of the trailer is the archive's length from its header on. It equals the
    // file size here because the archive starts at the beginning of the file.
    EXPECT_EQ(U32At(file, file.size() - 4), file.size());
    OrvZipFile back(path.c_str(), OZF_MODE_READ);
    EXPECT_EQ(back.GetLastError(), OZF_ERROR_NONE);
    EXPECT_EQ(back.GetFileSize(0), 10u);
}

TEST_F(WriteTest, SaveWritesAnewWhatChangedSinceItWasAdded) {
    std::string one = Source("one.txt", MixedBytes(40000, 14));
    std::string two = Source("two.txt", MixedBytes(40000, 15));
    std::string path = m_dir / "a.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    ASSERT_TRUE(zip.AddFile(one.c_str(), nullptr));
    ASSERT_TRUE(zip.AddFile(two.c_str(), nullptr));
    // Same size and same time stamp, other bytes: only the content tells.
    Bytes changed = MixedBytes(40000, 16);
    // Source sets its fixed time stamp again, which keeps the time equal to that of the first
    // version.
    Source("one.txt", changed);
    // Same bytes, newer time stamp: the record must carry the new time.
    ASSERT_TRUE(SetLastWriteTime(two, MakeFileTime(0x01D6000000000000ull)));
    ASSERT_TRUE(zip.Save());
    zip.Close();

    OrvZipFile back(path.c_str(), OZF_MODE_READ);
    ASSERT_EQ(back.GetLastError(), OZF_ERROR_NONE);
    // Index 1 is two.txt, and 0x01D60000 is the high half of the time set above.
    EXPECT_EQ(back.GetFileTimeStamp(1).dwHighDateTime, 0x01D60000u);
    std::string out = m_dir / "out";
    // A count of 0 with no name list extracts all the members. The folder is not made beforehand;
    // extraction creates it.
    ASSERT_TRUE(back.ExtractFilesToDir(out.c_str(), 0, nullptr));
    EXPECT_EQ(ReadBytes(out + "\\one.txt"), changed);
    EXPECT_EQ(ReadBytes(out + "\\two.txt"), MixedBytes(40000, 15));
}

// The first add to a new archive writes the whole file, so there is no earlier state to go back
// to. The half-made file is deleted and the object closed, unlike the rollback of an existing
// archive, which leaves it open.
TEST_F(WriteTest, FailedWholeWriteDeletesTheNewArchive) {
    std::string path = m_dir / "a.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    EXPECT_FALSE(zip.AddFile((m_dir / "missing.txt").c_str(), nullptr));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_COMPRESS);
    EXPECT_FALSE(zip.IsOpen());
    EXPECT_FALSE(FileExists(path));
}

// One removal to try, shared by the two tests that run through such a list. The label goes into
// the trace, so a failure names its case.
struct RemoveCase {
    const char* label;
    std::vector<int> removed; // indices of the three members
};

TEST_F(WriteTest, RemovalMovesLaterMembersDownByTheExactExtent) {
    const RemoveCase cases[] = {
        {"first", {0}},     {"middle", {1}}, {"last", {2}}, {"first and last", {0, 2}},
        {"all", {0, 1, 2}}, {"none", {}},
    };
    const char* names[] = {"one.txt", "two.txt", "three.txt"};
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = m_dir / "r.ozf";
        // Each case has to start from a new archive; otherwise the object below would open what
        // the case before left. In the first round there is nothing to delete and the result does
        // not matter.
        DeleteFileA(path.c_str());
        std::vector<std::string> sources;
        // Sizes of 3000, 23000 and 43000 bytes with different seeds give members that cannot be
        // mistaken for each other.
        for (int i = 0; i < 3; ++i)
            sources.push_back(Source(names[i], MixedBytes(3000 + 20000 * i, 20 + i)));
        OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
        for (const std::string& s : sources)
            ASSERT_TRUE(zip.AddFile(s.c_str(), nullptr));
        // The extent is what a member takes up in the file: record and gzip data together. For
        // one.txt that is 25 + 7 + 1 = 33 bytes plus the compressed size.
        uint32_t extent[3];
        for (unsigned long i = 0; i < 3; ++i)
            extent[i] = zip.GetFileCompressedSize(i) + 25 +
                        static_cast<uint32_t>(std::string(names[i]).size()) + 1;
        // The bytes to compare with are read while the archive is closed, and the removal then
        // works from offsets read from the file, not from those kept while adding.
        zip.Close();
        Bytes before = ReadBytes(path);
        ASSERT_TRUE(zip.Open(path.c_str(), OZF_MODE_READWRITE));

        std::vector<const char*> list;
        size_t shrink = 0;
        for (int i : c.removed) {
            list.push_back(names[i]);
            shrink += extent[i];
        }
        // A single member goes through the overload taking an index, the other cases through the
        // list of names. The case "none" passes a count of 0, for which the list pointer may be
        // null, and must still succeed.
        if (c.removed.size() == 1) {
            ASSERT_TRUE(zip.RemoveFile(static_cast<unsigned long>(c.removed[0])));
        } else {
            ASSERT_TRUE(zip.RemoveFiles(static_cast<unsigned long>(list.size()), list.data()));
        }
        EXPECT_EQ(zip.GetNumFiles(), 3 - c.removed.size());
        zip.Close();

        Bytes after = ReadBytes(path);
        EXPECT_EQ(after.size(), before.size() - shrink);
        // The kept members' records and data are the same bytes, in order.
        size_t inBefore = 9, inAfter = 9;
        for (int i = 0; i < 3; ++i) {
            bool gone = std::find(c.removed.begin(), c.removed.end(), i) != c.removed.end();
            if (!gone) {
                EXPECT_TRUE(std::equal(before.begin() + static_cast<long>(inBefore),
                                       before.begin() + static_cast<long>(inBefore + extent[i]),
                                       after.begin() + static_cast<long>(inAfter)));
                inAfter += extent[i];
            }
            inBefore += extent[i];
        }
        EXPECT_EQ(U32At(after, after.size() - 4), after.size());
        EXPECT_EQ(U32At(after, after.size() - 16), 3 - c.removed.size());

        OrvZipFile back(path.c_str(), OZF_MODE_READ);
        EXPECT_EQ(back.GetLastError(), OZF_ERROR_NONE);
        ASSERT_EQ(back.GetNumFiles(), 3 - c.removed.size());
        for (unsigned long i = 0; i < back.GetNumFiles(); ++i) {
            std::string out = m_dir / ("out" + std::to_string(i));
            ASSERT_TRUE(back.ExtractFile(back.GetFileName(i), out.c_str()));
            // Looking up the name taken from index i must lead back to the same member. The
            // sources lie in the test folder under the members' names, so that name also finds the
            // file to compare with.
            unsigned long original = back.GetFileIndex(back.GetFileName(i));
            EXPECT_EQ(ReadBytes(out), ReadBytes(m_dir / back.GetFileName(original)));
        }
    }
}

// An archive of three members with a record of an unknown type (7) before, between and after
// them: the reader steps over such records, and removal keeps them where they lie between the
// kept members.
struct UnknownRecordsArchive {
    const char* names[3] = {"a.txt", "b.txt", "c.txt"};
    std::string texts[3];
    // The finished archive, which tests write to disk as it is; no library object took part in
    // making it.
    Bytes bytes;
    // Counted by Unknown as it adds records. It comes to 4: one before the members and one after
    // each of the three.
    size_t unknownRecords = 0;

    UnknownRecordsArchive() {
        OzfBytes b;
        b.Header();
        Unknown(b, 40);
        uint32_t total = 0;
        for (int i = 0; i < 3; ++i) {
            Bytes data = MixedBytes(2000 + 3000 * i, 40 + i);
            // The unpacked content is kept so that extracted files can be compared without making
            // it again.
            texts[i].assign(data.begin(), data.end());
            Bytes gz = GzipFileBytes(data);
            b.Member(names[i], std::string(gz.begin(), gz.end()),
                     static_cast<uint32_t>(data.size()));
            total += static_cast<uint32_t>(data.size());
            Unknown(b, 100 + i);
        }
        // The trailer counts the three members and not the other records. The total is 2000 + 5000
        // + 8000 = 15000 unpacked bytes.
        bytes = b.Trailer(3, total).Bytes();
    }
    // The length includes the 5 bytes of length and type, so a record of 40 has 35 bytes of
    // content. A length below 5 would wrap around in the subtraction. The filler is the length
    // itself, which makes the four records differ.
    void Unknown(OzfBytes& b, uint32_t length) {
        b.U32(length).U8(7).Raw(Bytes(length - 5, static_cast<unsigned char>(length)));
        ++unknownRecords;
    }
};

// The records of type 7 in an archive's bytes, found by walking its record heads.
size_t UnknownRecordsIn(const Bytes& file) {
    size_t count = 0;
    for (size_t at = 0; at + 5 <= file.size();) {
        uint32_t length = U32At(file, at);
        // A record cannot be shorter than its own head of 5 bytes. Stopping here also keeps a
        // length of 0 from holding the loop in place for good.
        if (length < 5)
            return count;
        if (file[at + 4] == 7)
            ++count;
        // The length of a member record, type 2, leaves out the gzip data behind it, whose size
        // stands right after the type. Without adding it the walk would go on inside compressed
        // bytes and take them for record heads.
        at += length + (file[at + 4] == 2 ? U32At(file, at + 5) : 0);
    }
    return count;
}

TEST_F(WriteTest, RemovalKeepsRecordsOfOtherTypesAndTheMembersAroundThem) {
    const RemoveCase cases[] = {
        {"first", {0}},        {"middle", {1}},    {"last", {2}}, {"first and last", {0, 2}},
        {"first two", {0, 1}}, {"all", {0, 1, 2}},
    };
    // Never changed by the cases: each one writes these bytes over the file again and so starts
    // from the full archive.
    const UnknownRecordsArchive made;
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = m_dir / "u.ozf";
        ASSERT_TRUE(WriteBytes(path, made.bytes));
        {
            OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
            ASSERT_EQ(zip.GetLastError(), OZF_ERROR_NONE);
            std::vector<const char*> list;
            for (int i : c.removed)
                list.push_back(made.names[i]);
            ASSERT_TRUE(zip.RemoveFiles(static_cast<unsigned long>(list.size()), list.data()));
        }
        Bytes after = ReadBytes(path);
        // The count must stay at 4 in each case, even with all the members gone.
        EXPECT_EQ(UnknownRecordsIn(after), made.unknownRecords);
        OrvZipFile back(path.c_str(), OZF_MODE_READ);
        ASSERT_EQ(back.GetLastError(), OZF_ERROR_NONE);
        ASSERT_EQ(back.GetNumFiles(), 3 - c.removed.size());
        std::string out = m_dir / "out";
        ASSERT_TRUE(back.ExtractFilesToDir(out.c_str(), 0, nullptr));
        for (int i = 0; i < 3; ++i) {
            bool gone = std::find(c.removed.begin(), c.removed.end(), i) != c.removed.end();
            std::string extracted = out + "\\" + made.names[i];
            EXPECT_EQ(FileExists(extracted), !gone) << made.names[i];
            if (!gone) {
                Bytes got = ReadBytes(extracted);
                EXPECT_EQ(std::string(got.begin(), got.end()), made.texts[i]);
            }
        }
        back.Close();
        // The next case checks that removed members are not extracted, and files left over from
        // this one would make them seem to be there.
        RemoveTree(out);
    }
}

// One member after the other goes while the archive stays open; after each removal the members
// left come out whole through the same object, so every offset it keeps is still right.
TEST_F(WriteTest, OffsetsStayRightOverRemovalsWhileTheArchiveIsOpen) {
    const UnknownRecordsArchive made;
    // The offsets in memory have to be right in both modes, whether or not the change goes through
    // a work copy.
    for (bool workCopy : {true, false}) {
        SCOPED_TRACE(workCopy ? "work copy on" : "work copy off");
        std::string path = m_dir / "u.ozf";
        ASSERT_TRUE(WriteBytes(path, made.bytes));
        OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
        zip.SetUseBackupFile(workCopy);
        // Removing the middle member first moves c.txt down, and removing a.txt then moves it a
        // second time. Names are used because the indices shift with each removal.
        for (int removed : {1, 0, 2}) {
            ASSERT_TRUE(zip.RemoveFile(made.names[removed]));
            for (unsigned long i = 0; i < zip.GetNumFiles(); ++i) {
                std::string out = m_dir / "one.txt";
                ASSERT_TRUE(zip.ExtractFile(zip.GetFileName(i), out.c_str()));
                Bytes got = ReadBytes(out);
                // The names begin with a, b and c, so the first letter gives the index into the
                // texts: 'c' - 'a' is 2.
                int original = zip.GetFileName(i)[0] - 'a';
                EXPECT_EQ(std::string(got.begin(), got.end()), made.texts[original]);
            }
        }
        EXPECT_EQ(zip.GetNumFiles(), 0u);
        zip.Close();
        OrvZipFile back(path.c_str(), OZF_MODE_READ);
        EXPECT_EQ(back.GetLastError(), OZF_ERROR_NONE);
        EXPECT_EQ(UnknownRecordsIn(ReadBytes(path)), made.unknownRecords);
    }
}

// The three ways to remove report a missing member differently. A single unknown name returns
// false without setting an error, an index past the end is an error, and a list of unknown names
// succeeds and changes nothing.
TEST_F(WriteTest, RemovingByNameThatIsNotThere) {
    std::string src = Source("a.txt", MixedBytes(100, 30));
    std::string path = m_dir / "a.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    ASSERT_TRUE(zip.AddFile(src.c_str(), nullptr));
    EXPECT_FALSE(zip.RemoveFile("b.txt"));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_NONE);
    // With one member the valid index is 0, so 1 is the first one out of range.
    EXPECT_FALSE(zip.RemoveFile(1ul));
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_BAD_INDEX);
    const char* none[] = {"x", "y"};
    EXPECT_TRUE(zip.RemoveFiles(2, none));
    EXPECT_EQ(zip.GetNumFiles(), 1u);
    zip.Close();
    OrvZipFile back(path.c_str(), OZF_MODE_READ);
    EXPECT_EQ(back.GetLastError(), OZF_ERROR_NONE);
    EXPECT_EQ(back.GetNumFiles(), 1u);
}

TEST_F(WriteTest, AddFilesAddsEachUnderItsDefaultName) {
    std::string sub = m_dir / "sub";
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    std::string a = Source("a.txt", MixedBytes(10, 31));
    std::string b = Source("sub\\b.txt", MixedBytes(20, 32));
    std::string path = m_dir / "a.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    const char* paths[] = {a.c_str(), b.c_str()};
    // An empty list counts as success, and its null pointer must not be read.
    EXPECT_TRUE(zip.AddFiles(0, nullptr));
    ASSERT_TRUE(zip.AddFiles(2, paths));
    ASSERT_EQ(zip.GetNumFiles(), 2u);
    EXPECT_STREQ(zip.GetFileName(0), "a.txt");
    // The source in the subfolder keeps the folder in its default name, while the one next to the
    // archive is stored under its bare name.
    EXPECT_STREQ(zip.GetFileName(1), "sub\\b.txt");
}

TEST_F(WriteTest, AppendedArchiveInsideALargerFile) {
    std::string src = Source("a.txt", MixedBytes(1000, 33));
    std::string path = m_dir / "setup.exe";
    ASSERT_TRUE(WriteBytes(path, Bytes(512, 'M')));
    OrvZipFile zip;
    // The offset is set before Open, which has to know that the archive begins behind the 512
    // bytes already in the file.
    zip.SetHeaderOffset(512);
    ASSERT_TRUE(zip.Open(path.c_str(), OZF_MODE_READWRITE));
    ASSERT_TRUE(zip.AddFile(src.c_str(), nullptr));
    // The second add appends to the archive that the first one wrote, so the offset must hold for
    // both ways of writing.
    ASSERT_TRUE(zip.AddFile(src.c_str(), "b.txt"));
    zip.Close();
    Bytes file = ReadBytes(path);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 512), Bytes(512, 'M'));
    uint32_t length = U32At(file, file.size() - 4);
    // The length stored at the end does not count the 512 bytes in front. Together with the file
    // size it must lead back to where the archive's header lies.
    EXPECT_EQ(ozf::HeaderOffsetFromEnd(file.size(), length), 512u);
}

} // namespace
