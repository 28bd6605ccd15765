/*
 * Extends the fixture to tests that run against an exchange service instead of an exchange folder.
 * It loads the built library into the test process and uses it to upload, replace and search
 * entries, while the program under test is driven separately through its windows. Uploads and
 * replacements share one publisher, signed in on first need and kept until the fixture is
 * destroyed; searches use an object of their own that never signs in. Archives reach the library
 * as scratch files, since it takes a path.
 */
#include "ServiceFixture.h"

#include "ListViewDriver.h"
#include "ResourceIds.h"
#include "SignInDriver.h"

namespace {

constexpr char kPublisherPassword[] = "Publisher-42";

} // namespace

std::string MixedText(size_t size, unsigned seed) {
    std::vector<unsigned char> bytes = MixedBytes(size, seed);
    return std::string(bytes.begin(), bytes.end());
}

// Replaces the folder setting made by the base fixture's constructor, which has already run, so a
// program started later finds the service's address.
OrvDLServiceTest::OrvDLServiceTest() : m_library(BuildPath(ORVFFTP_DLL)), m_api(m_library) {
    UseExchange(ExchangeServiceAddress());
}

// Runs before the members are destroyed, so m_api and its library can still be called. A publisher
// of 0 means that no sign-in succeeded.
OrvDLServiceTest::~OrvDLServiceTest() {
    if (m_publisher != 0)
        m_api.FO_DeleteFftpObject(m_publisher);
}

// The fatal checks are made here because GoogleTest skips the test's body after a fatal failure in
// SetUp.
void OrvDLServiceTest::SetUp() {
    ASSERT_FALSE(ExchangeServiceAddress().empty()) << "no exchange service";
    ASSERT_TRUE(m_library.IsLoaded());
    ASSERT_TRUE(m_api.Complete());
}

void OrvDLServiceTest::UseExchange(const std::string& setting) {
    // The old setting must end before the new one is made. With emplace alone, the new value would
    // be written first, while building the argument, and the old object would be destroyed after
    // it.
    m_serviceSetting.reset();
    m_serviceSetting.emplace(
        ScopedRegistryValue::Text(kExchangeSettingKey, kExchangeValue, setting));
}

// Signs in on the first call and returns the same object afterwards. After a failed sign-in the
// new object is deleted and m_publisher stays 0, so the caller gets 0 and the next call tries
// again.
FO_OBJECT OrvDLServiceTest::Publisher() {
    if (m_publisher == 0) {
        FO_OBJECT object = m_api.FO_CreateFftpObject();
        if (SignInThroughDialog(m_api, object, m_publisherName, kPublisherPassword) == FO_OK)
            m_publisher = object;
        else
            m_api.FO_DeleteFftpObject(object);
    }
    return m_publisher;
}

// The file carries the entry's own name, because Upload hands the name to the library only as the
// last part of this path.
std::string OrvDLServiceTest::ScratchArchive(const std::string& name,
                                             const std::vector<unsigned char>& archive) {
    std::string path = m_scratch / name;
    EXPECT_TRUE(WriteBytes(path, archive)) << path;
    return path;
}

FO_STATUS OrvDLServiceTest::PublishOnService(const std::string& name,
                                             const std::vector<unsigned char>& archive,
                                             const std::string& dataType, std::string* refusal,
                                             const std::string& author,
                                             const std::string& description) {
    return Upload(name, archive,
                  {{"FileDataType", dataType}, {"AUTHNAME", author}, {"OBJDESC", description}},
                  refusal);
}

// Starts from the record that the service holds for name, so values other than "Changes" go back
// as they were read. Without a publisher the status is FO_ERROR_NOT_SIGNED_IN and nothing is sent.
FO_STATUS OrvDLServiceTest::ReplaceOnService(const std::string& name,
                                             const std::vector<unsigned char>& archive,
                                             const std::string& changes) {
    std::string path = ScratchArchive(name, archive);
    FO_OBJECT object = Publisher();
    FFTP_META record = 0;
    FO_STATUS status =
        object != 0 ? m_api.FO_GetMetaData(object, name.c_str(), &record) : FO_ERROR_NOT_SIGNED_IN;
    if (status == FO_OK && record != 0) {
        // Empty changes leave the record's own "Changes" value alone. The size includes the
        // terminating null, so "abc" is passed as 4 bytes.
        if (!changes.empty())
            m_api.FFTP_SetMetaDataValue(record, "Changes", changes.c_str(),
                                        static_cast<uint32_t>(changes.size() + 1));
        status = m_api.FO_UpdateFileAndMetaData(object, record, path.c_str(), -1, -1);
        m_api.FFTP_ReleaseMetaData(record);
    }
    DeleteFileA(path.c_str());
    return status;
}

std::string OrvDLServiceTest::StatusText(FO_STATUS status) const {
    // Object 0 asks for the status's text without tying it to one object; Upload passes its object
    // instead when it wants the text of a refusal.
    const char* text = m_api.FO_TranslateError(0, status);
    return text != nullptr ? text : "";
}

std::vector<std::string> OrvDLServiceTest::ListedNames(HWND window) const {
    std::vector<std::string> names;
    for (const std::vector<std::string>& row :
         ListViewRows(GetDlgItem(window, IDC_BROWSER_FILES), 1))
        names.push_back(row.at(0));
    return names;
}

FO_STATUS OrvDLServiceTest::Upload(const std::string& name,
                                   const std::vector<unsigned char>& archive,
                                   const std::vector<std::pair<std::string, std::string>>& values,
                                   std::string* refusal) {
    std::string path = ScratchArchive(name, archive);
    FO_OBJECT object = Publisher();
    if (object == 0)
        return FO_ERROR_NOT_SIGNED_IN;
    FFTP_META record = m_api.FFTP_NewMetaData();
    for (const auto& [key, value] : values)
        m_api.FFTP_SetMetaDataValue(record, key.c_str(), value.c_str(),
                                    static_cast<uint32_t>(value.size() + 1));
    // The record is passed by address, and the handle released below is the one the variable holds
    // after the call.
    FO_STATUS status = m_api.FO_UploadNewFile(object, &record, path.c_str(), -1, -1);
    // refusal is written only when the service refused; after success or another error it keeps
    // the caller's text.
    if (refusal != nullptr && status == FO_ERROR_SERVICE_REFUSED)
        *refusal = m_api.FO_TranslateError(object, status);
    m_api.FFTP_ReleaseMetaData(record);
    DeleteFileA(path.c_str());
    return status;
}

FO_STATUS OrvDLServiceTest::PublishRecordOnService(
    const std::string& name, const std::vector<unsigned char>& archive,
    const std::vector<std::pair<std::string, std::string>>& values) {
    return Upload(name, archive, values, nullptr);
}

const char* OrvDLServiceTest::PublisherPassword() {
    return kPublisherPassword;
}

// The sign-in dialog and the question it can raise share a window class and a caption, so a
// control that only one of them has tells them apart. If several windows match, the last one
// listed is returned; null means that none came in time.
HWND OrvDLServiceTest::WaitForDialogWith(const char* caption, int id) const {
    HWND found = nullptr;
    WaitUntil([&] {
        for (HWND window : m_run.Windows(kDialogClass))
            if (IsWindowVisible(window) && WindowCaption(window) == caption &&
                GetDlgItem(window, id) != nullptr)
                found = window;
        return found != nullptr;
    });
    return found;
}

void OrvDLServiceTest::SignInThroughOrvDL(const std::string& account, const char* password,
                                          bool create) {
    HWND dialog = WaitForDialogWith(kSignInCaption, kSignInAccountEdit);
    ASSERT_NE(dialog, nullptr) << "no sign-in";
    ASSERT_TRUE(SetControlText(dialog, kSignInAccountEdit, account));
    ASSERT_TRUE(SetControlText(dialog, kSignInPasswordEdit, password));
    ASSERT_TRUE(PressButton(dialog, IDOK));
    // The question about a new account comes up only after OK, so it is awaited here, before the
    // wait for the sign-in dialog to close.
    if (create) {
        HWND question = WaitForDialogWith(kSignInCaption, IDYES);
        ASSERT_NE(question, nullptr) << "no question to create " << account;
        ASSERT_TRUE(PressButton(question, IDYES));
    }
    EXPECT_TRUE(m_run.WaitUntilGone(dialog));
}

// Maps each found name to its thumbnail text. An empty text means that the entry was found without
// a thumbnail; a name not in the map was not found, or the search failed.
std::map<std::string, std::string>
OrvDLServiceTest::ThumbnailsOnService(const std::string& text) const {
    std::map<std::string, std::string> thumbnails;
    FO_OBJECT object = m_api.FO_CreateFftpObject();
    FFTP_META query = m_api.FFTP_NewMetaData();
    auto set = [&](const char* key, const std::string& value) {
        m_api.FFTP_SetMetaDataValue(query, key, value.c_str(),
                                    static_cast<uint32_t>(value.size() + 1));
    };
    set("SearchText", text);
    set("SearchLimit", "200");
    FFTP_LIST list = 0;
    if (object != 0 && query != 0 && m_api.FO_Search(object, query, &list) == FO_OK) {
        for (uint32_t i = 0; i < m_api.FFTP_GetNumMetaInList(list); ++i) {
            FFTP_META record = m_api.FFTP_Get1MetaFromList(list, i);
            const char* name = m_api.FFTP_GetMetaDataValue(record, "FileName", 0);
            const char* thumbnail = m_api.FFTP_GetMetaDataValue(record, "FileThumbnail", 0);
            // Both texts are copied into the map before the record they came from is released.
            if (name != nullptr)
                thumbnails[name] = thumbnail != nullptr ? thumbnail : "";
            m_api.FFTP_ReleaseMetaData(record);
        }
        m_api.FFTP_ReleaseMetaList(list);
    }
    if (query != 0)
        m_api.FFTP_ReleaseMetaData(query);
    // Reached on every path, so a failed search also gives up its object and its query.
    if (object != 0)
        m_api.FO_DeleteFftpObject(object);
    return thumbnails;
}
