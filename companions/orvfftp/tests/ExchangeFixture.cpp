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
    delete s_api;
    delete s_library;
}

void ExchangeTest::SetUp() {
    ASSERT_TRUE(s_library->IsLoaded());
    ASSERT_TRUE(s_api->Complete());
    m_exchange = std::make_unique<TestDir>();
    m_setting = std::make_unique<ScopedRegistryValue>(
        ScopedRegistryValue::Text(kExchangeKey, kExchangeValue, Exchange()));
}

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

FO_OBJECT ExchangeTest::SignedIn(const std::string& name, const std::string& password) {
    FO_OBJECT object = NewObject();
    EXPECT_EQ(SignInThroughDialog(api, object, name, password), FO_OK) << name;
    return object;
}

std::vector<std::string> ExchangeTest::ExchangeFiles() const {
    return FilesBelow(Exchange());
}

std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    WIN32_FIND_DATAA data;
    FindHandle find(FindFirstFileA((folder + "\\*").c_str(), &data));
    if (!find.IsValid())
        return files;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string full = folder + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            std::vector<std::string> below = FilesBelow(full);
            files.insert(files.end(), below.begin(), below.end());
        } else {
            files.push_back(full);
        }
    } while (FindNextFileA(find.Get(), &data));
    return files;
}

bool FileContains(const std::string& file, const std::string& text) {
    std::vector<unsigned char> bytes = ReadBytes(file);
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}
