/*
 * Runs each test against an exchange folder of its own, with one library load shared by the suite.
 * SetUpTestSuite loads the library and resolves its entry points before a fixture is constructed,
 * which matters because the fixture's api reference binds to *s_api at construction. SetUp then
 * points the registry setting at a fresh folder, and TearDown undoes this in reverse. The free
 * functions list and search files and walk a paged search.
 */
#include "ExchangeFixture.h"

#include "SignInDriver.h"
#include "Win32Owners.h"

#include <algorithm>

LoadedLibrary* ExchangeTest::s_library = nullptr;
OrvfftpApi* ExchangeTest::s_api = nullptr;

void ExchangeTest::SetUpTestSuite() {
    s_library = new LoadedLibrary(BuiltLibraryPath("Orvfftp.dll"));
    s_api = new OrvfftpApi(*s_library);
}

void ExchangeTest::TearDownTestSuite() {
    // The resolved entry points lead into the module, so they go before it is unloaded.
    delete s_api;
    delete s_library;
}

void ExchangeTest::SetUp() {
    ASSERT_TRUE(s_library->IsLoaded());
    ASSERT_TRUE(s_api->Complete());
    // The folder comes first because Exchange() builds the setting's text from its path.
    m_exchange = std::make_unique<TestDir>();
    m_setting = std::make_unique<ScopedRegistryValue>(
        ScopedRegistryValue::Text(kExchangeKey, kExchangeValue, Exchange()));
}

// Objects are deleted while the setting and the folder still exist; the folder goes last.
void ExchangeTest::TearDown() {
    for (FO_OBJECT object : m_objects)
        api.FO_DeleteFftpObject(object);
    m_setting.reset();
    m_exchange.reset();
}

FO_OBJECT ExchangeTest::NewObject() {
    FO_OBJECT object = api.FO_CreateFftpObject();
    m_objects.push_back(object);
    return object;
}

// A failed sign-in is recorded as a test failure, but the object is still returned.
FO_OBJECT ExchangeTest::SignedIn(const std::string& name, const std::string& password) {
    FO_OBJECT object = NewObject();
    EXPECT_EQ(SignInThroughDialog(api, object, name, password), FO_OK) << name;
    return object;
}

std::vector<std::string> ExchangeTest::ExchangeFiles() const {
    return FilesBelow(Exchange());
}

// Descends into each folder and adds only files, so an empty folder leaves no trace in the result.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    for (const FolderEntry& entry : ListFolder(folder)) {
        std::string full = folder + "\\" + entry.name;
        if (entry.isFolder) {
            std::vector<std::string> below = FilesBelow(full);
            files.insert(files.end(), below.begin(), below.end());
        } else {
            files.push_back(full);
        }
    }
    return files;
}

bool FileContains(const std::string& file, const std::string& text) {
    std::vector<unsigned char> bytes = ReadBytes(file);
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

std::vector<std::vector<std::string>> SearchPages(const OrvfftpApi& api, FO_OBJECT object,
                                                  const SearchKeys& keys, FO_STATUS& status) {
    std::vector<std::vector<std::string>> pages;
    FFTP_META query = api.FFTP_NewMetaData();
    // The size passed includes the terminating null: a value "abc" is sent as 4.
    for (const auto& [key, value] : keys)
        api.FFTP_SetMetaDataValue(query, key.c_str(), value.c_str(),
                                  static_cast<uint32_t>(value.size() + 1));
    status = FO_OK;
    // The limit of 50 keeps a cursor that never becomes empty from looping for ever.
    for (int page = 0; page < 50 && status == FO_OK; ++page) {
        FFTP_LIST list = 0;
        status = api.FO_Search(object, query, &list);
        if (status != FO_OK) {
            // A failed search must leave the list handle at 0, so there is nothing to release on
            // this path.
            EXPECT_EQ(list, 0u);
            break;
        }
        std::vector<std::string> names;
        for (uint32_t i = 0; i < api.FFTP_GetNumMetaInList(list); ++i) {
            FFTP_META record = api.FFTP_Get1MetaFromList(list, i);
            const char* name = api.FFTP_GetMetaDataValue(record, "FileName", 0);
            names.push_back(name != nullptr ? name : "(none)");
            api.FFTP_ReleaseMetaData(record);
        }
        api.FFTP_ReleaseMetaList(list);
        pages.push_back(names);
        const char* next = api.FFTP_GetMetaDataValue(query, "SearchNext", 0);
        // A null here fails the test, whereas an empty text is the normal mark of the last page.
        if (next == nullptr) {
            ADD_FAILURE() << "no SearchNext after a page";
            break;
        }
        if (next[0] == '\0')
            break;
        // Copied first, because the text belongs to the same query that the next call changes.
        std::string cursor = next;
        api.FFTP_SetMetaDataValue(query, "SearchAfter", cursor.c_str(),
                                  static_cast<uint32_t>(cursor.size() + 1));
    }
    api.FFTP_ReleaseMetaData(query);
    return pages;
}
