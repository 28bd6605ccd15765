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

OrvDLServiceTest::OrvDLServiceTest() : m_library(BuildPath(ORVFFTP_DLL)), m_api(m_library) {
    UseExchange(ExchangeServiceAddress());
}

OrvDLServiceTest::~OrvDLServiceTest() = default;

void OrvDLServiceTest::SetUp() {
    ASSERT_FALSE(ExchangeServiceAddress().empty()) << "no exchange service";
    ASSERT_TRUE(m_library.IsLoaded());
    ASSERT_TRUE(m_api.Complete());
}

void OrvDLServiceTest::UseExchange(const std::string& setting) {
    m_serviceSetting.reset();
    m_serviceSetting.emplace(
        ScopedRegistryValue::Text(kExchangeSettingKey, kExchangeValue, setting));
}

FO_STATUS OrvDLServiceTest::PublishOnService(const std::string& name,
                                             const std::vector<unsigned char>& archive,
                                             const std::string& dataType, std::string* refusal,
                                             const std::string& author,
                                             const std::string& description) {
    TestDir scratch;
    std::string path = scratch / name;
    if (!WriteBytes(path, archive))
        return FO_ERROR_BAD_ARGUMENT;
    FO_OBJECT object = m_api.FO_CreateFftpObject();
    FO_STATUS status = SignInThroughDialog(m_api, object, UniqueName("Pub"), kPublisherPassword);
    if (status == FO_OK) {
        FFTP_META record = m_api.FFTP_NewMetaData();
        for (const auto& [key, value] :
             {std::pair<const char*, const std::string&>{"FileDataType", dataType},
              {"AUTHNAME", author},
              {"OBJDESC", description}})
            m_api.FFTP_SetMetaDataValue(record, key, value.c_str(),
                                        static_cast<uint32_t>(value.size() + 1));
        status = m_api.FO_UploadNewFile(object, &record, path.c_str(), -1, -1);
        if (refusal != nullptr && status == FO_ERROR_SERVICE_REFUSED)
            *refusal = m_api.FO_TranslateError(object, status);
        m_api.FFTP_ReleaseMetaData(record);
    }
    m_api.FO_DeleteFftpObject(object);
    return status;
}

std::string OrvDLServiceTest::StatusText(FO_STATUS status) const {
    const char* text = m_api.FO_TranslateError(0, status);
    return text != nullptr ? text : "";
}

std::vector<std::string> OrvDLServiceTest::ListedNames(HWND window) const {
    std::vector<std::string> names;
    for (const std::vector<std::string>& row : ListViewRows(GetDlgItem(window, IDC_LIST_FILES), 1))
        names.push_back(row.at(0));
    return names;
}
