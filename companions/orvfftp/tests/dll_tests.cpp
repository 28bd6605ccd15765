// The built Orvfftp.dll under Wine, loaded and called as the programs call it: its exports,
// records, transfer objects, status texts and file queries.
#include "LoadedLibrary.h"
#include "MetaDataRecord.h"
#include "RawBytes.h"
#include "TestFiles.h"
#include "TransferEntryPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The receiver's entry points and the downloader's.
std::set<std::string> AllEntryPointNames() {
    // The two lists of names are merged into one sorted set, so the tests below compare exports
    // without regard to the order in which the library lists them.
    std::set<std::string> names(transfer::kEntryPointNames,
                                transfer::kEntryPointNames + transfer::kEntryPointCount);
    names.insert(std::begin(transfer::kDownloaderEntryPointNames),
                 std::end(transfer::kDownloaderEntryPointNames));
    return names;
}

TEST(Exports, WholeLibraryExportsEveryEntryPointUnderItsPlainName) {
    LoadedLibrary library(BuiltLibraryPath("Orvfftp.dll"));
    ASSERT_TRUE(library.IsLoaded());
    std::vector<std::string> names = library.ExportNames();
    // The count is taken from the list and not from a set, since a set would hide a name that was
    // listed twice.
    EXPECT_EQ(names.size(),
              transfer::kEntryPointCount + std::size(transfer::kDownloaderEntryPointNames));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), AllEntryPointNames());
    for (const std::string& name : AllEntryPointNames()) {
        SCOPED_TRACE(name);
        // Being listed is not enough: each name must also resolve to an address, which is how a
        // calling program reaches it.
        EXPECT_NE(library.Find<FARPROC>(name.c_str()), nullptr);
    }
}

TEST(Exports, IncompleteLibraryLacksOnlyGetLatestVersion) {
    LoadedLibrary library(BuiltLibraryPath("incomplete\\Orvfftp.dll"));
    ASSERT_TRUE(library.IsLoaded());
    // The expected set is the full one less a single name, and the sets must be equal, so a second
    // missing export fails the test just as an unexpected one does.
    std::set<std::string> expected = AllEntryPointNames();
    expected.erase("FO_GetLatestVersion");
    std::vector<std::string> names = library.ExportNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    // Only the receiver's names are looked up one by one here; the downloader's are covered by the
    // comparison of sets above.
    for (const char* name : transfer::kEntryPointNames) {
        SCOPED_TRACE(name);
        bool present = library.Find<FARPROC>(name) != nullptr;
        // strcmp gives 0 for the one name left out, so the expected value is false for that name
        // and true for the others.
        EXPECT_EQ(present, std::strcmp(name, "FO_GetLatestVersion") != 0);
    }
}

// One load of the whole library for the tests of its behaviour.
class LibraryTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite. The tests then share one
    // loaded library and whatever state it keeps, which is why each test releases the records and
    // objects that it makes.
    static void SetUpTestSuite() {
        s_library = new LoadedLibrary(BuiltLibraryPath("Orvfftp.dll"));
        // The table of functions is built from the loaded library, so the library has to come
        // first.
        s_api = new OrvfftpApi(*s_library);
    }
    static void TearDownTestSuite() {
        // Deleted in the reverse order of creation, since the table was built from the library.
        delete s_api;
        delete s_library;
    }
    // The load is checked here and not in SetUpTestSuite because a failed ASSERT in SetUp keeps
    // the test body from running, so no test calls through an incomplete table.
    void SetUp() override {
        ASSERT_TRUE(s_library->IsLoaded());
        ASSERT_TRUE(s_api->Complete());
    }
    // Bound when the fixture of a test is constructed. That happens after SetUpTestSuite has run,
    // so s_api already points to the table.
    const OrvfftpApi& api = *s_api;

    static LoadedLibrary* s_library;
    static OrvfftpApi* s_api;
};

LoadedLibrary* LibraryTest::s_library = nullptr;
OrvfftpApi* LibraryTest::s_api = nullptr;

// Follows the count through one life: 1 on creation, 2 after the added reference, then 1 and 0 as
// both are released. The copy made in between has a count of its own and reaches 0 at its first
// release.
TEST_F(LibraryTest, RecordReferenceCountsAndCopies) {
    FFTP_META record = api.FFTP_NewMetaData();
    ASSERT_NE(record, 0u);
    // The length counts the terminator: 16 characters and the zero make 17.
    EXPECT_EQ(api.FFTP_SetMetaDataValue(record, "FileDataType", "Gorvath_skinfile", 17), FO_OK);
    EXPECT_EQ(api.FFTP_MetaDataAddRef(record), 2u);

    FFTP_META copy = api.FFTP_NewCopyMetaData(record);
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, record);
    // The key is spelled in other capitals than in the original, yet it must replace the copied
    // value and not add a second entry. The two reads that follow show that the original kept its
    // own text.
    EXPECT_EQ(api.FFTP_SetMetaDataValue(copy, "FILEDATATYPE", "Gorvath_facefile", 17), FO_OK);
    EXPECT_STREQ(api.FFTP_GetMetaDataValue(record, "filedatatype", 0), "Gorvath_skinfile");
    EXPECT_STREQ(api.FFTP_GetMetaDataValue(copy, "FileDataType", 0), "Gorvath_facefile");
    // A key that the record does not hold gives null, not an empty text.
    EXPECT_EQ(api.FFTP_GetMetaDataValue(record, "AUTHNAME", 0), nullptr);

    EXPECT_EQ(api.FFTP_ReleaseMetaData(copy), 0u);
    EXPECT_EQ(api.FFTP_ReleaseMetaData(record), 1u);
    EXPECT_STREQ(api.FFTP_GetMetaDataValue(record, "FileDataType", 0), "Gorvath_skinfile");
    EXPECT_EQ(api.FFTP_ReleaseMetaData(record), 0u);
    // The release that returned 0 ended the record, so its handle now finds nothing.
    EXPECT_EQ(api.FFTP_GetMetaDataValue(record, "FileDataType", 0), nullptr);
}

TEST_F(LibraryTest, ValueTextStaysTheRecordsUntilItsKeyIsSetAgain) {
    FFTP_META record = api.FFTP_NewMetaData();
    // The length 3 leaves the terminator out, yet the text must read back as "red", so the library
    // has to end it by itself.
    ASSERT_EQ(api.FFTP_SetMetaDataValue(record, "OBJDESC", "red", 3), FO_OK); // no terminator
    const char* text = api.FFTP_GetMetaDataValue(record, "OBJDESC", 0);
    ASSERT_STREQ(text, "red");
    // Fifty more entries make the record grow. Storage that moved its texts while growing would
    // give another address below, or leave the caller's pointer dangling.
    for (size_t i = 0; i < 50; ++i)
        ASSERT_EQ(api.FFTP_SetMetaDataValue(record, NumberedKey("k", i).c_str(), "x", 2), FO_OK);
    // EXPECT_EQ on two char pointers compares the addresses, not the characters; the next line
    // compares the characters.
    EXPECT_EQ(api.FFTP_GetMetaDataValue(record, "OBJDESC", 0), text);
    EXPECT_STREQ(text, "red");
    EXPECT_EQ(api.FFTP_SetMetaDataValue(record, nullptr, "v", 2), FO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(api.FFTP_SetMetaDataValue(record, "k", nullptr, 2), FO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(api.FFTP_ReleaseMetaData(record), 0u);
}

// A deleted key is gone from the record and from its raw form; the other entries keep their
// values and order, and deleting a key the record does not hold changes nothing.
TEST_F(LibraryTest, DeletedValueLeavesTheRestOfTheRecord) {
    FFTP_META record = api.FFTP_NewMetaData();
    ASSERT_EQ(api.FFTP_SetMetaDataValue(record, "AUTHNAME", "Tam", 4), FO_OK);
    // Measured while AUTHNAME is the only entry, as the base for the sum further down.
    const uint32_t withoutChanges = api.FFTP_GetRawMetaDataSize(record);
    ASSERT_EQ(api.FFTP_SetMetaDataValue(record, "Changes", "brighter", 9), FO_OK);
    ASSERT_EQ(api.FFTP_SetMetaDataValue(record, "OBJDESC", "red", 4), FO_OK);
    const uint32_t before = api.FFTP_GetRawMetaDataSize(record);

    EXPECT_EQ(api.FFTP_DeleteMetaDataValue(record, "CHANGES"), FO_OK);
    EXPECT_EQ(api.FFTP_GetMetaDataValue(record, "Changes", 0), nullptr);
    EXPECT_STREQ(api.FFTP_GetMetaDataValue(record, "AUTHNAME", 0), "Tam");
    EXPECT_STREQ(api.FFTP_GetMetaDataValue(record, "OBJDESC", 0), "red");
    const uint32_t after = api.FFTP_GetRawMetaDataSize(record);
    // The raw form shrinks by 24 bytes: 8 for the two lengths, 7 for "Changes" without a
    // terminator, and 9 for "brighter" with the terminator that its given length included.
    EXPECT_EQ(before - after, 8u + 7u + 9u) << "two lengths, the key and the value";
    // What remains beyond the first entry is OBJDESC alone: 8 for the lengths, 7 for the key and 4
    // for "red" with its terminator, 19 bytes in all.
    EXPECT_EQ(after, withoutChanges + 8u + 7u + 4u);
    std::vector<uint8_t> raw(after);
    ASSERT_EQ(api.FFTP_GetRawMetaDataCopy(record, raw.data(), after), FO_OK);
    EXPECT_EQ(RawMetaDataLength(raw.data(), raw.size()), after);
    // The call gets no size, so the length has to come from the bytes themselves. Reading the
    // record back shows that they still form a whole record after the deletion.
    FFTP_META back = api.FFTP_NewMetaDataRaw(raw.data());
    ASSERT_NE(back, 0u);
    EXPECT_EQ(api.FFTP_GetMetaDataValue(back, "Changes", 0), nullptr);
    EXPECT_STREQ(api.FFTP_GetMetaDataValue(back, "OBJDESC", 0), "red");

    // The key is already gone, and the next call passes no key at all. Both succeed, unlike
    // FFTP_SetMetaDataValue, which refuses a null key.
    EXPECT_EQ(api.FFTP_DeleteMetaDataValue(record, "Changes"), FO_OK);
    EXPECT_EQ(api.FFTP_DeleteMetaDataValue(record, nullptr), FO_OK);
    EXPECT_EQ(api.FFTP_GetRawMetaDataSize(record), after);
    EXPECT_EQ(api.FFTP_ReleaseMetaData(back), 0u);
    EXPECT_EQ(api.FFTP_ReleaseMetaData(record), 0u);
}

TEST_F(LibraryTest, StaleAndForeignHandlesAreRefused) {
    // The stale handles are retired before the live ones are made. If the library gave a retired
    // value out again at once for the same kind of thing, that value would be valid in the loops
    // below and the test would fail.
    FFTP_META released = api.FFTP_NewMetaData();
    ASSERT_EQ(api.FFTP_ReleaseMetaData(released), 0u);
    FO_OBJECT deleted = api.FO_CreateFftpObject();
    api.FO_DeleteFftpObject(deleted);
    FO_OBJECT object = api.FO_CreateFftpObject();
    FFTP_META record = api.FFTP_NewMetaData();
    ASSERT_NE(object, 0u);
    ASSERT_NE(record, 0u);

    // The list holds a live transfer object, as the one below holds a live record: a handle must
    // be of the right kind, not just in use.
    const uint32_t notRecords[] = {0, released, deleted, object, 0xFFFFFFFF};
    for (uint32_t h : notRecords) {
        SCOPED_TRACE(h);
        uint8_t buffer[64] = {};
        EXPECT_EQ(api.FFTP_MetaDataAddRef(h), 0u);
        EXPECT_EQ(api.FFTP_ReleaseMetaData(h), 0u);
        EXPECT_EQ(api.FFTP_NewCopyMetaData(h), 0u);
        EXPECT_EQ(api.FFTP_GetMetaDataValue(h, "k", 0), nullptr);
        EXPECT_EQ(api.FFTP_SetMetaDataValue(h, "k", "v", 2), FO_ERROR_BAD_HANDLE);
        EXPECT_EQ(api.FFTP_DeleteMetaDataValue(h, "k"), FO_ERROR_BAD_HANDLE);
        EXPECT_EQ(api.FFTP_GetRawMetaDataSize(h), 0u);
        EXPECT_EQ(api.FFTP_GetRawMetaData(h), nullptr);
        EXPECT_EQ(api.FFTP_GetRawMetaDataCopy(h, buffer, sizeof buffer), FO_ERROR_BAD_HANDLE);
    }
    const uint32_t notObjects[] = {0, deleted, record, 0xFFFFFFFF};
    for (uint32_t h : notObjects) {
        SCOPED_TRACE(h);
        FFTP_META out = 0;
        EXPECT_EQ(api.FO_GetUser(h), nullptr);
        // The refusal has to come before any dialog, since nothing in this test would answer one
        // and the call would keep waiting.
        EXPECT_EQ(api.FO_ValidateUser(h, nullptr, 1), FO_ERROR_BAD_HANDLE);
        EXPECT_EQ(api.FO_GetMetaDataViaAbort(h, "a.ozf", &out, "wait"), FO_ERROR_BAD_HANDLE);
        // Nothing is read back from these two calls, which only have to return. Whether
        // FO_FreeMetaData touched the record is settled by the count after the loop.
        api.FO_SetProdID(h, "Gorvath_skinfile");
        api.FO_FreeMetaData(h, record);
    }
    // The record was offered to FO_FreeMetaData once for each bad object. A result of 2, one from
    // creation and one added here, proves that no reference was taken.
    EXPECT_EQ(api.FFTP_MetaDataAddRef(record), 2u) << "FO_FreeMetaData of a bad object freed it";
    EXPECT_EQ(api.FFTP_ReleaseMetaData(record), 1u);
    EXPECT_EQ(api.FFTP_ReleaseMetaData(record), 0u);
    api.FO_DeleteFftpObject(object);
}

TEST_F(LibraryTest, RawFormRoundTripAndRefusals) {
    FFTP_META record = api.FFTP_NewMetaData();
    ASSERT_EQ(api.FFTP_SetMetaDataValue(record, "FileDataType", "Gorvath_vehfile", 16), FO_OK);
    ASSERT_EQ(api.FFTP_SetMetaDataValue(record, "AUTHNAME", "Tam", 4), FO_OK);
    uint32_t size = api.FFTP_GetRawMetaDataSize(record);
    ASSERT_GT(size, 12u);

    // Eight bytes more than needed, all set to 0xAA, so that a write by the refused call would
    // show anywhere in the buffer.
    std::vector<uint8_t> copy(size + 8, 0xAA);
    // One byte too few must be refused outright: the buffer may not be filled as far as it goes.
    EXPECT_EQ(api.FFTP_GetRawMetaDataCopy(record, copy.data(), size - 1), FO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(copy, std::vector<uint8_t>(size + 8, 0xAA)) << "written although too small";
    EXPECT_EQ(api.FFTP_GetRawMetaDataCopy(record, nullptr, size), FO_ERROR_BAD_ARGUMENT);
    ASSERT_EQ(api.FFTP_GetRawMetaDataCopy(record, copy.data(), size), FO_OK);
    // The buffer is 8 bytes longer than the record, so the helper must find the end from the
    // content for the two sizes to agree.
    EXPECT_EQ(RawMetaDataLength(copy.data(), copy.size()), size);
    const void* owned = api.FFTP_GetRawMetaData(record);
    ASSERT_NE(owned, nullptr);
    // Both ways to the raw form, the library's own buffer and the caller's copy, must give the
    // same bytes.
    EXPECT_EQ(std::memcmp(owned, copy.data(), size), 0);

    FFTP_META back = api.FFTP_NewMetaDataRaw(copy.data());
    ASSERT_NE(back, 0u);
    EXPECT_STREQ(api.FFTP_GetMetaDataValue(back, "filedatatype", 0), "Gorvath_vehfile");
    EXPECT_STREQ(api.FFTP_GetMetaDataValue(back, "AuthName", 0), "Tam");
    EXPECT_EQ(api.FFTP_GetRawMetaDataSize(back), size);

    std::vector<uint8_t> tooLong =
        RawBytes().Entry("k", "v").Bytes(static_cast<uint32_t>(exchange::kMaxRawMetaDataLength + 1));
    // Each of these starts from the same entry and departs in one respect. In the second the keys
    // "k" and "K" count as the same key, because keys are compared without regard to case; the
    // third passes 3 although it has one entry.
    const std::vector<uint8_t> refused[] = {
        RawBytes().Entry("k", "v").Bytes({}, {}, "OMD0"),
        RawBytes().Entry("k", "v").Entry("K", "w").Bytes(),
        RawBytes().Entry("k", "v").Bytes({}, 3),
        tooLong,
    };
    for (const std::vector<uint8_t>& bytes : refused) {
        SCOPED_TRACE(bytes.size());
        // Only a pointer is passed, so the refusal rests on what the bytes say. The result 0 is
        // never a valid handle.
        EXPECT_EQ(api.FFTP_NewMetaDataRaw(bytes.data()), 0u);
    }
    EXPECT_EQ(api.FFTP_NewMetaDataRaw(nullptr), 0u);
    EXPECT_EQ(api.FFTP_ReleaseMetaData(back), 0u);
    EXPECT_EQ(api.FFTP_ReleaseMetaData(record), 0u);
}

// A new object is signed out: it refuses to send before it touches the exchange, and leaves the
// caller's record and handle as they were.
TEST_F(LibraryTest, TransferObjectStartsSignedOut) {
    FO_OBJECT object = api.FO_CreateFftpObject();
    FO_OBJECT other = api.FO_CreateFftpObject();
    ASSERT_NE(object, 0u);
    ASSERT_NE(other, 0u);
    EXPECT_NE(object, other);
    api.FO_SetProdID(object, "Gorvath_skinfile");
    api.FO_SetCompressFiles(object, 0);
    api.FO_SetDialogParent(object, GetDesktopWindow());
    // For a live object that is signed out the name is an empty text; null is kept for a bad
    // handle, as the end of this test shows.
    ASSERT_NE(api.FO_GetUser(object), nullptr);
    EXPECT_STREQ(api.FO_GetUser(object), "");

    FFTP_META record = api.FFTP_NewMetaData();
    FFTP_META sent = record;
    // The record goes in by address, so the call could replace it; hence the comparison on the
    // next line.
    EXPECT_EQ(api.FO_UploadNewFile(object, &sent, "C:\\red.ozf", -1, -1), FO_ERROR_NOT_SIGNED_IN);
    EXPECT_EQ(sent, record);
    EXPECT_EQ(api.FO_UpdateFileAndMetaData(object, record, "C:\\red.ozf", -1, -1),
              FO_ERROR_NOT_SIGNED_IN);
    // The handle is judged before the sign-in, so the status differs from the one above.
    EXPECT_EQ(api.FO_UploadNewFile(0, &sent, "C:\\red.ozf", -1, -1), FO_ERROR_BAD_HANDLE);

    // The count of 2 shows that the refused calls neither kept nor dropped a reference.
    // FO_FreeMetaData then takes it to 1 and the release to 0.
    EXPECT_EQ(api.FFTP_MetaDataAddRef(record), 2u);
    api.FO_FreeMetaData(object, record);
    EXPECT_EQ(api.FFTP_ReleaseMetaData(record), 0u) << "FO_FreeMetaData took one reference";

    api.FO_DeleteFftpObject(object);
    // Deleting one object ends its own handle only; the other still answers.
    EXPECT_EQ(api.FO_GetUser(object), nullptr);
    EXPECT_STREQ(api.FO_GetUser(other), "");
    api.FO_DeleteFftpObject(other);
}

TEST_F(LibraryTest, EveryStatusHasItsOwnText) {
    // The list is kept by hand, so a new status is covered only once it is added here.
    const FO_STATUS statuses[] = {FO_OK,
                                  FO_ERROR_NOT_PROVIDED,
                                  FO_ERROR_BAD_HANDLE,
                                  FO_ERROR_BAD_ARGUMENT,
                                  FO_ERROR_NO_SERVER,
                                  FO_ERROR_USER_CANCELLED,
                                  FO_ERROR_SIGN_IN_FAILED,
                                  FO_ERROR_NOT_SIGNED_IN,
                                  FO_ERROR_NOT_OWNER,
                                  FO_ERROR_NAME_TAKEN,
                                  FO_ERROR_BAD_NAME,
                                  FO_ERROR_NOT_FOUND,
                                  FO_ERROR_EXCHANGE_IO,
                                  FO_ERROR_TRANSFER_CANCELLED,
                                  FO_ERROR_SOURCE_UNREADABLE,
                                  FO_ERROR_TARGET_UNWRITABLE,
                                  FO_ERROR_NAME_REFUSED,
                                  FO_ERROR_ALREADY_REPORTED,
                                  FO_ERROR_TOO_MANY_REPORTS,
                                  FO_ERROR_NO_REPORTS,
                                  FO_ERROR_NO_RATINGS,
                                  FO_ERROR_OWN_FILE,
                                  FO_ERROR_NOT_RATED,
                                  FO_ERROR_NO_VERSIONS,
                                  FO_ERROR_NOT_RESOLVED};
    const char* unknown = api.FO_TranslateError(0, 0x12345678);
    ASSERT_NE(unknown, nullptr);
    EXPECT_GT(std::strlen(unknown), 0u);
    // Two values outside the list must share one fallback text.
    EXPECT_STREQ(api.FO_TranslateError(0, 0x80001FFF), unknown);
    // The set starts with the fallback, so a listed status that has no text of its own fails at
    // the insert, just as two that share one do.
    std::set<std::string> texts{unknown};
    for (FO_STATUS status : statuses) {
        SCOPED_TRACE(status);
        // The object handle is 0: a text can be had without a transfer object.
        const char* text = api.FO_TranslateError(0, status);
        ASSERT_NE(text, nullptr);
        EXPECT_GT(std::strlen(text), 0u);
        EXPECT_TRUE(texts.insert(text).second) << "text shared with another status: " << text;
    }
}

TEST_F(LibraryTest, FileExistsAndFileSize) {
    TestDir dir;
    ASSERT_TRUE(WriteBytes(dir / "red.ozf", std::vector<unsigned char>(1234, 7)));
    ASSERT_TRUE(WriteBytes(dir / "empty.txt", {}));
    ASSERT_TRUE(CreateDirectoryA((dir / "skins").c_str(), nullptr));
    struct Case {
        std::string path;
        bool exists;
        uint32_t size;
    };
    // A size of 0 stands for an empty file, a folder and a missing path alike, so only
    // FO_FileExists tells them apart. Case does not matter in a name, and a folder is found with
    // or without a closing backslash.
    const Case cases[] = {
        {dir / "red.ozf", true, 1234}, {dir / "RED.OZF", true, 1234},
        {dir / "empty.txt", true, 0},  {dir / "skins", true, 0},
        {dir / "skins\\", true, 0},    {dir / "missing.ozf", false, 0},
        {dir / "missing\\", false, 0}, {dir / "missing\\red.ozf", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Compared with 0 first, because the test does not fix which nonzero value means yes.
        EXPECT_EQ(api.FO_FileExists(c.path.c_str()) != 0, c.exists);
        EXPECT_EQ(api.FO_GetFileSize(c.path.c_str()), c.size);
    }
    EXPECT_EQ(api.FO_FileExists(nullptr), 0u);
    EXPECT_EQ(api.FO_GetFileSize(nullptr), 0u);
}

} // namespace
