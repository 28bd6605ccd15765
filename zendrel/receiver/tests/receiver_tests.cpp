/*
 * Exercises the receiver's binding to the transfer library, its registry reads and the holders
 * built on top of them. A test puts a folder in the setup key, LoadTransferLibrary builds the
 * DLL's path from it, and the Call functions then reach that library, or return fixed fallbacks
 * when none is loaded. The count of uses and the registry are shared by the whole process, so
 * every load, even a refused one, has to be matched by UnloadTransferLibrary before a test ends.
 * CallLayer relies on that.
 */
#include "GameFolder.h"
#include "MetaDataRecord.h"
#include "MetaDataRef.h"
#include "Receiving.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "TestRegistry.h"
#include "TransferBinding.h"
#include "TransferCalls.h"
#include "TransferObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string kGameKey = "SOFTWARE\\Kelbrin\\Gorvath";
const std::string kSetupKey = "Software\\Quenlar\\Setup\\Trazzle";
const std::string kSettingsKey = "SOFTWARE\\Orv\\Trazzle\\Downloader\\Settings";

// The result has to be kept in a variable for as long as the folder should be set; as a discarded
// temporary it would be gone before the load.
ScopedRegistryValue LibraryFolder(const std::string& folder) {
    return ScopedRegistryValue::Text(kSetupKey, "Directory", folder);
}

// The running program serves as a file that is sure to exist. GetModuleFileNameA returns the
// length without the terminator.
std::string OwnPath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

// True while the call layer reaches a loaded library: the library answers for a file that
// exists, the fallback does not.
bool LibraryAnswers() {
    return CallFO_FileExists(OwnPath().c_str()) != 0;
}

TEST(TransferBinding, LoadsTheLibraryOfTheSetupKey) {
    std::string folder = BuildPath(ORVFFTP_DIR);
    ScopedRegistryValue directory = LibraryFolder(folder);
    ASSERT_TRUE(LoadTransferLibrary());
    EXPECT_EQ(std::string(GetTransferLibraryPath()), folder + "\\Orvfftp.DLL");
    EXPECT_TRUE(LibraryAnswers());
    // A handle other than 0 comes only from the library, as the fallback returns 0.
    EXPECT_NE(CallFFTP_NewMetaData(), 0u);
    UnloadTransferLibrary();
    EXPECT_FALSE(LibraryAnswers());
}

// The count runs 1, 2, then 1 with the library still answering, then 0, from where calls get
// FO_ERROR_NOT_RESOLVED. Were the extra unload to take it to -1, the following load would only
// bring it back to 0.
TEST(TransferBinding, UsesAreCountedAndNeverBelowZero) {
    ScopedRegistryValue directory = LibraryFolder(BuildPath(ORVFFTP_DIR));
    ASSERT_TRUE(LoadTransferLibrary());
    ASSERT_TRUE(LoadTransferLibrary());
    UnloadTransferLibrary();
    EXPECT_TRUE(LibraryAnswers());
    UnloadTransferLibrary();
    EXPECT_FALSE(LibraryAnswers());
    EXPECT_EQ(CallFO_ValidateUser(0, nullptr, 1), FO_ERROR_NOT_RESOLVED);
    // One unload too many leaves the count at 0, so the next load is a first load again.
    UnloadTransferLibrary();
    ASSERT_TRUE(LoadTransferLibrary());
    EXPECT_TRUE(LibraryAnswers());
    UnloadTransferLibrary();
    EXPECT_FALSE(LibraryAnswers());
}

TEST(TransferBinding, MissingLibraryIsRefused) {
    TestDir empty;
    struct Case {
        const char* name;
        std::optional<std::string> directory; // none: no "Directory" value
    };
    // In the last row "C:\" and 245 letters make 248 characters; with the 12 of "\Orvfftp.DLL"
    // that is 260, which leaves no room for the terminator.
    const Case cases[] = {
        {"folder without the library", empty.Path()},
        {"no Directory value", std::nullopt},
        {"folder too long for the file name", "C:\\" + std::string(245, 'd')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRegistryValue directory = c.directory
                                            ? LibraryFolder(*c.directory)
                                            : ScopedRegistryValue::Absent(kSetupKey, "Directory");
        EXPECT_FALSE(LoadTransferLibrary());
        EXPECT_FALSE(LibraryAnswers());
        EXPECT_EQ(CallFFTP_NewMetaData(), 0u);
        // Matches the refused load, which counts as a use like any other.
        UnloadTransferLibrary();
    }
    // The failed loads were all matched: a good library loads now.
    ScopedRegistryValue directory = LibraryFolder(BuildPath(ORVFFTP_DIR));
    EXPECT_TRUE(LoadTransferLibrary());
    EXPECT_TRUE(LibraryAnswers());
    UnloadTransferLibrary();
}

TEST(TransferBinding, LibraryPathMustFitWithItsFileName) {
    // "\Orvfftp.DLL" is 12 characters: a folder of 247 gives 259, one more does not fit.
    for (size_t length : {size_t{247}, size_t{248}}) {
        SCOPED_TRACE(length);
        std::string folder = "C:\\" + std::string(length - 3, 'd');
        ScopedRegistryValue directory = LibraryFolder(folder);
        // A path that does not fit comes back empty, never shortened, so no other file can be
        // loaded in its place.
        std::string path = GetTransferLibraryPath();
        EXPECT_EQ(path, length <= 247 ? folder + "\\Orvfftp.DLL" : std::string());
    }
}

// LoadTransferLibrary returning false does not mean that nothing is loaded, so a caller has to
// unload whatever the result was.
TEST(TransferBinding, LibraryLackingAnEntryPointIsRefusedAndReleased) {
    ScopedRegistryValue directory = LibraryFolder(BuildPath(ORVFFTP_INCOMPLETE_DIR));
    EXPECT_FALSE(LoadTransferLibrary());
    // Refused, yet loaded with the entry points it has until the use is matched.
    EXPECT_TRUE(LibraryAnswers());
    UnloadTransferLibrary();
    EXPECT_FALSE(LibraryAnswers());
    EXPECT_EQ(CallFFTP_NewMetaData(), 0u);
}

// Only a stored number is taken: the text "1" reads as 0, just like a value that is absent.
TEST(TransferBinding, DownloaderLanguage) {
    {
        ScopedRegistryValue language = ScopedRegistryValue::Number(kSettingsKey, "Language", 1);
        EXPECT_EQ(GetDownloaderLanguage(), 1u);
    }
    {
        ScopedRegistryValue language = ScopedRegistryValue::Text(kSettingsKey, "Language", "1");
        EXPECT_EQ(GetDownloaderLanguage(), 0u);
    }
    ScopedRegistryValue language = ScopedRegistryValue::Absent(kSettingsKey, "Language");
    EXPECT_EQ(GetDownloaderLanguage(), 0u);
}

// Stored text values are read with their own length, whether the terminator was stored or not;
// a value that does not fit in the program's text is not taken.
TEST(RegistryText, BoundedByWhatWasStored) {
    const std::string folder = "D:\\Games\\Gorvath";
    {
        // Bytes stores exactly the characters of folder, without a terminator, so the reader has
        // to add its own.
        ScopedRegistryValue path = ScopedRegistryValue::Bytes(kGameKey, "Path", REG_SZ, folder);
        EXPECT_EQ(std::string(GetGameFolder()), folder);
        ScopedRegistryValue directory =
            ScopedRegistryValue::Bytes(kSetupKey, "Directory", REG_SZ, folder);
        EXPECT_EQ(std::string(GetTransferLibraryPath()), folder + "\\Orvfftp.DLL");
    }
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
        bool taken;
    };
    const std::string longest(259, 'p');
    // The limit is 259 characters plus a terminator, counted the same whether the terminator was
    // stored or not. In the last row the explicit 9 keeps the bytes behind the zero, which a plain
    // literal would lose; the text taken is "C:\G".
    const Case cases[] = {
        {"259 characters and terminator", REG_SZ, longest + std::string(1, '\0'), true},
        {"259 characters, no terminator", REG_SZ, longest, true},
        {"260 characters, no terminator", REG_SZ, longest + "p", false},
        {"260 characters and terminator", REG_SZ, longest + "p" + std::string(1, '\0'), false},
        {"a number", REG_DWORD, std::string(4, '\1'), false},
        {"text inside the stored bytes", REG_SZ, std::string("C:\\G\0junk", 9), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives GetGameFolder a known earlier result, so that a refused value shows up as that
        // folder and not as whatever the previous row left.
        ScopedRegistryValue before = ScopedRegistryValue::Text(kGameKey, "Path", folder);
        ASSERT_EQ(std::string(GetGameFolder()), folder);
        // Declared after the first value for the same name, hence destroyed before it, so the two
        // are undone in the right order.
        ScopedRegistryValue path = ScopedRegistryValue::Bytes(kGameKey, "Path", c.type, c.bytes);
        // A value not taken leaves the folder as the last call read it.
        EXPECT_EQ(std::string(GetGameFolder()),
                  c.taken ? c.bytes.substr(0, c.bytes.find('\0')) : folder);
    }
}

// Needs a use count of 0 on entry. Each fallback has the failure value of its own result type: the
// error code, 0 or null, with the caller's record left at 0. TransferObject and MetaDataRef can be
// constructed without a library as well; they then hold handle 0 and pass the fallbacks on.
TEST(CallLayer, FallbacksWithoutLibrary) {
    FFTP_META record = 0;
    EXPECT_EQ(CallFO_ValidateUser(1, nullptr, 1), FO_ERROR_NOT_RESOLVED);
    EXPECT_EQ(CallFO_UploadNewFile(1, &record, "C:\\a.ozf", -1, -1), FO_ERROR_NOT_RESOLVED);
    EXPECT_EQ(CallFO_GetMetaDataViaAbort(1, "a.ozf", &record, "wait"), FO_ERROR_NOT_RESOLVED);
    EXPECT_EQ(CallFO_UpdateFileAndMetaData(1, 1, "C:\\a.ozf", -1, -1), FO_ERROR_NOT_RESOLVED);
    EXPECT_EQ(record, 0u);
    EXPECT_EQ(CallFO_FileExists(OwnPath().c_str()), 0u);
    EXPECT_EQ(CallFO_GetFileSize(OwnPath().c_str()), 0u);
    EXPECT_EQ(CallFO_GetUser(1), nullptr);
    EXPECT_EQ(CallFO_TranslateError(1, 5), nullptr);
    EXPECT_EQ(CallFFTP_NewMetaDataRaw("OMD1"), 0u);
    TransferObject object;
    EXPECT_EQ(object.Handle(), 0u);
    EXPECT_EQ(object.ValidateUser(nullptr, 1), FO_ERROR_NOT_RESOLVED);
    MetaDataRef holder;
    EXPECT_EQ(holder.Handle(), 0u);
    EXPECT_EQ(holder.GetValue("FileDataType"), nullptr);
}

// The library loaded for the life of the fixture.
class WithLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadTransferLibrary()); }
    // Googletest runs TearDown even when the assertion in SetUp failed, so a refused load is
    // matched too.
    void TearDown() override { UnloadTransferLibrary(); }

    // A member, because it is initialized before SetUp runs and destroyed after TearDown; the
    // folder is therefore in place when the load reads it.
    ScopedRegistryValue m_directory = LibraryFolder(BuildPath(ORVFFTP_DIR));
};

void SetValue(FFTP_META record, const char* key, const char* value) {
    // The stored length includes the terminator, which lets the value be read back as a C string.
    CallFFTP_SetMetaDataValue(record, key, value, static_cast<uint32_t>(std::strlen(value) + 1));
}

// Copying makes a new record with its own handle, so a later change to the original does not show
// in the copy. Assignment takes over the content of that moment, here "second". Sharing one handle
// instead would release the same record twice.
TEST_F(WithLibrary, MetaDataRefCopiesAreIndependent) {
    FFTP_META released = 0;
    {
        MetaDataRef original;
        ASSERT_NE(original.Handle(), 0u);
        SetValue(original.Handle(), "AUTHNAME", "first");
        MetaDataRef copy = original;
        EXPECT_NE(copy.Handle(), original.Handle());
        SetValue(original.Handle(), "AUTHNAME", "second");
        EXPECT_STREQ(copy.GetValue("AUTHNAME"), "first");
        EXPECT_STREQ(original.GetValue("AUTHNAME"), "second");
        copy = original;
        EXPECT_STREQ(copy.GetValue("AUTHNAME"), "second");
        // Only the number is kept, to try it once its holder is gone.
        released = copy.Handle();
    }
    // Both holders released their records: the handle is refused from now on.
    EXPECT_EQ(CallFFTP_GetMetaDataValue(released, "AUTHNAME", 0), nullptr);
    EXPECT_EQ(CallFFTP_ReleaseMetaData(released), 0u);
}

TEST_F(WithLibrary, TransferObjectHoldsOneObject) {
    TransferObject object;
    EXPECT_NE(object.Handle(), 0u);
    // The library has a text even for the code that the call layer itself returns; without the
    // library this would be null.
    EXPECT_NE(object.TranslateError(FO_ERROR_NOT_RESOLVED), nullptr);
}

std::string RawRecord(const char* dataType) {
    exchange::MetaDataRecord record;
    record.Set("FileDataType", dataType, std::strlen(dataType) + 1);
    std::vector<uint8_t> raw;
    exchange::MakeRawMetaData(record, raw);
    // Built from the range because a raw record may hold zero bytes, at which a conversion from a
    // C string would stop.
    return std::string(raw.begin(), raw.end());
}

// ReadInfoFile does not report failure by its handle: whatever is wrong with the file, the result
// is a valid but empty record. A caller notices only because GetValue returns null.
TEST_F(WithLibrary, ReadInfoFile) {
    TestDir folder;
    const std::string raw = RawRecord("Gorvath_skinfile");
    struct Case {
        const char* name;
        std::string bytes;
        const char* dataType; // null: the empty record
    };
    // The "1234" and "xxxx" stand for the four skipped bytes. The oversize row holds a complete
    // record, so only the 9 MiB of blanks behind it can be the reason for its refusal.
    const Case cases[] = {
        {"empty header", "\r\n\r\n1234" + raw, "Gorvath_skinfile"},
        {"header", "Received: red.ozf\r\nSize: 12\r\n\r\nxxxx" + raw, "Gorvath_skinfile"},
        {"no separator", "Received: red.ozf\r\n" + raw, nullptr},
        {"ends within the four bytes", "H\r\n\r\n12", nullptr},
        {"raw record cut short", "\r\n\r\n1234" + raw.substr(0, raw.size() - 1), nullptr},
        {"oversize", "\r\n\r\n1234" + raw + std::string(9 * 1024 * 1024, ' '), nullptr},
        {"empty file", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder / "red.inf";
        ASSERT_TRUE(WriteText(path, c.bytes));
        MetaDataRef record = ReadInfoFile(path.c_str());
        EXPECT_NE(record.Handle(), 0u);
        const char* value = record.GetValue("FileDataType");
        if (c.dataType == nullptr)
            EXPECT_EQ(value, nullptr);
        else
            EXPECT_STREQ(value, c.dataType);
    }
    // A file that cannot be opened gives the same empty record as a malformed one.
    MetaDataRef missing = ReadInfoFile((folder / "none.inf").c_str());
    EXPECT_NE(missing.Handle(), 0u);
    EXPECT_EQ(missing.GetValue("FileDataType"), nullptr);
}

} // namespace
