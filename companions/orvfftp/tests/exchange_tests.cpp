// The exchange as the uploader and the downloader reach it through the built library: storing
// new archives and updates with their records and first senders, ownership, hostile names,
// atomic writes, downloads with progress, and the catalogue.
#include "ExchangeFixture.h"
#include "ExchangeFolder.h"
#include "SignInDriver.h"
#include "WindowDriver.h"
#include "Win32Owners.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Values for the FileDataType key. The listing and search tests filter by them, sometimes in other
// letter case, and the type must still match.
constexpr char kSkin[] = "Gorvath_skinfile";
constexpr char kFace[] = "Gorvath_facefile";

using Keys = std::vector<std::pair<std::string, std::string>>;

// Keeps the archives to send in a folder of its own, apart from the test folder that holds the
// exchange. FilesOutsideTheExchange can therefore treat anything lying beside the exchange as
// something a test put there by mistake.
class StoreTest : public ExchangeTest {
protected:
    // The base fixture goes up first and comes down last, because the records and the sources are
    // handled through what it provides.
    void SetUp() override {
        ExchangeTest::SetUp();
        m_sources = std::make_unique<TestDir>();
    }
    void TearDown() override {
        // A record may be held more than once, so the release is repeated until the call answers
        // 0. This has to happen while the base fixture is still up, since it goes through api.
        for (FFTP_META record : m_records)
            while (api.FFTP_ReleaseMetaData(record) != 0) {
            }
        m_sources.reset();
        ExchangeTest::TearDown();
    }

    // A record with the given text values (stored with their terminators), released at the end.
    FFTP_META Record(const Keys& keys) {
        // The size passed counts the terminator, so "Tam" goes as 4 bytes. Value depends on that:
        // it builds its string from a bare character pointer.
        FFTP_META record = api.FFTP_NewMetaData();
        for (const auto& [key, value] : keys)
            EXPECT_EQ(api.FFTP_SetMetaDataValue(record, key.c_str(), value.c_str(),
                                                static_cast<uint32_t>(value.size() + 1)),
                      FO_OK);
        // Kept even when setting a value failed, so TearDown releases the handle either way.
        m_records.push_back(record);
        return record;
    }
    // A file of bytes in the sources folder, as the wizard's temporary archive.
    std::string Archive(const std::string& name, const std::vector<unsigned char>& bytes) {
        // The file name matters, because an upload takes the entry's name from the last part of
        // this path. A second call with the same name, in any letter case, writes over the first
        // archive, so upload one before making the next.
        std::string path = *m_sources / name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    FO_STATUS Upload(FO_OBJECT object, FFTP_META record, const std::string& path) {
        // The call takes the handle by address and could change it, so it gets a copy, which is
        // then compared with the caller's.
        FFTP_META sent = record;
        FO_STATUS status = api.FO_UploadNewFile(object, &sent, path.c_str(), -1, -1);
        EXPECT_EQ(sent, record) << "the caller's handle stays";
        return status;
    }
    // The stored record of name (0 when none), released at the end.
    FFTP_META Stored(const char* name) {
        // Asks through a new object that has not signed in, so the answer comes from the exchange
        // and not from anything the uploading object may still hold. A missing name is no error
        // here: the call answers FO_OK and leaves the handle 0.
        FFTP_META record = 0;
        FO_OBJECT reader = NewObject();
        EXPECT_EQ(api.FO_GetMetaDataViaAbort(reader, name, &record, "Looking..."), FO_OK);
        if (record != 0)
            m_records.push_back(record);
        return record;
    }
    // An absent key comes back as a null pointer, from which no std::string may be built. The
    // "(none)" put in its place also makes a missing value readable in a failure message.
    std::string Value(FFTP_META record, const char* key) {
        const char* value = api.FFTP_GetMetaDataValue(record, key, 0);
        return value != nullptr ? value : "(none)";
    }
    // The stored archive of name, read back through FO_GetFile.
    std::vector<unsigned char> Download(const char* name) {
        // All downloads of a test share this one path. The file is deleted after reading, so that
        // a later download that fails cannot pass on the bytes left by this one.
        std::string dest = *m_sources / "download.bin";
        FO_OBJECT reader = NewObject();
        EXPECT_EQ(api.FO_GetFile(reader, name, dest.c_str(), nullptr, nullptr), FO_OK);
        std::vector<unsigned char> bytes = ReadBytes(dest);
        DeleteFileA(dest.c_str());
        return bytes;
    }
    // Every file below the test folder that holds the exchange, the exchange's own left out.
    std::vector<std::string> FilesOutsideTheExchange() const {
        std::vector<std::string> outside;
        for (const std::string& file : FilesBelow(m_exchange->Path())) {
            // The backslash is part of the prefix compared. Without it a sibling such as
            // "Exchange2\a" would begin with the exchange's path and be taken for one of its own
            // files.
            if (file.compare(0, Exchange().size() + 1, Exchange() + "\\") != 0)
                outside.push_back(file);
        }
        return outside;
    }
    // The names of the files in the exchange's Files folder, in lower case.
    std::vector<std::string> StoredFileNames() const {
        // Lists whatever lies in Files, temporary files included, so comparing the result with a
        // single name also proves that no leftovers remain.
        std::vector<std::string> names;
        for (const std::string& file : FilesBelow(Exchange() + "\\Files")) {
            std::string name = file.substr(file.find_last_of('\\') + 1);
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values, which a plain char above 0x7F can have.
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            names.push_back(name);
        }
        // Sorted so that the tests do not depend on the order in which the folder is walked.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<TestDir> m_sources;
    // Handles that TearDown still has to release: those made by Record, found by Stored or taken
    // from a list. A record that a test frees itself must stay out of here, or it would be
    // released twice.
    std::vector<FFTP_META> m_records;
};

// The two archives differ in length as well as in content, so one served in place of the other, or
// a mixture of both, fails the comparison.
const std::vector<unsigned char> kRed = MixedBytes(200000, 1);
const std::vector<unsigned char> kBlue = MixedBytes(150000, 2);

TEST_F(StoreTest, NewArchiveIsStoredWithItsRecordAndFirstSender) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    FFTP_META record = Record({{"AUTHNAME", "Tam"}, {"FileDataType", kSkin}, {"Orig", "Mallory"}});
    // Sent as "Red.ozf" and read back below as "red.ozf" and "RED.OZF": the lookup must not depend
    // on letter case.
    EXPECT_EQ(Upload(tamsin, record, Archive("Red.ozf", kRed)), FO_OK);
    EXPECT_EQ(Value(record, "Orig"), "Mallory") << "the caller's record is not changed";

    FFTP_META stored = Stored("red.ozf");
    ASSERT_NE(stored, 0u);
    EXPECT_EQ(Value(stored, "Orig"), "Tamsin") << "Orig is the signed-in sender, not the caller's";
    EXPECT_EQ(Value(stored, "AUTHNAME"), "Tam");
    EXPECT_EQ(Value(stored, "FileDataType"), kSkin);
    EXPECT_EQ(Download("RED.OZF"), kRed);
    // One upload makes one file, the name with ".entry" added. Record and archive lie in it
    // together, so they can only be replaced together.
    EXPECT_EQ(StoredFileNames(), std::vector<std::string>{"red.ozf.entry"});
    for (const std::string& file : ExchangeFiles())
        EXPECT_FALSE(FileContains(file, "Secret-42")) << file;

    // The two lookups answer differently for a name that is not stored. FO_GetMetaDataViaAbort
    // says FO_OK with a null handle, FO_GetMetaData says FO_ERROR_NOT_FOUND. After the first, a
    // caller has to test the handle, not just the status.
    FFTP_META none = 0;
    EXPECT_EQ(api.FO_GetMetaDataViaAbort(tamsin, "blue.ozf", &none, "Looking..."), FO_OK);
    EXPECT_EQ(none, 0u) << "a new name leaves the handle null";
    EXPECT_EQ(api.FO_GetMetaData(tamsin, "blue.ozf", &none), FO_ERROR_NOT_FOUND);
    EXPECT_EQ(none, 0u);
}

TEST_F(StoreTest, NameTakenIsRefusedInAnyLetterCase) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    FO_OBJECT mallory = SignedIn("Mallory");
    EXPECT_EQ(Upload(tamsin, Record({{"AUTHNAME", "Tam"}}), Archive("red.ozf", kRed)), FO_OK);
    // The sender's own second upload is refused as well: FO_UploadNewFile is not the way to
    // replace an entry, FO_UpdateFileAndMetaData is.
    EXPECT_EQ(Upload(tamsin, Record({{"AUTHNAME", "Again"}}), Archive("red.ozf", kBlue)),
              FO_ERROR_NAME_TAKEN);
    EXPECT_EQ(Upload(mallory, Record({{"AUTHNAME", "Mal"}}), Archive("RED.OZF", kBlue)),
              FO_ERROR_NAME_TAKEN);
    EXPECT_STRNE(api.FO_TranslateError(mallory, FO_ERROR_NAME_TAKEN), "");
    // Both parts of the entry are checked, since a refusal that came too late could have changed
    // the record or the archive alone.
    FFTP_META stored = Stored("red.ozf");
    EXPECT_EQ(Value(stored, "AUTHNAME"), "Tam");
    EXPECT_EQ(Value(stored, "Orig"), "Tamsin");
    EXPECT_EQ(Download("red.ozf"), kRed);
}

TEST_F(StoreTest, OwnerUpdatesTheServersRecordAndKeepsOrig) {
    // This first sign-in fixes the spelling "Tamsin". The upload is then made through an object
    // signed in as "tamsin", and Orig must still come out in the first spelling.
    SignedIn("Tamsin");
    FO_OBJECT tamsin = SignedIn("tamsin"); // the same account, typed in other letter case
    EXPECT_EQ(
        Upload(tamsin, Record({{"AUTHNAME", "Tam"}, {"OBJDESC", "old"}}), Archive("red.ozf", kRed)),
        FO_OK);
    // As the wizard does: the server's record with its values set again.
    FFTP_META server = 0;
    ASSERT_EQ(api.FO_GetMetaDataViaAbort(tamsin, "red.ozf", &server, "Looking..."), FO_OK);
    ASSERT_NE(server, 0u);
    // AUTHNAME is left as it was fetched and must survive the update. Orig is overwritten with a
    // false sender, which the update must ignore.
    for (const auto& [key, value] : Keys{{"OBJDESC", "new"}, {"Orig", "Mallory"}})
        api.FFTP_SetMetaDataValue(server, key.c_str(), value.c_str(),
                                  static_cast<uint32_t>(value.size() + 1));
    EXPECT_EQ(
        api.FO_UpdateFileAndMetaData(tamsin, server, Archive("red.ozf", kBlue).c_str(), -1, -1),
        FO_OK);
    // Freed here through the object, which is why the handle was never added to m_records.
    api.FO_FreeMetaData(tamsin, server);

    FFTP_META stored = Stored("red.ozf");
    EXPECT_EQ(Value(stored, "OBJDESC"), "new");
    EXPECT_EQ(Value(stored, "AUTHNAME"), "Tam");
    EXPECT_EQ(Value(stored, "Orig"), "Tamsin");
    EXPECT_EQ(Download("red.ozf"), kBlue);
    EXPECT_EQ(StoredFileNames(), std::vector<std::string>{"red.ozf.entry"});
}

TEST_F(StoreTest, AnotherAccountCannotReplaceTheFile) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    FO_OBJECT mallory = SignedIn("Mallory");
    EXPECT_EQ(Upload(tamsin, Record({{"AUTHNAME", "Tam"}}), Archive("red.ozf", kRed)), FO_OK);
    // Mallory skips the wizard's check and even claims the file in the record he sends.
    FFTP_META claim = Record({{"AUTHNAME", "Mal"}, {"Orig", "Mallory"}});
    // Ownership is judged by the sender kept with the stored entry. If the Orig in the record sent
    // counted, this claim would pass.
    EXPECT_EQ(
        api.FO_UpdateFileAndMetaData(mallory, claim, Archive("red.ozf", kBlue).c_str(), -1, -1),
        FO_ERROR_NOT_OWNER);
    std::string text = api.FO_TranslateError(mallory, FO_ERROR_NOT_OWNER);
    EXPECT_NE(text.find("another account"), std::string::npos) << text;
    FFTP_META stored = Stored("red.ozf");
    EXPECT_EQ(Value(stored, "AUTHNAME"), "Tam");
    EXPECT_EQ(Value(stored, "Orig"), "Tamsin");
    EXPECT_EQ(Download("red.ozf"), kRed);

    // The same claim sent by Tamsin for a name that is not stored: an update does not fall back to
    // creating the entry.
    EXPECT_EQ(
        api.FO_UpdateFileAndMetaData(tamsin, claim, Archive("blue.ozf", kBlue).c_str(), -1, -1),
        FO_ERROR_NOT_FOUND)
        << "an update needs a stored file";
}

TEST_F(StoreTest, HostileNamesAreRefusedAndNothingIsWrittenOutside) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    EXPECT_EQ(Upload(tamsin, Record({{"AUTHNAME", "Tam"}}), Archive("red.ozf", kRed)), FO_OK);
    // An absolute path to a spot beside the exchange, inside the folder that
    // FilesOutsideTheExchange searches, so a file written there would be found.
    std::string outsideFile = m_exchange->Path() + "\\outside.ozf";
    // Seen from the Files folder, one ".." leads into the exchange itself and two lead out of it.
    // The others use Windows naming rules: a drive without a root, a network share, device names
    // that stay devices with an extension, a trailing dot that Windows drops, a colon that opens a
    // stream of red.ozf, and 300 characters where a file name may have 255.
    const std::string names[] = {
        "..\\outside.ozf",
        "..\\..\\outside.ozf",
        "../outside.ozf",
        "Files\\..\\..\\outside.ozf",
        "..\\Accounts\\tamsin.account",
        outsideFile,
        "C:outside.ozf",
        "\\\\server\\share\\outside.ozf",
        "CON",
        "nul.ozf",
        "..",
        "",
        "red.ozf.",
        "red.ozf:stream",
        std::string(300, 'a'),
    };
    std::string dest = *m_sources / "dest.bin";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        FFTP_META record = 0;
        EXPECT_EQ(api.FO_GetMetaDataViaAbort(tamsin, name.c_str(), &record, "Looking..."),
                  FO_ERROR_BAD_NAME);
        EXPECT_EQ(api.FO_GetMetaData(tamsin, name.c_str(), &record), FO_ERROR_BAD_NAME);
        EXPECT_EQ(record, 0u);
        EXPECT_EQ(api.FO_GetFile(tamsin, name.c_str(), dest.c_str(), nullptr, nullptr),
                  FO_ERROR_BAD_NAME);
        // A refused name must not leave even an empty file at the destination.
        EXPECT_FALSE(FileExists(dest));
    }
    // Uploads take the name of the archive's file: names it cannot have are refused too.
    const char* fileNames[] = {"CON", "nul.ozf", "red.ozf.", "a:b"};
    for (const char* fileName : fileNames) {
        SCOPED_TRACE(fileName);
        std::string path = *m_sources / fileName;
        EXPECT_EQ(Upload(tamsin, Record({{"AUTHNAME", "x"}}), path), FO_ERROR_BAD_NAME);
        EXPECT_EQ(api.FO_UpdateFileAndMetaData(tamsin, Record({}), path.c_str(), -1, -1),
                  FO_ERROR_BAD_NAME);
    }
    // A path that ends in a backslash has no last part, so the name would be empty.
    EXPECT_EQ(Upload(tamsin, Record({}), m_sources->Path() + "\\"), FO_ERROR_BAD_NAME);
    // Checked once after all the attempts, and the entry stored at the start must have come
    // through them unchanged.
    EXPECT_TRUE(FilesOutsideTheExchange().empty());
    EXPECT_EQ(StoredFileNames(), std::vector<std::string>{"red.ozf.entry"});
    EXPECT_EQ(Download("red.ozf"), kRed);
}

// A name that would pass for another's (a soft hyphen, not shown: byte 0xAD of code page 1252)
// is refused before anything is sent, and FO_TranslateError names the character as the exchange
// service does.
TEST_F(StoreTest, UploadsUnderANameHoldingACharacterNoNameMayHoldAreRefused) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    // A hex escape in C++ takes in every hex digit that follows. Here the "i" ends it after AD; a
    // letter from a to f in its place would become part of the escape and change the byte.
    const std::string path = Archive("Sk\xADin.ozf", kRed);
    const char* text =
        "The name holds U+00AD, a character that is not shown: choose another name.";
    // The text is asked for after each of the two calls, so upload and update must both leave it
    // with the object.
    EXPECT_EQ(Upload(tamsin, Record({{"AUTHNAME", "Tam"}}), path), FO_ERROR_NAME_REFUSED);
    EXPECT_STREQ(api.FO_TranslateError(tamsin, FO_ERROR_NAME_REFUSED), text);
    EXPECT_EQ(api.FO_UpdateFileAndMetaData(tamsin, Record({}), path.c_str(), -1, -1),
              FO_ERROR_NAME_REFUSED);
    EXPECT_STREQ(api.FO_TranslateError(tamsin, FO_ERROR_NAME_REFUSED), text);
    // The kept text is this status's alone.
    EXPECT_STRNE(api.FO_TranslateError(tamsin, FO_ERROR_SERVICE_REFUSED), text);
    EXPECT_TRUE(StoredFileNames().empty());
}

TEST_F(StoreTest, FailedWritesLeaveTheOldPairAndNoTemporaryFile) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    EXPECT_EQ(Upload(tamsin, Record({{"AUTHNAME", "Tam"}}), Archive("red.ozf", kRed)), FO_OK);
    // The folder "gone" does not exist, but the last part of the path is the stored name red.ozf.
    // The update therefore finds its entry and fails only when it comes to read the archive.
    std::string missing = *m_sources / "gone\\red.ozf";
    EXPECT_EQ(api.FO_UpdateFileAndMetaData(tamsin, Record({{"AUTHNAME", "New"}}), missing.c_str(),
                                           -1, -1),
              FO_ERROR_SOURCE_UNREADABLE);
    EXPECT_EQ(Upload(tamsin, Record({}), *m_sources / "gone.ozf"), FO_ERROR_SOURCE_UNREADABLE);

    // A write that fails halfway, as on a full disk, over the stored entry and as a new file.
    std::string files = Exchange() + "\\Files";
    // The entry's raw bytes, compared again after each kind of failure. They must not be empty, or
    // two failed reads would compare equal and prove nothing.
    std::vector<unsigned char> before = ReadBytes(files + "\\red.ozf.entry");
    ASSERT_FALSE(before.empty());
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replace" : "new");
        const char* target = replace ? "red.ozf.entry" : "half.ozf.entry";
        // The callback writes 8 bytes and then answers false, which WriteFileAtomically must turn
        // into FO_ERROR_EXCHANGE_IO. With replace true the old entry has to stay; with replace
        // false half.ozf.entry must not appear at all.
        EXPECT_EQ(orvfftp::WriteFileAtomically(files, target, replace,
                                               [](HANDLE file) {
                                                   DWORD written = 0;
                                                   WriteFile(file, "OXF1half", 8, &written,
                                                             nullptr);
                                                   return false;
                                               }),
                  FO_ERROR_EXCHANGE_IO);
    }
    EXPECT_EQ(ReadBytes(files + "\\red.ozf.entry"), before);
    EXPECT_EQ(StoredFileNames(), std::vector<std::string>{"red.ozf.entry"});
    FFTP_META stored = Stored("red.ozf");
    EXPECT_EQ(Value(stored, "AUTHNAME"), "Tam");
    EXPECT_EQ(Download("red.ozf"), kRed);

    // A whole write under a name that is taken: the old file stays, the temporary file goes.
    EXPECT_EQ(
        orvfftp::WriteFileAtomically(files, "red.ozf.entry", false, [](HANDLE) { return true; }),
        FO_ERROR_NAME_TAKEN);
    EXPECT_EQ(ReadBytes(files + "\\red.ozf.entry"), before);
    EXPECT_EQ(StoredFileNames(), std::vector<std::string>{"red.ozf.entry"});
}

TEST_F(StoreTest, DamagedEntriesAndLeftoverTemporaryFilesAreNeverServed) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    EXPECT_EQ(Upload(tamsin, Record({{"FileDataType", kSkin}}), Archive("red.ozf", kRed)), FO_OK);
    EXPECT_EQ(Upload(tamsin, Record({{"FileDataType", kSkin}}), Archive("blue.ozf", kBlue)), FO_OK);
    std::string files = Exchange() + "\\Files";
    std::vector<unsigned char> blue = ReadBytes(files + "\\blue.ozf.entry");
    // Blue cut short, as a copy by hand that stopped; a crash's temporary file beside it.
    ASSERT_TRUE(WriteBytes(files + "\\blue.ozf.entry",
                           std::vector<unsigned char>(blue.begin(), blue.end() - 10)));
    // The listing at the end must pass over this file: it expects 2 records, red and blue, and not
    // 3.
    ASSERT_TRUE(WriteBytes(files + "\\orv1A2B.tmp", std::vector<unsigned char>(100, 'x')));
    FFTP_META record = 0;
    // A length that does not fit is noticed even when only the record is asked for, although the
    // missing 10 bytes are at the far end of the entry.
    EXPECT_EQ(api.FO_GetMetaData(tamsin, "blue.ozf", &record), FO_ERROR_EXCHANGE_IO);
    EXPECT_EQ(record, 0u);
    std::string dest = *m_sources / "received.ozf";
    EXPECT_EQ(api.FO_GetFile(tamsin, "blue.ozf", dest.c_str(), nullptr, nullptr),
              FO_ERROR_EXCHANGE_IO);
    EXPECT_FALSE(FileExists(dest));
    // Blue's bytes changed but not its length: the CRC finds it, and the copy goes.
    blue[blue.size() - 5] ^= 0xFF;
    ASSERT_TRUE(WriteBytes(files + "\\blue.ozf.entry", blue));
    EXPECT_EQ(api.FO_GetFile(tamsin, "blue.ozf", dest.c_str(), nullptr, nullptr),
              FO_ERROR_EXCHANGE_IO);
    EXPECT_FALSE(FileExists(dest));
    FFTP_LIST list = 0;
    ASSERT_EQ(api.FO_DownloadMetaList(tamsin, nullptr, &list), FO_OK);
    // Listing does not read the archives through, so blue is still counted here although
    // FO_GetFile refuses it.
    EXPECT_EQ(api.FFTP_GetNumMetaInList(list), 2u) << "blue's header is whole, red untouched";
    EXPECT_EQ(api.FFTP_ReleaseMetaList(list), 0u);
}

// What one thread needs. The event is only borrowed: RunAtOnce owns it, and both racers live in
// its frame.
struct Racer {
    std::function<void()> body;
    HANDLE start;
};

DWORD WINAPI RunRacer(LPVOID parameter) {
    auto* racer = static_cast<Racer*>(parameter);
    WaitForSingleObject(racer->start, INFINITE);
    racer->body();
    return 0;
}

// Runs both bodies on threads of their own, released at the same moment; false when they have
// not ended by the deadline.
bool RunAtOnce(std::function<void()> first, std::function<void()> second, DWORD timeoutMs) {
    // Manual reset and not yet signalled, so one SetEvent lets both threads through. An auto-reset
    // event would release only one of them, and the wait for the other would never end.
    EventHandle start(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Racer racers[] = {{std::move(first), start.Get()}, {std::move(second), start.Get()}};
    ThreadHandle owners[2];
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i) {
        owners[i].Reset(CreateThread(nullptr, 0, RunRacer, &racers[i], 0, nullptr));
        threads[i] = owners[i].Get();
    }
    // Set only after both threads have been made, so that neither body gets a head start while the
    // other thread is still being created.
    SetEvent(start.Get());
    // TRUE waits for both threads, not for whichever ends first. A false result means that they
    // were late, not that they were given up: the function still returns only after both have
    // ended.
    bool ended = WaitForMultipleObjects(2, threads, TRUE, timeoutMs) == WAIT_OBJECT_0;
    if (!ended) // the racers use this frame: they must end before it goes
        WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    return ended;
}

TEST_F(StoreTest, TwoUploadsOfOneNameAtOnceLeaveOneWholeEntry) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    FO_OBJECT mallory = SignedIn("Mallory");
    // Both archives must be called red.ozf, since the name comes from the path, so the second one
    // needs a folder of its own.
    TestDir other;
    // 3 << 20 is 3,145,728 bytes, more than fifteen times the size of kRed, so the two uploads
    // differ clearly in how long they write.
    std::vector<unsigned char> big = MixedBytes(3 << 20, 3);
    std::string malloryPath = other / "red.ozf";
    ASSERT_TRUE(WriteBytes(malloryPath, big));
    // Records and archives are prepared before the race, on the test's own thread, because Record
    // adds to m_records, which has no lock. Each body then writes only to its own status.
    FFTP_META tamsinRecord = Record({{"AUTHNAME", "Tam"}});
    FFTP_META malloryRecord = Record({{"AUTHNAME", "Mal"}});
    std::string tamsinPath = Archive("red.ozf", kRed);
    FO_STATUS tamsinStatus = 1, malloryStatus = 1;
    ASSERT_TRUE(RunAtOnce(
        [&] {
            FFTP_META sent = tamsinRecord;
            tamsinStatus = api.FO_UploadNewFile(tamsin, &sent, tamsinPath.c_str(), -1, -1);
        },
        [&] {
            FFTP_META sent = malloryRecord;
            malloryStatus = api.FO_UploadNewFile(mallory, &sent, malloryPath.c_str(), -1, -1);
        },
        120000));
    std::vector<FO_STATUS> statuses = {tamsinStatus, malloryStatus};
    // Either side may win, so the statuses are sorted before they are compared. The check demands
    // exactly one success and one FO_ERROR_NAME_TAKEN; two successes fail it, and so does any
    // other error.
    std::sort(statuses.begin(), statuses.end());
    ASSERT_EQ(statuses, (std::vector<FO_STATUS>{FO_OK, FO_ERROR_NAME_TAKEN}));
    bool tamsinWon = tamsinStatus == FO_OK;
    FFTP_META stored = Stored("red.ozf");
    // Sender, record and archive must all come from the same winner. One sender's record with the
    // other's bytes would fail here.
    EXPECT_EQ(Value(stored, "Orig"), tamsinWon ? "Tamsin" : "Mallory");
    EXPECT_EQ(Value(stored, "AUTHNAME"), tamsinWon ? "Tam" : "Mal");
    EXPECT_EQ(Download("red.ozf"), tamsinWon ? kRed : big);
    EXPECT_EQ(StoredFileNames(), std::vector<std::string>{"red.ozf.entry"});
}

TEST_F(StoreTest, TwoCreationsOfOneAccountAtOnceLeaveOneAccount) {
    exchange::AccountRecord accounts[2];
    // The names differ only in letter case and so stand for one account. The salts, filled with
    // 0x11 and 0x22, show whose record was stored.
    accounts[0].name = "Tamsin";
    accounts[1].name = "TAMSIN";
    std::memset(accounts[0].salt, 0x11, sizeof accounts[0].salt);
    std::memset(accounts[1].salt, 0x22, sizeof accounts[1].salt);
    FO_STATUS made[2] = {1, 1};
    ASSERT_TRUE(RunAtOnce([&] { made[0] = orvfftp::CreateAccount(accounts[0]); },
                          [&] { made[1] = orvfftp::CreateAccount(accounts[1]); }, 60000));
    std::vector<FO_STATUS> statuses = {made[0], made[1]};
    std::sort(statuses.begin(), statuses.end());
    ASSERT_EQ(statuses, (std::vector<FO_STATUS>{FO_OK, FO_ERROR_NAME_TAKEN}));
    const exchange::AccountRecord& winner = made[0] == FO_OK ? accounts[0] : accounts[1];
    exchange::AccountRecord stored;
    // Looked up in a third spelling, while the name that comes back must be the winner's own.
    ASSERT_EQ(orvfftp::FindAccount("tamsin", stored), FO_OK);
    EXPECT_EQ(stored.name, winner.name);
    EXPECT_EQ(std::memcmp(stored.salt, winner.salt, sizeof stored.salt), 0);
    // Counts the files of the whole exchange: neither the loser's account nor a temporary file may
    // remain.
    EXPECT_EQ(ExchangeFiles().size(), 1u);
}

// Collects each (done, total) pair reported. stopAt counts from 1, as it is compared after the
// call has been recorded; the default SIZE_MAX is never reached, so the download runs to its end.
struct Progress {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    size_t stopAt = SIZE_MAX; // the call that answers 0
};

uint32_t ORVFFTP_CALL RecordProgress(void* context, uint32_t done, uint32_t total) {
    auto* progress = static_cast<Progress*>(context);
    progress->calls.emplace_back(done, total);
    // Answering 0 asks for the download to stop, 1 lets it go on.
    return progress->calls.size() == progress->stopAt ? 0 : 1;
}

TEST_F(StoreTest, GetFileReportsProgressAndAStopLeavesNoFile) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    std::vector<unsigned char> bytes = MixedBytes(300000, 4);
    EXPECT_EQ(Upload(tamsin, Record({}), Archive("red.ozf", bytes)), FO_OK);
    FO_OBJECT reader = NewObject(); // downloads need no sign-in
    std::string dest = *m_sources / "received.ozf";

    Progress whole;
    ASSERT_EQ(api.FO_GetFile(reader, "red.ozf", dest.c_str(), RecordProgress, &whole), FO_OK);
    EXPECT_EQ(ReadBytes(dest), bytes);
    // With at least three reports, the stop at the second one below comes in the middle of the
    // copy and not at its end.
    ASSERT_GE(whole.calls.size(), 3u) << "copied in chunks";
    for (size_t i = 0; i < whole.calls.size(); ++i) {
        // The total stays the same in each report while the count done grows strictly, and the
        // last report must reach the full 300000.
        EXPECT_EQ(whole.calls[i].second, bytes.size());
        if (i > 0) {
            EXPECT_GT(whole.calls[i].first, whole.calls[i - 1].first);
        }
    }
    EXPECT_EQ(whole.calls.back().first, bytes.size());

    Progress stopped;
    // Exactly two calls are expected afterwards, so no further report may follow the one that
    // answered 0.
    stopped.stopAt = 2;
    EXPECT_EQ(api.FO_GetFile(reader, "red.ozf", dest.c_str(), RecordProgress, &stopped),
              FO_ERROR_TRANSFER_CANCELLED);
    EXPECT_EQ(stopped.calls.size(), 2u);
    // The first download was still lying at dest when this one began, so a stopped transfer also
    // costs the file that was there before. A name that is not stored, tried next, leaves the
    // destination alone.
    EXPECT_FALSE(FileExists(dest)) << "a stopped download leaves no file";

    // A name not stored leaves an existing file at destPath alone.
    ASSERT_TRUE(WriteBytes(dest, {1, 2, 3}));
    EXPECT_EQ(api.FO_GetFile(reader, "blue.ozf", dest.c_str(), RecordProgress, &whole),
              FO_ERROR_NOT_FOUND);
    EXPECT_EQ(ReadBytes(dest), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(api.FO_GetFile(0, "red.ozf", dest.c_str(), nullptr, nullptr), FO_ERROR_BAD_HANDLE);
    EXPECT_EQ(api.FO_GetFile(reader, "red.ozf", nullptr, nullptr, nullptr), FO_ERROR_BAD_ARGUMENT);
}

TEST_F(StoreTest, MetaListFiltersByDataTypeWithNameAndSize) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    FO_OBJECT mallory = SignedIn("Mallory");
    // Uploaded in the order Cyan, b, a, d, while the list below has to give a.ozf before Cyan.ozf.
    // Sorting by plain byte values would put the capital C first, so the order must ignore letter
    // case.
    EXPECT_EQ(Upload(mallory, Record({{"FileDataType", kSkin}, {"AUTHNAME", "C"}}),
                     Archive("Cyan.ozf", kBlue)),
              FO_OK);
    EXPECT_EQ(Upload(tamsin, Record({{"FileDataType", kFace}}), Archive("b.ozf", kRed)), FO_OK);
    EXPECT_EQ(Upload(tamsin, Record({{"FileDataType", kSkin}, {"AUTHNAME", "A"}}),
                     Archive("a.ozf", kRed)),
              FO_OK);
    EXPECT_EQ(Upload(tamsin, Record({{"AUTHNAME", "untyped"}}), Archive("d.ozf", kRed)), FO_OK);
    FO_OBJECT reader = NewObject();

    FFTP_LIST skins = 0;
    ASSERT_EQ(api.FO_DownloadMetaList(reader, "gorvath_SKINFILE", &skins), FO_OK);
    ASSERT_EQ(api.FFTP_GetNumMetaInList(skins), 2u);
    FFTP_META first = api.FFTP_Get1MetaFromList(skins, 0);
    FFTP_META second = api.FFTP_Get1MetaFromList(skins, 1);
    // Each record taken from the list has to be released apart from the list itself, so both go to
    // m_records.
    m_records.insert(m_records.end(), {first, second});
    EXPECT_EQ(Value(first, "FileName"), "a.ozf");
    // The uploader set neither FileName nor FileSize: the listing supplies them, the size as
    // decimal text, "200000" for kRed.
    EXPECT_EQ(Value(first, "FileSize"), std::to_string(kRed.size()));
    EXPECT_EQ(Value(first, "Orig"), "Tamsin");
    EXPECT_EQ(Value(first, "AUTHNAME"), "A");
    EXPECT_EQ(Value(second, "FileName"), "Cyan.ozf");
    EXPECT_EQ(Value(second, "FileSize"), std::to_string(kBlue.size()));
    EXPECT_EQ(Value(second, "Orig"), "Mallory");
    EXPECT_EQ(api.FFTP_Get1MetaFromList(skins, 2), 0u);
    EXPECT_EQ(api.FFTP_ReleaseMetaList(skins), 0u);
    // A released list handle must still be answered, with a count of 0.
    EXPECT_EQ(api.FFTP_GetNumMetaInList(skins), 0u);
    EXPECT_EQ(Value(first, "FileName"), "a.ozf") << "a record taken from a list outlives it";

    struct Case {
        const char* dataType;
        size_t count;
    };
    // Without a type all 4 files are listed, d.ozf included, though it has no type at all. A type
    // that no file has is not an error: it gives FO_OK and a real, empty list that must be
    // released like the others.
    const Case cases[] = {{nullptr, 4}, {"", 4}, {kFace, 1}, {"Gorvath_logofile", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataType ? c.dataType : "(null)");
        FFTP_LIST list = 0;
        ASSERT_EQ(api.FO_DownloadMetaList(reader, c.dataType, &list), FO_OK);
        EXPECT_NE(list, 0u);
        EXPECT_EQ(api.FFTP_GetNumMetaInList(list), c.count);
        EXPECT_EQ(api.FFTP_ReleaseMetaList(list), 0u);
    }
    FFTP_LIST freed = 0;
    ASSERT_EQ(api.FO_DownloadMetaList(reader, nullptr, &freed), FO_OK);
    auto freeList = Library().Find<void(ORVFFTP_CALL*)(FO_OBJECT, FFTP_LIST)>("FO_FreeMetaList");
    ASSERT_NE(freeList, nullptr);
    // The function returns nothing, so its effect is read from the count: still 4 after a null
    // object, 0 after a valid one.
    freeList(0, freed);
    EXPECT_EQ(api.FFTP_GetNumMetaInList(freed), 4u) << "a bad object frees nothing";
    freeList(reader, freed);
    EXPECT_EQ(api.FFTP_GetNumMetaInList(freed), 0u);

    // Starts as 5 so that the reset to 0 on failure can be seen.
    FFTP_LIST list = 5;
    EXPECT_EQ(api.FO_DownloadMetaList(0, nullptr, &list), FO_ERROR_BAD_HANDLE);
    EXPECT_EQ(list, 0u);
    EXPECT_EQ(api.FO_DownloadMetaList(reader, nullptr, nullptr), FO_ERROR_BAD_ARGUMENT);
}

// A search a page at a time: by text in the name, author or description, by data type, with
// pages of a given size walked by their cursors; a query it cannot read is refused.
TEST_F(StoreTest, SearchGivesPagesOfTheMatchingFiles) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    const struct {
        const char* name;
        SearchKeys keys;
    } stored[] = {
        {"a.ozf", {{"FileDataType", kSkin}, {"AUTHNAME", "Red Ann"}}},
        {"b.ozf", {{"FileDataType", kFace}, {"OBJDESC", "a RED face"}}},
        {"Cyan.ozf", {{"FileDataType", kSkin}, {"AUTHNAME", "C"}}},
        {"d.ozf", {{"AUTHNAME", "untyped"}}},
        {"e.ozf", {{"FileDataType", kSkin}}},
        {"redder.ozf", {{"FileDataType", kFace}}},
    };
    for (const auto& file : stored)
        ASSERT_EQ(Upload(tamsin, Record(file.keys), Archive(file.name, kRed)), FO_OK) << file.name;
    using Pages = std::vector<std::vector<std::string>>;
    // Each case gives the query and the names expected on each page. A limit of 2 splits the six
    // files into three pages, with no empty fourth although the last is full. "red" finds a.ozf by
    // its author, b.ozf by its description and redder.ozf by its name, whatever the case. "r*d"
    // finds nothing because the star is an ordinary character; the result is then one empty page.
    const struct {
        SearchKeys keys;
        Pages pages;
    } cases[] = {
        {{}, {{"a.ozf", "b.ozf", "Cyan.ozf", "d.ozf", "e.ozf", "redder.ozf"}}},
        {{{"SearchLimit", "2"}},
         {{"a.ozf", "b.ozf"}, {"Cyan.ozf", "d.ozf"}, {"e.ozf", "redder.ozf"}}},
        {{{"SearchText", "red"}}, {{"a.ozf", "b.ozf", "redder.ozf"}}},
        {{{"SearchText", "red"}, {"SearchLimit", "1"}}, {{"a.ozf"}, {"b.ozf"}, {"redder.ozf"}}},
        {{{"FileDataType", "GORVATH_skinfile"}, {"SearchLimit", "2"}},
         {{"a.ozf", "Cyan.ozf"}, {"e.ozf"}}},
        {{{"FileDataType", kFace}, {"SearchText", "red"}}, {{"b.ozf", "redder.ozf"}}},
        {{{"SearchText", "r*d"}}, {{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.empty() ? "(all)" : c.keys[0].first + "=" + c.keys[0].second);
        FO_STATUS status = 0;
        EXPECT_EQ(SearchPages(api, NewObject(), c.keys, status), c.pages);
        EXPECT_EQ(status, FO_OK);
    }
    // Limits out of range are refused, not brought into range. A refusal gives no page at all,
    // unlike a search without matches, which gives one empty page.
    for (const char* limit : {"0", "201", "x"}) {
        SCOPED_TRACE(limit);
        FO_STATUS status = 0;
        EXPECT_EQ(SearchPages(api, NewObject(), {{"SearchLimit", limit}}, status), Pages{});
        EXPECT_EQ(status, FO_ERROR_BAD_ARGUMENT);
    }
    // A folder serves its files by name alone.
    const SearchKeys orders[] = {{{"SearchSort", "downloads"}},
                                 {{"SearchSort", "name"}, {"SearchOrder", "desc"}},
                                 {{"SearchSort", "size"}}};
    for (const SearchKeys& keys : orders) {
        SCOPED_TRACE(keys[0].second);
        FO_STATUS status = 0;
        EXPECT_EQ(SearchPages(api, NewObject(), keys, status), Pages{});
        EXPECT_EQ(status, FO_ERROR_BAD_ARGUMENT);
    }
    {
        FO_STATUS status = 0;
        EXPECT_EQ(SearchPages(api, NewObject(), {{"SearchSort", "name"}, {"SearchOrder", "asc"}},
                              status),
                  cases[0].pages);
        EXPECT_EQ(status, FO_OK);
    }
    // Nor has it pictures.
    char picture[16] = {};
    uint32_t size = 5;
    // A well-formed picture path, 64 hex digits after "sha256:", so the answer is
    // FO_ERROR_NOT_FOUND. The malformed paths below get FO_ERROR_BAD_ARGUMENT instead. In both
    // cases the size, preset to 5, must come back as 0.
    const std::string path = "/v1/pictures/sha256:" + std::string(64, 'a');
    EXPECT_EQ(api.FO_GetPicture(NewObject(), path.c_str(), picture, sizeof picture, &size),
              FO_ERROR_NOT_FOUND);
    EXPECT_EQ(size, 0u);
    for (const char* bad : {"/v1/pictures/", "/v1/blobs/sha256:aa", "/v1/pictures/../x",
                            "/v1/pictures/sha256:zz"}) {
        SCOPED_TRACE(bad);
        size = 5;
        EXPECT_EQ(api.FO_GetPicture(NewObject(), bad, picture, sizeof picture, &size),
                  FO_ERROR_BAD_ARGUMENT);
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(api.FO_GetPicture(NewObject(), path.c_str(), nullptr, 16, &size),
              FO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(api.FO_GetPicture(0, path.c_str(), picture, sizeof picture, &size),
              FO_ERROR_BAD_HANDLE);
    FFTP_LIST list = 7;
    // The query is itself a record handle, so 0 counts as a bad handle and not as a search for
    // everything.
    EXPECT_EQ(api.FO_Search(NewObject(), 0, &list), FO_ERROR_BAD_HANDLE);
    EXPECT_EQ(list, 0u);
    EXPECT_EQ(api.FO_Search(0, 0, &list), FO_ERROR_BAD_HANDLE);
}

// The wait text shows in a window of the library's own, owned by the dialog parent, while the
// exchange is asked; it is gone when the answer comes.
struct WaitWindowSeen {
    std::string text;
    std::string windowClass; // of the window that holds the text
    HWND owner = nullptr;
    HWND window = nullptr;
};
// A hook procedure is given no context pointer, so the watcher finds its results through this
// global. Null means that nothing is being watched.
WaitWindowSeen* g_seen = nullptr;
const char kWaitText[] =
    "Checking Server for existing file(s). Please wait, this will only take a moment...";

// Windows calls this while a window is being created, when its text, style and parent can be read
// from the creation data. It only records what it sees.
LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_seen != nullptr) {
        const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        // The name field may hold a resource number instead of a pointer, and strcmp would then
        // read from an invalid address, so that is tested first.
        if (create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName) &&
            std::strcmp(create->lpszName, kWaitText) == 0) {
            g_seen->text = create->lpszName;
            char windowClass[64] = {};
            GetClassNameA(create->hwndParent, windowClass, sizeof windowClass);
            g_seen->windowClass = windowClass;
            // The text may belong to the wait window itself or to a control inside it. A top-level
            // window is recorded as it is; for a child its parent is recorded, so that IsWindow
            // can later be asked about the whole window.
            g_seen->window = GetAncestor(reinterpret_cast<HWND>(wParam), GA_ROOT) ==
                                     reinterpret_cast<HWND>(wParam)
                                 ? reinterpret_cast<HWND>(wParam)
                                 : create->hwndParent;
        }
        // For a popup, hwndParent is the owner and not a parent. The first owned popup decides,
        // whatever its text, since the text may only appear in a control created later.
        if ((create->style & WS_POPUP) && create->hwndParent != nullptr && g_seen->owner == nullptr)
            g_seen->owner = create->hwndParent;
    }
    // The result has to be passed on: a nonzero answer to HCBT_CREATEWND would stop the window
    // from being created.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(StoreTest, LookingUpShowsTheWaitTextOwnedByTheDialogParent) {
    FO_OBJECT tamsin = SignedIn("Tamsin");
    HWND parent = CreateWindowExA(0, "STATIC", "wizard", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    api.FO_SetDialogParent(tamsin, parent);
    WaitWindowSeen seen;
    g_seen = &seen;
    // The hook covers only the thread that sets it, so the wait window is seen only if the library
    // creates it on the calling thread.
    HHOOK hook = SetWindowsHookExA(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    FFTP_META record = 0;
    FO_STATUS status = api.FO_GetMetaDataViaAbort(tamsin, "red.ozf", &record, kWaitText);
    UnhookWindowsHookEx(hook);
    // seen is a local variable, so the global must not keep pointing to it. The checks follow once
    // the hook is gone.
    g_seen = nullptr;
    EXPECT_EQ(status, FO_OK);
    EXPECT_EQ(seen.text, kWaitText);
    EXPECT_EQ(seen.owner, parent);
    EXPECT_NE(seen.windowClass, kDialogClass) << "not to be taken for a box to answer";
    EXPECT_FALSE(seen.windowClass.empty());
    ASSERT_NE(seen.window, nullptr);
    EXPECT_FALSE(IsWindow(seen.window)) << "the wait window is gone after the answer";
    DestroyWindow(parent);
}

TEST_F(StoreTest, ExchangeSettingThatIsNotAFullPathIsRefused) {
    FO_OBJECT reader = NewObject();
    // With "C:\" in front the path is 3 characters over the limit, so it is refused for its length
    // alone, being a full path otherwise.
    const std::string tooLong = "C:\\" + std::string(orvfftp::kMaxExchangeFolderLength, 'x');
    // A drive without its root ("C:exchange") or a root without its drive ("\\exchange") would
    // name a folder relative to each program's current folder.
    for (const std::string& setting :
         {std::string("exchange"), std::string("..\\exchange"), std::string(), tooLong,
          std::string("C:exchange"), std::string("\\exchange")}) {
        SCOPED_TRACE(setting);
        // Lives for one pass of the loop and puts the former setting back at its end, so each bad
        // value is tried alone.
        ScopedRegistryValue bad = ScopedRegistryValue::Text(kExchangeKey, kExchangeValue, setting);
        FFTP_META record = 0;
        EXPECT_EQ(api.FO_GetMetaData(reader, "red.ozf", &record), FO_ERROR_EXCHANGE_IO);
        FFTP_LIST list = 0;
        EXPECT_EQ(api.FO_DownloadMetaList(reader, nullptr, &list), FO_ERROR_EXCHANGE_IO);
        EXPECT_EQ(list, 0u);
    }
}

TEST_F(StoreTest, WithoutTheSettingTheExchangeIsMadeInCommonApplicationData) {
    char common[MAX_PATH];
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common)));
    std::string orv = std::string(common) + "\\Orv";
    std::string folder = orv + "\\Trazzle\\Exchange";
    // Must be read before the first call, which creates the folder. The machine may already have
    // an Orv folder with other contents, and only one that this test brought about may be removed.
    bool existed = FileExists(orv);
    {
        // The block ends before the clean-up, so the setting is back in place before the default
        // folder is deleted.
        ScopedRegistryValue absent = ScopedRegistryValue::Absent(kExchangeKey, kExchangeValue);
        FO_OBJECT reader = NewObject();
        FFTP_META record = 0;
        // The answer is FO_ERROR_NOT_FOUND and not FO_ERROR_EXCHANGE_IO: even a lookup creates the
        // missing default folder, with Files inside it, and then finds it empty of that name.
        EXPECT_EQ(api.FO_GetMetaData(reader, "red.ozf", &record), FO_ERROR_NOT_FOUND);
        EXPECT_TRUE(FileExists(folder + "\\Files"));
    }
    if (!existed)
        RemoveTree(orv);
}

} // namespace
