// The built library against a real exchange service (started for these tests by
// exchange-service, behind nginx with TLS): sign-up and sign-in through the dialog, uploads new
// and by the owner, the statuses of every refusal, the catalogue, downloads resumed after a cut
// connection, checked against the digest, and none left behind when the service goes away
// mid-way; http:// to another machine refused; servers whose certificate or protocol is not
// good enough refused before any request reaches them.
#include "CuttingProxy.h"
#include "ExchangeFixture.h"
#include "OrvZipFile.h"
#include "SignInDriver.h"
#include "TestPaths.h"
#include "WindowDriver.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kSkin[] = "Gorvath_skinfile";
constexpr char kPassword[] = "Secret-42";

using Keys = std::vector<std::pair<std::string, std::string>>;

class ServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_library = new LoadedLibrary(BuiltLibraryPath("Orvfftp.dll"));
        s_api = new OrvfftpApi(*s_library);
    }
    static void TearDownTestSuite() {
        delete s_api;
        delete s_library;
    }
    void SetUp() override {
        ASSERT_TRUE(s_library->IsLoaded());
        ASSERT_TRUE(s_api->Complete());
        m_address = ExchangeServiceAddress();
        ASSERT_FALSE(m_address.empty()) << "no exchange service: TRAZZLE_SERVICE_URL_FILE";
        UseExchange(m_address);
        m_files = std::make_unique<TestDir>();
    }
    void TearDown() override {
        for (FFTP_META record : m_records)
            while (api.FFTP_ReleaseMetaData(record) != 0) {
            }
        for (FO_OBJECT object : m_objects)
            api.FO_DeleteFftpObject(object);
        m_setting.reset();
        m_files.reset();
    }

    void UseExchange(const std::string& setting) {
        m_setting.reset();
        m_setting = std::make_unique<ScopedRegistryValue>(
            ScopedRegistryValue::Text(kExchangeKey, kExchangeValue, setting));
    }
    FO_OBJECT NewObject() {
        FO_OBJECT object = api.FO_CreateFftpObject();
        m_objects.push_back(object);
        return object;
    }
    FO_OBJECT SignedIn(const std::string& name) {
        FO_OBJECT object = NewObject();
        EXPECT_EQ(SignInThroughDialog(api, object, name, kPassword), FO_OK) << name;
        return object;
    }
    FFTP_META Record(const Keys& keys) {
        FFTP_META record = api.FFTP_NewMetaData();
        for (const auto& [key, value] : keys)
            api.FFTP_SetMetaDataValue(record, key.c_str(), value.c_str(),
                                      static_cast<uint32_t>(value.size() + 1));
        m_records.push_back(record);
        return record;
    }
    // A valid archive named name with one member of size mixed bytes (seed), in the test folder.
    std::string Archive(const std::string& name, size_t size, unsigned seed) {
        std::string member = *m_files / ("member" + std::to_string(seed) + ".bmp");
        std::string path = *m_files / name;
        DeleteFileA(path.c_str());
        EXPECT_TRUE(WriteBytes(member, MixedBytes(size, seed)));
        OrvZipFile zip(path.c_str(), OZF_MODE_READWRITE);
        EXPECT_TRUE(zip.AddFile(member.c_str(), "skin.bmp"));
        EXPECT_TRUE(zip.Save());
        zip.Close();
        return path;
    }
    FO_STATUS Upload(FO_OBJECT object, const std::string& path, const Keys& keys) {
        FFTP_META record = Record(keys);
        return api.FO_UploadNewFile(object, &record, path.c_str(), -1, -1);
    }
    FFTP_META Stored(const std::string& name) {
        FFTP_META record = 0;
        EXPECT_EQ(api.FO_GetMetaDataViaAbort(NewObject(), name.c_str(), &record, "Looking..."),
                  FO_OK);
        if (record != 0)
            m_records.push_back(record);
        return record;
    }
    std::string Value(FFTP_META record, const char* key) {
        const char* value = api.FFTP_GetMetaDataValue(record, key, 0);
        return value != nullptr ? value : "(none)";
    }
    std::string Text(FO_OBJECT object, FO_STATUS status) {
        const char* text = api.FO_TranslateError(object, status);
        return text != nullptr ? text : "(null)";
    }
    // The catalogue's keys of a file just stored, unrated and not yet fetched.
    void ExpectNewFilesCatalogue(FFTP_META record) {
        EXPECT_EQ(Value(record, "FileDownloads"), "0");
        EXPECT_EQ(Value(record, "FileRatings"), "0");
        EXPECT_EQ(Value(record, "FileRating"), "(none)");
        const std::string created = Value(record, "FileCreated");
        EXPECT_EQ(created.size(), std::strlen("2026-01-02T03:04:05.678Z")) << created;
        EXPECT_EQ(created.back(), 'Z') << created;
        EXPECT_EQ(Value(record, "FileUpdated"), created) << "never replaced";
    }
    // Every file in the download folder.
    std::vector<std::string> Downloads() const { return FilesBelow(m_downloads.Path()); }

    const OrvfftpApi& api = *s_api;
    std::string m_address;
    std::unique_ptr<TestDir> m_files;
    TestDir m_downloads;

private:
    std::unique_ptr<ScopedRegistryValue> m_setting;
    std::vector<FO_OBJECT> m_objects;
    std::vector<FFTP_META> m_records;
    static LoadedLibrary* s_library;
    static OrvfftpApi* s_api;
};

LoadedLibrary* ServiceTest::s_library = nullptr;
OrvfftpApi* ServiceTest::s_api = nullptr;

TEST_F(ServiceTest, SignUpUploadLookUpListAndFetch) {
    std::string user = UniqueName("Tam");
    FO_OBJECT tam = SignedIn(user);
    EXPECT_EQ(std::string(api.FO_GetUser(tam)), user);
    std::string name = UniqueName("Red") + ".ozf";
    std::string archive = Archive(name, 300000, 1);
    ASSERT_EQ(Upload(tam, archive,
                     {{"AUTHNAME", "Tam B."},
                      {"OBJDESC", "A red skin"},
                      {"FileDataType", kSkin},
                      {"Orig", "Mallory"}}),
              FO_OK);

    FFTP_META stored = Stored(name);
    ASSERT_NE(stored, 0u);
    EXPECT_EQ(Value(stored, "Orig"), user) << "the signed-in sender, not the caller's value";
    EXPECT_EQ(Value(stored, "AUTHNAME"), "Tam B.");
    EXPECT_EQ(Value(stored, "FileDataType"), kSkin);
    EXPECT_EQ(Value(stored, "AuthorName"), "(none)") << "the record is stored as it was made";
    ExpectNewFilesCatalogue(stored);

    FFTP_LIST list = 0;
    ASSERT_EQ(api.FO_DownloadMetaList(NewObject(), kSkin, &list), FO_OK);
    bool listed = false;
    for (uint32_t i = 0; i < api.FFTP_GetNumMetaInList(list); ++i) {
        FFTP_META record = api.FFTP_Get1MetaFromList(list, i);
        if (Value(record, "FileName") == name) {
            listed = true;
            EXPECT_EQ(Value(record, "AUTHNAME"), "Tam B.") << "listed from the wizard's keys";
            EXPECT_EQ(Value(record, "OBJDESC"), "A red skin");
            EXPECT_EQ(Value(record, "Orig"), user);
            EXPECT_EQ(Value(record, "FileSize"), std::to_string(ReadBytes(archive).size()));
            EXPECT_EQ(Value(record, "FileDigest").substr(0, 7), "sha256:");
            ExpectNewFilesCatalogue(record);
        }
        api.FFTP_ReleaseMetaData(record);
    }
    api.FFTP_ReleaseMetaList(list);
    EXPECT_TRUE(listed);

    std::string dest = m_downloads / "received.ozf";
    ASSERT_EQ(api.FO_GetFile(NewObject(), name.c_str(), dest.c_str(), nullptr, nullptr), FO_OK);
    EXPECT_EQ(ReadBytes(dest), ReadBytes(archive));
    EXPECT_EQ(Downloads(), std::vector<std::string>{dest}) << "no partial file stays";
}

// A search a page at a time on the service, as on a folder: the text in the name, author or
// description (the author and description as the wizard's keys hold them), the data type, pages
// walked by the service's cursors. The texts searched for are the test's own (a stem in every
// name, a word in one author and one description), so that files of other tests do not count.
TEST_F(ServiceTest, SearchGivesPagesOfTheMatchingFiles) {
    std::string stem = UniqueName("Srch");
    std::string word = UniqueName("word");
    std::string shouted = word;
    for (char& c : shouted)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    FO_OBJECT tam = SignedIn(UniqueName("Tam"));
    const struct {
        std::string name;
        Keys keys;
    } stored[] = {
        {stem + "a.ozf", {{"FileDataType", kSkin}, {"AUTHNAME", "Ann " + shouted}}},
        {stem + "b.ozf", {{"FileDataType", "Gorvath_facefile"}, {"OBJDESC", "a " + word}}},
        {stem + "c.ozf", {{"FileDataType", kSkin}}},
        {stem + "d.ozf", {{"FileDataType", kSkin}, {"OBJDESC", "plain"}}},
    };
    for (const auto& file : stored)
        ASSERT_EQ(Upload(tam, Archive(file.name, 1000, 9), file.keys), FO_OK) << file.name;
    using Pages = std::vector<std::vector<std::string>>;
    const struct {
        SearchKeys keys;
        Pages pages;
    } cases[] = {
        {{{"SearchText", stem}},
         {{stem + "a.ozf", stem + "b.ozf", stem + "c.ozf", stem + "d.ozf"}}},
        {{{"SearchText", stem}, {"SearchLimit", "3"}},
         {{stem + "a.ozf", stem + "b.ozf", stem + "c.ozf"}, {stem + "d.ozf"}}},
        {{{"SearchText", stem}, {"FileDataType", kSkin}, {"SearchLimit", "1"}},
         {{stem + "a.ozf"}, {stem + "c.ozf"}, {stem + "d.ozf"}}},
        {{{"SearchText", word}}, {{stem + "a.ozf", stem + "b.ozf"}}},
        {{{"SearchText", word}, {"FileDataType", "Gorvath_facefile"}}, {{stem + "b.ozf"}}},
        // The service's own orders, each paged by its own cursor.
        {{{"SearchText", stem}, {"SearchSort", "created"}, {"SearchOrder", "desc"}},
         {{stem + "d.ozf", stem + "c.ozf", stem + "b.ozf", stem + "a.ozf"}}},
        {{{"SearchText", stem}, {"SearchSort", "created"}, {"SearchOrder", "desc"},
          {"SearchLimit", "3"}},
         {{stem + "d.ozf", stem + "c.ozf", stem + "b.ozf"}, {stem + "a.ozf"}}},
        {{{"SearchText", stem}, {"SearchSort", "name"}, {"SearchOrder", "desc"},
          {"SearchLimit", "2"}},
         {{stem + "d.ozf", stem + "c.ozf"}, {stem + "b.ozf", stem + "a.ozf"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        FO_STATUS status = 0;
        EXPECT_EQ(SearchPages(api, NewObject(), c.keys, status), c.pages);
        EXPECT_EQ(status, FO_OK);
    }

    // The first page tells the total; a later one does not, and the keys go.
    FFTP_META query = api.FFTP_NewMetaData();
    ASSERT_NE(query, 0u);
    for (const auto& [key, value] : SearchKeys{{"SearchText", stem}, {"SearchLimit", "3"}})
        ASSERT_EQ(api.FFTP_SetMetaDataValue(query, key.c_str(), value.c_str(),
                                            static_cast<uint32_t>(value.size() + 1)),
                  FO_OK);
    FFTP_LIST list = 0;
    ASSERT_EQ(api.FO_Search(NewObject(), query, &list), FO_OK);
    api.FFTP_ReleaseMetaList(list);
    auto value = [&](const char* key) {
        const char* v = api.FFTP_GetMetaDataValue(query, key, 0);
        return v != nullptr ? std::string(v) : std::string("(none)");
    };
    EXPECT_EQ(value("SearchTotal"), "4");
    EXPECT_EQ(value("SearchTotalIsEstimate"), "0");
    const std::string next = value("SearchNext");
    ASSERT_EQ(api.FFTP_SetMetaDataValue(query, "SearchAfter", next.c_str(),
                                        static_cast<uint32_t>(next.size() + 1)),
              FO_OK);
    ASSERT_EQ(api.FO_Search(NewObject(), query, &list), FO_OK);
    api.FFTP_ReleaseMetaList(list);
    EXPECT_EQ(value("SearchTotal"), "(none)");
    EXPECT_EQ(value("SearchTotalIsEstimate"), "(none)");
    api.FFTP_ReleaseMetaData(query);
}

// A listed file's preview, made by the service of its bitmap, fetched into memory and bounded;
// a file without a picture lists none.
TEST_F(ServiceTest, APreviewIsListedAndFetchedIntoMemory) {
    const std::string stem = UniqueName("Pic");
    // A 2 x 2 bitmap of 24-bit pixels, rows padded to 4 bytes.
    std::vector<unsigned char> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                                      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
                                      0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0};
    for (int row = 0; row < 2; ++row)
        bmp.insert(bmp.end(), {0, 0, 255, 0, 255, 0, 0, 0});
    const std::string member = *m_files / "picture.bmp";
    const std::string pictured = *m_files / (stem + "a.ozf");
    ASSERT_TRUE(WriteBytes(member, bmp));
    {
        OrvZipFile zip(pictured.c_str(), OZF_MODE_READWRITE);
        ASSERT_TRUE(zip.AddFile(member.c_str(), "skin.bmp"));
        ASSERT_TRUE(zip.Save());
    }
    FO_OBJECT tam = SignedIn(UniqueName("Tam"));
    ASSERT_EQ(Upload(tam, pictured, {{"FileDataType", kSkin}}), FO_OK);
    ASSERT_EQ(Upload(tam, Archive(stem + "b.ozf", 100, 3), {{"FileDataType", kSkin}}), FO_OK);

    FFTP_META query = Record({{"SearchText", stem}});
    FFTP_LIST list = 0;
    ASSERT_EQ(api.FO_Search(NewObject(), query, &list), FO_OK);
    ASSERT_EQ(api.FFTP_GetNumMetaInList(list), 2u);
    FFTP_META a = api.FFTP_Get1MetaFromList(list, 0);
    FFTP_META b = api.FFTP_Get1MetaFromList(list, 1);
    const std::string preview = Value(a, "FilePreview");
    EXPECT_EQ(Value(b, "FilePreview"), "(none)") << "its skin.bmp is no bitmap";
    api.FFTP_ReleaseMetaData(a);
    api.FFTP_ReleaseMetaData(b);
    api.FFTP_ReleaseMetaList(list);
    ASSERT_EQ(preview.rfind("/v1/pictures/sha256:", 0), 0u) << preview;

    std::vector<unsigned char> bytes(64 * 1024, 0xAA);
    uint32_t size = 0;
    ASSERT_EQ(api.FO_GetPicture(NewObject(), preview.c_str(), bytes.data(),
                                static_cast<uint32_t>(bytes.size()), &size),
              FO_OK);
    ASSERT_GT(size, 4u);
    EXPECT_EQ(bytes[0], 0xFF) << "a JPEG";
    EXPECT_EQ(bytes[1], 0xD8);
    std::vector<unsigned char> small(size - 1, 0xAA);
    uint32_t smallSize = 9;
    EXPECT_EQ(api.FO_GetPicture(NewObject(), preview.c_str(), small.data(),
                                static_cast<uint32_t>(small.size()), &smallSize),
              FO_ERROR_BAD_ANSWER);
    EXPECT_EQ(smallSize, 0u);
    EXPECT_EQ(small, std::vector<unsigned char>(size - 1, 0xAA)) << "nothing written";
    const std::string missing = "/v1/pictures/sha256:" + std::string(64, '0');
    EXPECT_EQ(api.FO_GetPicture(NewObject(), missing.c_str(), bytes.data(),
                                static_cast<uint32_t>(bytes.size()), &size),
              FO_ERROR_NOT_FOUND);
    EXPECT_EQ(size, 0u);
}

TEST_F(ServiceTest, NameTakenAnotherOwnerAndTheOwnersReplacement) {
    std::string name = UniqueName("Blue") + ".ozf";
    FO_OBJECT first = SignedIn(UniqueName("First"));
    FO_OBJECT second = SignedIn(UniqueName("Second"));
    ASSERT_EQ(Upload(first, Archive(name, 20000, 2), {{"FileDataType", kSkin}}), FO_OK);

    EXPECT_EQ(Upload(second, Archive(name, 20000, 3), {{"FileDataType", kSkin}}),
              FO_ERROR_NAME_TAKEN);
    EXPECT_EQ(Upload(first, Archive(name, 20000, 3), {{"FileDataType", kSkin}}),
              FO_ERROR_NAME_TAKEN)
        << "a new upload never replaces, not even the owner's";
    FFTP_META stored = Stored(name);
    ASSERT_NE(stored, 0u);
    std::string changed = Archive(name, 25000, 4);
    EXPECT_EQ(api.FO_UpdateFileAndMetaData(second, stored, changed.c_str(), -1, -1),
              FO_ERROR_NOT_OWNER);
    api.FFTP_SetMetaDataValue(stored, "OBJDESC", "second version", 15);
    EXPECT_EQ(api.FO_UpdateFileAndMetaData(first, stored, changed.c_str(), -1, -1), FO_OK);
    EXPECT_EQ(Value(Stored(name), "OBJDESC"), "second version");
    std::string dest = m_downloads / "again.ozf";
    ASSERT_EQ(api.FO_GetFile(NewObject(), name.c_str(), dest.c_str(), nullptr, nullptr), FO_OK);
    EXPECT_EQ(ReadBytes(dest), ReadBytes(changed));

    std::string missing = UniqueName("Missing") + ".ozf";
    std::string other = Archive(missing, 1000, 5);
    EXPECT_EQ(api.FO_UpdateFileAndMetaData(first, stored, other.c_str(), -1, -1),
              FO_ERROR_NOT_FOUND);
    FFTP_META none = 0;
    EXPECT_EQ(api.FO_GetMetaDataViaAbort(NewObject(), missing.c_str(), &none, "..."), FO_OK);
    EXPECT_EQ(none, 0u) << "a name not stored is answered, the handle left null";
    EXPECT_EQ(api.FO_GetFile(NewObject(), missing.c_str(), dest.c_str(), nullptr, nullptr),
              FO_ERROR_NOT_FOUND);
}

TEST_F(ServiceTest, ACorruptArchiveIsRefusedWithTheServicesText) {
    FO_OBJECT tam = SignedIn(UniqueName("Tam"));
    std::string name = UniqueName("Broken") + ".ozf";
    std::string path = *m_files / name;
    ASSERT_TRUE(WriteBytes(path, MixedBytes(5000, 6)));
    EXPECT_EQ(Upload(tam, path, {{"FileDataType", kSkin}}), FO_ERROR_SERVICE_REFUSED);
    std::string text = Text(tam, FO_ERROR_SERVICE_REFUSED);
    EXPECT_NE(text, std::string(Text(0, FO_ERROR_SERVICE_REFUSED))) << "the service's own text";
    EXPECT_FALSE(text.empty());
    FFTP_META none = 0;
    EXPECT_EQ(api.FO_GetMetaDataViaAbort(NewObject(), name.c_str(), &none, "..."), FO_OK);
    EXPECT_EQ(none, 0u) << "nothing was stored";
    EXPECT_EQ(Upload(NewObject(), path, {}), FO_ERROR_NOT_SIGNED_IN);
}

// Signs in through the dialog with a wrong password for an existing account: the service does not
// say whether the name exists, so the dialog offers to create it; Yes finds the name taken.
TEST_F(ServiceTest, AWrongPasswordEndsTheDialogAsTheFolderDoes) {
    std::string user = UniqueName("Known");
    SignedIn(user);
    FO_OBJECT object = NewObject();
    SignInRun run(api, object);
    HWND dialog = run.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(EnterAndConfirm(dialog, user, "Wrong-password"));
    HWND question = run.WaitForQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_NE(MessageBoxText(question).find(user), std::string::npos);
    ASSERT_TRUE(PressButton(question, IDYES));
    FO_STATUS status = 0;
    ASSERT_TRUE(run.Finish(&status));
    EXPECT_EQ(status, FO_ERROR_SIGN_IN_FAILED);
    EXPECT_STREQ(api.FO_GetUser(object), "");
}

// Reads the dialog's explanation once it is no longer text.
std::string ExplanationOtherThan(HWND dialog, const std::string& text) {
    DWORD start = GetTickCount();
    std::string now;
    do {
        now = ControlText(dialog, kSignInExplanation);
        if (now != text)
            return now;
    } while (WaitForSingleObject(GetCurrentThread(), 20) == WAIT_TIMEOUT &&
             GetTickCount() - start < kSignInWaitMs);
    return now;
}

TEST_F(ServiceTest, ThePasswordRuleAndTheSignInLimitShowTheServicesTexts) {
    std::string user = UniqueName("Limit");
    FO_OBJECT object = NewObject();
    SignInRun run(api, object);
    HWND dialog = run.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    std::string welcome = ControlText(dialog, kSignInExplanation);

    // A new name with a short password: the service's rule is shown, the dialog stays.
    ASSERT_TRUE(EnterAndConfirm(dialog, user, "short"));
    HWND question = run.WaitForQuestion();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(PressButton(question, IDYES));
    EXPECT_EQ(ExplanationOtherThan(dialog, welcome), "A password has at least 8 characters.");

    // That was one failure for the name; four more, and the next try gets the limit's text,
    // whatever its password.
    for (const char* wrong : {"wrong-one", "wrong-two", "wrong-three", "wrong-four"}) {
        SCOPED_TRACE(wrong);
        ASSERT_TRUE(SetControlText(dialog, kSignInExplanation, ""));
        ASSERT_TRUE(EnterAndConfirm(dialog, user, wrong));
        HWND offer = run.WaitForQuestion();
        ASSERT_NE(offer, nullptr);
        ASSERT_TRUE(PressButton(offer, IDNO));
        EXPECT_NE(ExplanationOtherThan(dialog, "").find("password is wrong"), std::string::npos);
    }
    ASSERT_TRUE(SetControlText(dialog, kSignInExplanation, ""));
    ASSERT_TRUE(EnterAndConfirm(dialog, user, kPassword));
    std::string limited = ExplanationOtherThan(dialog, "");
    EXPECT_EQ(limited, "Too many failed sign-ins; try again later.");
    ASSERT_TRUE(PressButton(dialog, IDCANCEL));
    FO_STATUS status = 0;
    ASSERT_TRUE(run.Finish(&status));
    EXPECT_EQ(status, FO_ERROR_USER_CANCELLED);
}

TEST_F(ServiceTest, HttpToAnotherMachineAndAnUnreachableServiceAreRefused) {
    struct Case {
        std::string setting;
        FO_STATUS status;
    };
    const Case cases[] = {
        {"http://192.0.2.10:8080/", FO_ERROR_INSECURE_ADDRESS},
        {"http://exchange.example.net/", FO_ERROR_INSECURE_ADDRESS},
        {"gopher://127.0.0.1/", FO_ERROR_BAD_ADDRESS},
        {"http://127.0.0.1:1/", FO_ERROR_HOST_UNREACHABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        UseExchange(c.setting);
        FO_OBJECT object = NewObject();
        FFTP_LIST list = 0;
        EXPECT_EQ(api.FO_DownloadMetaList(object, nullptr, &list), c.status);
        EXPECT_EQ(list, 0u);
        std::string dest = m_downloads / "never.ozf";
        EXPECT_EQ(api.FO_GetFile(object, "red.ozf", dest.c_str(), nullptr, nullptr), c.status);
        EXPECT_TRUE(Downloads().empty());
        EXPECT_NE(Text(object, c.status), Text(object, 0xDEADBEEF)) << "a text of its own";
    }
    UseExchange("http://192.0.2.10:8080/");
    EXPECT_NE(Text(0, FO_ERROR_INSECURE_ADDRESS).find("https://"), std::string::npos);
}

// Whether the tests run under Wine, whose WinHTTP names no reason for a refused handshake.
bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string Localhost(uint16_t port) {
    return "https://localhost:" + std::to_string(port) + "/";
}

size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The lines of the request log of server once it has more than `above`, or after waitMs: nginx
// writes a request's line only after its answer has gone.
size_t LogLinesAbove(const std::string& server, size_t above, DWORD waitMs) {
    DWORD start = GetTickCount();
    size_t lines = Lines(RefusedServerLog(server));
    while (lines <= above && GetTickCount() - start < waitMs) {
        Sleep(20);
        lines = Lines(RefusedServerLog(server));
    }
    return lines;
}

class RefusedServerTest : public ServiceTest {
protected:
    // Tries what a player would over setting: a sign-in through the dialog (whose explanation
    // must become the text of status), then, unless signInOnly, a list and a download; each must
    // end in status.
    void ExpectRefused(const std::string& setting, FO_STATUS status, bool signInOnly = false) {
        UseExchange(setting);
        FO_OBJECT object = NewObject();
        {
            SignInRun run(api, object);
            HWND dialog = run.WaitForDialog();
            ASSERT_NE(dialog, nullptr);
            std::string welcome = ControlText(dialog, kSignInExplanation);
            ASSERT_TRUE(EnterAndConfirm(dialog, UniqueName("Careful"), kPassword));
            EXPECT_EQ(ExplanationOtherThan(dialog, welcome), Text(0, status));
            EXPECT_EQ(run.WaitForQuestion(500), nullptr) << "no account offered";
            ASSERT_TRUE(PressButton(dialog, IDCANCEL));
            FO_STATUS ended = 0;
            ASSERT_TRUE(run.Finish(&ended));
            EXPECT_EQ(ended, FO_ERROR_USER_CANCELLED);
        }
        EXPECT_STREQ(api.FO_GetUser(object), "");
        if (signInOnly)
            return;
        FFTP_LIST list = 0;
        EXPECT_EQ(api.FO_DownloadMetaList(object, nullptr, &list), status);
        EXPECT_EQ(list, 0u);
        std::string dest = m_downloads / "never.ozf";
        EXPECT_EQ(api.FO_GetFile(object, "red.ozf", dest.c_str(), nullptr, nullptr), status);
        EXPECT_TRUE(Downloads().empty());
    }
};

// Each server a client must refuse (scripts/exchange-tls) serves the exchange itself behind a
// certificate or a protocol that is not good enough: the library refuses it with the reason's
// text (Wine tells none, so there the one text of a failed secure connection), and the server's
// request log stays empty: no request, and so no password, reached it.
TEST_F(RefusedServerTest, BadCertificatesAndOldProtocolsAreRefusedBeforeAnyRequest) {
    struct Case {
        const char* server;
        FO_STATUS status; // as Windows tells it
        // Wine 8 finds a revoked certificate only at the first connection of a process to its
        // server, and lets the later ones through: there only the sign-in is tried.
        bool onceUnderWine;
    };
    const Case cases[] = {
        {"untrusted", FO_ERROR_CERTIFICATE_UNTRUSTED, false},
        {"wrong-name", FO_ERROR_CERTIFICATE_WRONG_NAME, false},
        {"expired", FO_ERROR_CERTIFICATE_EXPIRED, false},
        {"revoked", FO_ERROR_CERTIFICATE_REVOKED, true},
        {"tls1.0", FO_ERROR_SECURE_CONNECTION_FAILED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        uint16_t port = RefusedServerPort(c.server);
        ASSERT_NE(port, 0) << "no such server beside the service";
        ExpectRefused(Localhost(port), UnderWine() ? FO_ERROR_SECURE_CONNECTION_FAILED : c.status,
                      c.onceUnderWine && UnderWine());
        EXPECT_EQ(LogLinesAbove(c.server, 0, 300), 0u) << "a request reached the server";
    }
    EXPECT_NE(Text(0, FO_ERROR_SECURE_CONNECTION_FAILED).find("TLS 1.2"), std::string::npos);
}

// The same site with the good certificate answers (its log shows the requests it gets), by the
// name localhost and by the address 127.0.0.1 alike; cut in the middle of the handshake it is
// refused, and no request reaches it.
TEST_F(RefusedServerTest, AHandshakeCutHalfWaySendsNothing) {
    uint16_t port = RefusedServerPort("plain");
    ASSERT_NE(port, 0);
    for (const std::string& setting :
         {Localhost(port), "https://127.0.0.1:" + std::to_string(port) + "/"}) {
        SCOPED_TRACE(setting);
        UseExchange(setting);
        size_t before = Lines(RefusedServerLog("plain"));
        FFTP_LIST list = 0;
        EXPECT_EQ(api.FO_DownloadMetaList(NewObject(), nullptr, &list), FO_OK);
        EXPECT_NE(list, 0u);
        api.FFTP_ReleaseMetaList(list);
        EXPECT_GT(LogLinesAbove("plain", before, 5000), before);
    }

    size_t before = Lines(RefusedServerLog("plain"));
    CuttingProxy proxy(port, CuttingProxy::Fault::CutEach, 200);
    ASSERT_TRUE(proxy.Listening());
    ExpectRefused(Localhost(proxy.Port()), FO_ERROR_SECURE_CONNECTION_FAILED);
    EXPECT_TRUE(proxy.Struck());
    EXPECT_EQ(LogLinesAbove("plain", before, 1000), before) << "a request reached the server";
}

// A report of a stored file by another account is taken once: a second while the first is open
// is refused with a text of its own, and a report of another file by the same account is taken.
TEST_F(ServiceTest, AFileIsReportedOnceByAnAccount) {
    FO_OBJECT owner = SignedIn(UniqueName("Own"));
    std::string red = UniqueName("Red") + ".ozf", blue = UniqueName("Blue") + ".ozf";
    ASSERT_EQ(Upload(owner, Archive(red, 100, 1), {{"FileDataType", kSkin}}), FO_OK);
    ASSERT_EQ(Upload(owner, Archive(blue, 100, 2), {{"FileDataType", kSkin}}), FO_OK);
    FO_OBJECT reporter = SignedIn(UniqueName("Rep"));
    EXPECT_EQ(api.FO_ReportFile(reporter, red.c_str(), "stolen", "It is my skin."), FO_OK);
    EXPECT_EQ(api.FO_ReportFile(reporter, red.c_str(), "broken", nullptr),
              FO_ERROR_ALREADY_REPORTED);
    EXPECT_EQ(Text(reporter, FO_ERROR_ALREADY_REPORTED),
              "You have already reported this file; the moderators will look at it.");
    EXPECT_EQ(api.FO_ReportFile(owner, red.c_str(), "other", ""), FO_OK)
        << "another account's report";
    EXPECT_EQ(api.FO_ReportFile(reporter, blue.c_str(), "malicious", nullptr), FO_OK);
}

// What FO_ReportFile refuses, before it asks the service and from it, each with its own status.
TEST_F(ServiceTest, ReportsThatAreRefused) {
    FO_OBJECT owner = SignedIn(UniqueName("Own"));
    std::string red = UniqueName("Red") + ".ozf";
    ASSERT_EQ(Upload(owner, Archive(red, 100, 3), {{"FileDataType", kSkin}}), FO_OK);
    FO_OBJECT reporter = SignedIn(UniqueName("Rep"));
    const std::string longest(2000, 'x'), longer(2001, 'x'), tooLong(4001, 'x');
    struct Case {
        const char* what;
        FO_OBJECT object;
        const char* name;
        const char* reason;
        const char* text;
        FO_STATUS status;
    };
    const Case cases[] = {
        {"no object", 0, red.c_str(), "other", "", FO_ERROR_BAD_HANDLE},
        {"not signed in", NewObject(), red.c_str(), "other", "", FO_ERROR_NOT_SIGNED_IN},
        {"no name", reporter, nullptr, "other", "", FO_ERROR_BAD_NAME},
        {"a path", reporter, "..\\red.ozf", "other", "", FO_ERROR_BAD_NAME},
        {"no reason", reporter, red.c_str(), nullptr, "", FO_ERROR_BAD_ARGUMENT},
        {"another reason", reporter, red.c_str(), "spam", "", FO_ERROR_BAD_ARGUMENT},
        {"a reason's capitals", reporter, red.c_str(), "Stolen", "", FO_ERROR_BAD_ARGUMENT},
        {"more bytes than 2,000 characters take", reporter, red.c_str(), "other", tooLong.c_str(),
         FO_ERROR_BAD_ARGUMENT},
        {"2,001 characters", reporter, red.c_str(), "other", longer.c_str(),
         FO_ERROR_SERVICE_REFUSED},
        {"no such file", reporter, "never-stored.ozf", "other", "", FO_ERROR_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(api.FO_ReportFile(c.object, c.name, c.reason, c.text), c.status);
    }
    EXPECT_NE(Text(reporter, FO_ERROR_SERVICE_REFUSED).find("2000"), std::string::npos)
        << "the service's own text: " << Text(reporter, FO_ERROR_SERVICE_REFUSED);
    EXPECT_EQ(api.FO_ReportFile(reporter, red.c_str(), "offensive", longest.c_str()), FO_OK)
        << "2,000 characters are taken";

    UseExchange("http://127.0.0.1:1/");
    EXPECT_EQ(api.FO_ReportFile(reporter, red.c_str(), "other", ""), FO_ERROR_HOST_UNREACHABLE);
    UseExchange(m_files->Path());
    EXPECT_EQ(api.FO_ReportFile(reporter, red.c_str(), "other", ""), FO_ERROR_NO_REPORTS);
    EXPECT_EQ(api.FO_ReportFile(NewObject(), red.c_str(), "other", ""), FO_ERROR_NO_REPORTS)
        << "a folder takes none, signed in or not";
}

// Beyond the reports an account may make in an hour the service refuses the next one, and the
// text says how long to wait.
TEST_F(ServiceTest, TooManyReportsInAnHourSayHowLongToWait) {
    constexpr int kReportsPerHour = 10; // the service's default
    FO_OBJECT owner = SignedIn(UniqueName("Own"));
    std::vector<std::string> names;
    for (int i = 0; i <= kReportsPerHour; ++i) {
        names.push_back(UniqueName("Many") + ".ozf");
        ASSERT_EQ(Upload(owner, Archive(names.back(), 50, 10 + i), {{"FileDataType", kSkin}}),
                  FO_OK);
    }
    FO_OBJECT reporter = SignedIn(UniqueName("Rep"));
    for (int i = 0; i < kReportsPerHour; ++i)
        ASSERT_EQ(api.FO_ReportFile(reporter, names[i].c_str(), "broken", nullptr), FO_OK) << i;
    EXPECT_EQ(api.FO_ReportFile(reporter, names.back().c_str(), "broken", nullptr),
              FO_ERROR_TOO_MANY_REPORTS);
    const std::string text = Text(reporter, FO_ERROR_TOO_MANY_REPORTS);
    EXPECT_EQ(text.rfind(kTooManyReportsText, 0), 0u) << text;
    EXPECT_NE(text.find("You may report again in "), std::string::npos) << text;
    EXPECT_EQ(Text(0, FO_ERROR_TOO_MANY_REPORTS).find("You may report again"), std::string::npos)
        << "the wait is the object's";
}

// A file on the service for the download tests, and its bytes.
struct StoredFile {
    std::string name;
    std::vector<unsigned char> bytes;
};

class ServiceDownloadTest : public ServiceTest {
protected:
    StoredFile Put(size_t size) {
        StoredFile file;
        file.name = UniqueName("Big") + ".ozf";
        std::string path = Archive(file.name, size, 7);
        file.bytes = ReadBytes(path);
        EXPECT_EQ(Upload(SignedIn(UniqueName("Big")), path, {{"FileDataType", kSkin}}), FO_OK);
        return file;
    }
    // Fetches file through proxy, over TLS (the proxy in front of the site with the good
    // certificate, as a network that breaks connections) or over plain HTTP (in front of an
    // instance, whose bytes it may change: under TLS a changed byte is a broken connection).
    FO_STATUS Fetch(const StoredFile& file, CuttingProxy& proxy, const std::string& dest) {
        EXPECT_TRUE(proxy.Listening());
        UseExchange((m_overTls ? "https://localhost:" : "http://127.0.0.1:") +
                    std::to_string(proxy.Port()) + "/");
        return api.FO_GetFile(NewObject(), file.name.c_str(), dest.c_str(), nullptr, nullptr);
    }
    uint16_t SecurePort() {
        m_overTls = true;
        return RefusedServerPort("plain");
    }
    uint16_t InstancePort() {
        m_overTls = false;
        std::string direct = ExchangeServiceDirectAddress();
        return PortOfAddress(direct.substr(0, direct.size() - 1));
    }

private:
    bool m_overTls = false;
};

TEST_F(ServiceDownloadTest, ACutConnectionResumesWithTheRestOfTheBytes) {
    StoredFile file = Put(400000);
    CuttingProxy proxy(SecurePort(), CuttingProxy::Fault::CutOnce, 150000);
    std::string dest = m_downloads / "resumed.ozf";
    ASSERT_EQ(Fetch(file, proxy, dest), FO_OK);
    EXPECT_TRUE(proxy.Struck());
    EXPECT_GE(proxy.Connections(), 2);
    EXPECT_EQ(ReadBytes(dest), file.bytes);
    EXPECT_EQ(Downloads(), std::vector<std::string>{dest});
}

TEST_F(ServiceDownloadTest, TheServiceGoneMidWayLeavesNoFile) {
    StoredFile file = Put(400000);
    CuttingProxy proxy(SecurePort(), CuttingProxy::Fault::CutAndStop, 150000);
    std::string dest = m_downloads / "gone.ozf";
    FO_STATUS status = Fetch(file, proxy, dest);
    EXPECT_EQ(status, FO_ERROR_CONNECTION_BROKEN);
    EXPECT_NE(Text(0, status).find("broke off"), std::string::npos);
    EXPECT_TRUE(proxy.Struck());
    EXPECT_TRUE(Downloads().empty()) << "neither the file nor a partial one";
}

TEST_F(ServiceDownloadTest, BytesThatDoNotMatchTheDigestDoNotCount) {
    StoredFile file = Put(200000);
    CuttingProxy proxy(InstancePort(), CuttingProxy::Fault::FlipByte, 100000);
    std::string dest = m_downloads / "flipped.ozf";
    EXPECT_EQ(Fetch(file, proxy, dest), FO_ERROR_DIGEST_MISMATCH);
    EXPECT_TRUE(proxy.Struck());
    EXPECT_TRUE(Downloads().empty());
}

uint32_t ORVFFTP_CALL StopAtHalf(void* context, uint32_t done, uint32_t total) {
    *static_cast<uint32_t*>(context) = done;
    return done < total / 2 ? 1 : 0;
}

TEST_F(ServiceDownloadTest, ProgressCountsUpAndMayStopTheTransfer) {
    StoredFile file = Put(400000);
    UseExchange(m_address);
    std::string dest = m_downloads / "stopped.ozf";
    uint32_t seen = 0;
    EXPECT_EQ(api.FO_GetFile(NewObject(), file.name.c_str(), dest.c_str(), StopAtHalf, &seen),
              FO_ERROR_TRANSFER_CANCELLED);
    EXPECT_GE(seen, file.bytes.size() / 2);
    EXPECT_LT(seen, file.bytes.size());
    EXPECT_TRUE(Downloads().empty());
}

} // namespace
