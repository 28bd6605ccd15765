// The archive object: opening, reading the catalogue, accessors and settings.
#include "OrvZipFile.h"
#include "OzfBytes.h"
#include "TestFiles.h"
#include "Win32Owners.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Numbered(uint32_t i) {
    std::string name = "m";
    name += std::to_string(i);
    return name;
}

std::string CurrentFolder() {
    char buf[MAX_PATH];
    GetCurrentDirectoryA(sizeof buf, buf);
    return buf;
}

// Restores the current folder when it goes.
class CurrentFolderGuard {
public:
    CurrentFolderGuard() : m_saved(CurrentFolder()) {}
    ~CurrentFolderGuard() { SetCurrentDirectoryA(m_saved.c_str()); }

private:
    std::string m_saved;
};

// A missing file is an error in read mode and nothing is left on disk. Read-write mode creates it
// without a single byte, not even a header, and treats that as an archive of no members.
TEST(Open, MissingFileDependsOnMode) {
    TestDir dir;
    std::string path = dir / "new.ozf";
    OrvZipFile reader(path.c_str(), OZF_MODE_READ);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.GetLastError(), OZF_ERROR_OPEN_FILE);
    EXPECT_EQ(reader.GetNumFiles(), 0u);
    EXPECT_FALSE(FileExists(path));

    OrvZipFile writer(path.c_str(), OZF_MODE_READWRITE);
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.GetLastError(), OZF_ERROR_NONE);
    EXPECT_EQ(writer.GetNumFiles(), 0u);
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(ReadBytes(path).empty());
}

// A null path stands for the path of the earlier open. A fresh object has none and reports
// OZF_ERROR_NO_FILE_NAME; after Close the path is still kept, so the second Open finds the file.
// The count is still 1 afterwards: reading the catalogue again replaces the old entries and does
// not add to them.
TEST(Open, NullPathReopensTheCurrentPath) {
    OrvZipFile fresh;
    EXPECT_FALSE(fresh.Open(nullptr, OZF_MODE_READ));
    EXPECT_EQ(fresh.GetLastError(), OZF_ERROR_NO_FILE_NAME);

    TestDir dir;
    std::string path = dir / "a.ozf";
    ASSERT_TRUE(WriteBytes(path, OzfBytes().Header().Member("x", "1", 1).Trailer(1, 1).Bytes()));
    OrvZipFile zip(path.c_str(), OZF_MODE_READ);
    ASSERT_TRUE(zip.IsOpen());
    zip.Close();
    EXPECT_FALSE(zip.IsOpen());
    EXPECT_EQ(zip.GetNumFiles(), 1u); // the catalogue outlives Close
    EXPECT_STREQ(zip.GetFileName(0), "x");
    EXPECT_TRUE(zip.Open(nullptr, OZF_MODE_READ));
    EXPECT_EQ(zip.GetNumFiles(), 1u);
    EXPECT_STREQ(zip.GetFileName(), path.c_str());
}

TEST(Open, PathsWithoutDriveOrFolder) {
    TestDir dir;
    // Declared after dir so that it is destroyed first: the process leaves the test folder before
    // dir goes, since Windows does not remove a folder that is some process's current one.
    CurrentFolderGuard guard;
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    {
        // The block ends this object before the file is opened again. A reader and a writer cannot
        // hold the file together, so the read-mode open below would fail while this one lived.
        OrvZipFile bare("a.ozf", OZF_MODE_READWRITE);
        EXPECT_TRUE(bare.IsOpen());
        EXPECT_EQ(std::string(bare.GetFileName()), dir / "a.ozf");
    }
    std::string rooted = (dir / "a.ozf").substr(2); // "\folder\a.ozf" on the current drive
    OrvZipFile zip(rooted.c_str(), OZF_MODE_READ);
    EXPECT_TRUE(zip.IsOpen());
    std::string expected = dir / "a.ozf";
    // The drive letter added to a path without one is in upper case, whatever case the test
    // folder's own path has.
    expected[0] = static_cast<char>(toupper(static_cast<unsigned char>(expected[0])));
    EXPECT_EQ(std::string(zip.GetFileName()), expected);
}

TEST(Open, APathThatDoesNotFitIsRefusedNotCut) {
    TestDir dir;
    CurrentFolderGuard guard;
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    // The lengths adapt to the test folder, so the completed path has 516 or 517 characters. With
    // a folder of 60: 60 + 1 + 220 + 1 + 234 = 516. The file's name alone would fit, which leaves
    // the folder as the part that is too long.
    std::string relative = std::string(250 - dir.Path().size() / 2, 's') + "\\" +
                           std::string(260 - dir.Path().size() / 2, 'a') + ".ozf";
    OrvZipFile zip(relative.c_str(), OZF_MODE_READWRITE);
    EXPECT_FALSE(zip.IsOpen());
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_OPEN_FILE);
    // Shows that the folder can still be seen, so an empty listing below means that no file or
    // folder was created under a shortened name, not that the listing failed.
    ASSERT_NE(GetFileAttributesA(dir.Path().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::string>{});
}

TEST(Open, ArchiveFolderIsLoweredButThePathKeepsItsCase) {
    TestDir dir;
    std::string mixed = dir / "Data";
    ASSERT_TRUE(CreateDirectoryA(mixed.c_str(), nullptr));
    std::string path = mixed + "\\My.ozf";
    OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
    EXPECT_EQ(std::string(zip.GetFileName()), path);
    // A file in the same folder written in another case gets its bare name by default.
    std::string upper = mixed + "\\Logo.bmp";
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    char name[260], full[260];
    zip.GetDefFileName(upper.c_str(), name, full);
    // A bare name, without "..\" or a drive, shows that the two spellings count as the same
    // folder; the letters are as the caller wrote them.
    EXPECT_STREQ(name, "LOGO.BMP");
    EXPECT_EQ(std::string(full), upper);
}

TEST(Catalogue, AccessorsAnswerFromTheRecords) {
    TestDir dir;
    std::string path = dir / "a.ozf";
    OzfBytes b;
    // The stored bytes are not a gzip stream and could not decode to 70 bytes, yet the open
    // reports no error: the catalogue is read from the records without decoding the data. The
    // compressed size is the count of stored bytes, here 5.
    b.Header().Member("Sub\\One.bmp", "12345", 70, 0x89ABCDEF, 0x01D2, 0x21);
    b.Member("two.txt", "xy", 3, 7, 8, 0x80).Trailer(2, 73);
    ASSERT_TRUE(WriteBytes(path, b.Bytes()));

    OrvZipFile zip(path.c_str(), OZF_MODE_READ);
    ASSERT_TRUE(zip.IsOpen());
    ASSERT_EQ(zip.GetLastError(), OZF_ERROR_NONE);
    ASSERT_EQ(zip.GetNumFiles(), 2u);
    EXPECT_STREQ(zip.GetFileName(0), "Sub\\One.bmp");
    EXPECT_EQ(zip.GetFileSize(0), 70u);
    EXPECT_EQ(zip.GetFileCompressedSize(0), 5u);
    FILETIME t = zip.GetFileTimeStamp(0);
    EXPECT_EQ(t.dwLowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(t.dwHighDateTime, 0x01D2u);
    EXPECT_EQ(zip.GetFileAttributesA(0), 0x21u);
    EXPECT_EQ(zip.GetFileAttributesA(1), 0x80u);
    EXPECT_EQ(zip.GetFileIndex("SUB\\one.BMP"), 0u);
    EXPECT_EQ(zip.GetFileIndex("Two.Txt"), 1u);
    EXPECT_EQ(zip.GetFileIndex("three"), 0xFFFFFFFFu);
}

// The last error belongs to the latest call. GetNumFiles succeeds between two bad lookups and sets
// it back to OZF_ERROR_NONE, so a caller must ask for the error before making another call. A bad
// index gives 0, a null name or a zero time, values that a real member may also have in its size
// or attributes.
TEST(Catalogue, BadIndexAnswersAndTheNextCallResets) {
    TestDir dir;
    std::string path = dir / "a.ozf";
    ASSERT_TRUE(WriteBytes(path, OzfBytes().Header().Member("x", "1", 1).Trailer(1, 1).Bytes()));
    OrvZipFile zip(path.c_str(), OZF_MODE_READ);
    ASSERT_EQ(zip.GetNumFiles(), 1u);

    EXPECT_EQ(zip.GetFileSize(1), 0u);
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_BAD_INDEX);
    EXPECT_EQ(zip.GetNumFiles(), 1u);
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_NONE);
    EXPECT_EQ(zip.GetFileName(1), nullptr);
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_BAD_INDEX);
    EXPECT_EQ(zip.GetFileCompressedSize(5), 0u);
    FILETIME t = zip.GetFileTimeStamp(1);
    // The OR is zero only when both halves are.
    EXPECT_EQ(t.dwLowDateTime | t.dwHighDateTime, 0u);
    EXPECT_EQ(zip.GetFileAttributesA(0xFFFFFFFFu), 0u);
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_BAD_INDEX);

    OrvZipFile none;
    EXPECT_EQ(none.GetFileName(0), nullptr);
    EXPECT_EQ(none.GetLastError(), OZF_ERROR_BAD_INDEX);
    EXPECT_EQ(none.GetFileIndex("x"), 0xFFFFFFFFu);
}

TEST(Catalogue, NamesDifferingInCaseFindTheFirst) {
    TestDir dir;
    std::string path = dir / "a.ozf";
    ASSERT_TRUE(WriteBytes(path, OzfBytes()
                                     .Header()
                                     .Member("Read.Me", "1", 1)
                                     .Member("READ.ME", "2", 1)
                                     .Trailer(2, 2)
                                     .Bytes()));
    OrvZipFile zip(path.c_str(), OZF_MODE_READ);
    EXPECT_EQ(zip.GetFileIndex("read.me"), 0u);
    // This spelling matches the second member exactly, but the first still wins: the order in the
    // catalogue decides, not the closer match.
    EXPECT_EQ(zip.GetFileIndex("READ.ME"), 0u);
}

// Each member's values come from its index, so an entry lost, moved or mixed up while the
// catalogue grows shows at once. Member 7 is "m7" with 2 stored bytes, size 21 and time halves 7
// and 8; each fifth member, from 0 on, has no stored bytes.
TEST(Catalogue, GrowsInStepsAndKeepsEveryEntry) {
    TestDir dir;
    std::string path = dir / "many.ozf";
    OzfBytes b;
    b.Header();
    const uint32_t count = 250;
    for (uint32_t i = 0; i < count; ++i)
        b.Member(Numbered(i), std::string(i % 5, 'd'), i * 3, i, i + 1, 0x20);
    // The other tests pass the sum of the members' sizes as the second number. Here it is 0
    // although they add up to 93375, and the open still reports no error.
    b.Trailer(count, 0);
    ASSERT_TRUE(WriteBytes(path, b.Bytes()));

    OrvZipFile zip(path.c_str(), OZF_MODE_READ);
    ASSERT_EQ(zip.GetLastError(), OZF_ERROR_NONE);
    ASSERT_EQ(zip.GetNumFiles(), count);
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(zip.GetFileName(i)), Numbered(i));
        EXPECT_EQ(zip.GetFileSize(i), i * 3);
        EXPECT_EQ(zip.GetFileCompressedSize(i), i % 5);
        EXPECT_EQ(zip.GetFileTimeStamp(i).dwLowDateTime, i);
    }
}

TEST(Catalogue, FormatErrorKeepsTheFileOpenAndTheMembersBefore) {
    TestDir dir;
    std::string path = dir / "bad.ozf";
    OzfBytes b;
    // Two whole members are followed by a few bytes and no trailer, so reading fails only after
    // both entries are in the catalogue.
    b.Header().Member("first", "1", 1).Member("second", "2", 1).U32(5).U8(0);
    ASSERT_TRUE(WriteBytes(path, b.Bytes()));
    OrvZipFile zip(path.c_str(), OZF_MODE_READ);
    // IsOpen tells only that the file is held open; whether the catalogue was read to its end
    // shows in GetLastError.
    EXPECT_TRUE(zip.IsOpen());
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_BAD_FORMAT);
    ASSERT_EQ(zip.GetNumFiles(), 2u);
    EXPECT_STREQ(zip.GetFileName(1), "second");
}

TEST(Catalogue, HeaderOffsetAppliesAtTheNextOpenUntilClear) {
    TestDir dir;
    std::string path = dir / "setup.exe";
    std::vector<uint8_t> bytes(300, 'M');
    OzfBytes archive;
    archive.Header().Member("inner.txt", "abc", 3).Trailer(1, 3);
    // begin and end must come from the same vector, so this line depends on Bytes() returning a
    // reference and not a copy.
    bytes.insert(bytes.end(), archive.Bytes().begin(), archive.Bytes().end());
    ASSERT_TRUE(WriteBytes(path, bytes));

    OrvZipFile zip(path.c_str(), OZF_MODE_READ);
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_BAD_FORMAT); // read from offset 0: not an archive
    // Setting the offset does not read anything by itself; the archive behind the 300 filler bytes
    // is found by the Open that follows.
    zip.SetHeaderOffset(300);
    EXPECT_TRUE(zip.Open(nullptr, OZF_MODE_READ));
    ASSERT_EQ(zip.GetNumFiles(), 1u);
    EXPECT_STREQ(zip.GetFileName(0), "inner.txt");
    zip.Close();
    EXPECT_TRUE(zip.Open(path.c_str(), OZF_MODE_READ)); // the offset outlives Close and Open
    zip.Clear();
    EXPECT_EQ(zip.GetNumFiles(), 0u);
    EXPECT_STREQ(zip.GetFileName(), "");
    // Open returns false for a bad format too, not just for a file that cannot be opened.
    EXPECT_FALSE(zip.Open(path.c_str(), OZF_MODE_READ)); // back at offset 0
    EXPECT_EQ(zip.GetLastError(), OZF_ERROR_BAD_FORMAT);
}

// Both readers must stay alive up to the last open: it is their hold on the file that makes the
// read-write open fail.
TEST(Catalogue, ReadModeSharesTheFileForReadingOnly) {
    TestDir dir;
    std::string path = dir / "a.ozf";
    ASSERT_TRUE(WriteBytes(path, OzfBytes().Header().Trailer(0, 0).Bytes()));
    OrvZipFile reader(path.c_str(), OZF_MODE_READ);
    ASSERT_TRUE(reader.IsOpen());
    OrvZipFile second(path.c_str(), OZF_MODE_READ);
    EXPECT_TRUE(second.IsOpen());
    OrvZipFile writer(path.c_str(), OZF_MODE_READWRITE);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.GetLastError(), OZF_ERROR_OPEN_FILE);
}

TEST(Settings, DefaultsAndThePromptCopy) {
    OrvZipFile zip;
    EXPECT_TRUE(zip.GetUseBackupFile());
    EXPECT_FALSE(zip.GetRestoreAttributes());
    EXPECT_TRUE(zip.GetRestoreTimeStamp());
    EXPECT_EQ(zip.GetExtractReadOnlyOverWrite(), OZF_READONLY_ALWAYS);
    EXPECT_EQ(zip.GetOverWritePrompt(), nullptr);

    char text[] = "Replace %s?";
    zip.SetOverWritePrompt(text);
    // Changing the caller's buffer after the call shows that the object keeps its own copy of the
    // prompt; with a stored pointer it would now read "Xeplace %s?".
    text[0] = 'X';
    ASSERT_NE(zip.GetOverWritePrompt(), nullptr);
    EXPECT_STREQ(zip.GetOverWritePrompt(), "Replace %s?");
    EXPECT_NE(zip.GetOverWritePrompt(), text);

    zip.SetUseBackupFile(false);
    zip.SetRestoreAttributes(true);
    zip.SetRestoreTimeStamp(false);
    zip.SetExtractReadOnlyOverWrite(OZF_READONLY_NEVER);
    zip.Clear(); // settings survive Clear
    EXPECT_FALSE(zip.GetUseBackupFile());
    EXPECT_TRUE(zip.GetRestoreAttributes());
    EXPECT_FALSE(zip.GetRestoreTimeStamp());
    EXPECT_EQ(zip.GetExtractReadOnlyOverWrite(), OZF_READONLY_NEVER);
}

// The numbers differ from field to field, so a copy that swaps two of them or leaves one out is
// caught.
TEST(Entry, CopyAndResetCoverEveryField) {
    OrvZipFileEntry a;
    ASSERT_TRUE(a.SetStoredName("name.txt", 8));
    ASSERT_TRUE(a.SetSourcePath("C:\\src\\name.txt"));
    a.uncompressedSize = 1;
    a.compressedSize = 2;
    // The value splits into the high half 0x01020304, checked below, and the low half 0x05060708.
    a.timeStamp = MakeFileTime(0x0102030405060708ull);
    a.attributes = 3;
    a.recordOffset = 4;
    a.dataOffset = 5;
    a.removalMark = true;

    OrvZipFileEntry b;
    ASSERT_TRUE(b.CopyFrom(a));
    // The source is reset before the copy is examined, so b passes only if its strings do not
    // depend on storage that a gives up or clears.
    a.Reset();
    EXPECT_STREQ(a.StoredName(), "");
    EXPECT_STREQ(a.SourcePath(), "");
    // The values set above add up to 15, so any one of them left in place makes the sum nonzero.
    EXPECT_EQ(a.uncompressedSize + a.compressedSize + a.attributes + a.recordOffset + a.dataOffset,
              0u);
    EXPECT_EQ(a.timeStamp.dwLowDateTime | a.timeStamp.dwHighDateTime, 0u);
    EXPECT_FALSE(a.removalMark);

    EXPECT_STREQ(b.StoredName(), "name.txt");
    EXPECT_STREQ(b.SourcePath(), "C:\\src\\name.txt");
    EXPECT_EQ(b.uncompressedSize, 1u);
    EXPECT_EQ(b.compressedSize, 2u);
    EXPECT_EQ(b.timeStamp.dwHighDateTime, 0x01020304u);
    EXPECT_EQ(b.attributes, 3u);
    EXPECT_EQ(b.recordOffset, 4u);
    EXPECT_EQ(b.dataOffset, 5u);
    EXPECT_TRUE(b.removalMark);
}

} // namespace
