#include "UpdateCheck.h"

#include "MetaDataKeys.h"

#include <new>
#include <system_error>

UpdateCheck::UpdateCheck(const TransferLibrary& library) : m_library(library), m_object(library) {
    *m_object.Receive() = library.CallFO_CreateFftpObject();
}

UpdateCheck::~UpdateCheck() {
    Stop();
}

void UpdateCheck::Stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result.reset();
}

bool UpdateCheck::Start(HWND window, UINT message, std::vector<std::string> names) {
    Stop();
    if (m_object.Get() == 0)
        return false;
    if (names.size() > orvdl::kMaxInstalledFiles)
        names.resize(orvdl::kMaxInstalledFiles);
    WPARAM number = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        number = ++m_number;
    }
    m_stop = false;
    try {
        m_thread = std::thread(&UpdateCheck::Run, this, window, message, number, std::move(names));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::optional<UpdateCheckResult> UpdateCheck::Take(WPARAM number) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (number != m_number || !m_result)
        return std::nullopt;
    std::optional<UpdateCheckResult> result = std::move(m_result);
    m_result.reset();
    return result;
}

orvdl::LookUpVerdict UpdateCheck::LookUp(const std::string& name,
                                         orvdl::ExchangeVersion& version) const {
    RecordHandle record(m_library);
    FO_STATUS status = m_library.CallFO_GetMetaData(m_object.Get(), name.c_str(), record.Receive());
    orvdl::LookUpVerdict verdict = orvdl::VerdictOf(status);
    if (verdict != orvdl::LookUpVerdict::Listed)
        return verdict;
    if (record.Get() == 0)
        return orvdl::LookUpVerdict::Absent;
    auto value = [&](const char* key) {
        const char* v = m_library.CallFFTP_GetMetaDataValue(record.Get(), key, 0);
        return std::string(v != nullptr ? v : "");
    };
    version.name = name;
    version.digest = value(kFileDigestKey);
    version.updated = value(kFileUpdatedKey);
    version.changes = value(kChangesKey);
    return verdict;
}

void UpdateCheck::Run(HWND window, UINT message, WPARAM number, std::vector<std::string> names) {
    UpdateCheckResult result;
    try {
        for (const std::string& name : names) {
            if (m_stop)
                return;
            orvdl::ExchangeVersion version;
            orvdl::LookUpVerdict verdict = LookUp(name, version);
            if (verdict == orvdl::LookUpVerdict::Unreachable) {
                result.reached = false;
                result.versions.clear();
                break;
            }
            if (verdict == orvdl::LookUpVerdict::Listed)
                result.versions.push_back(std::move(version));
        }
    } catch (const std::bad_alloc&) {
        result = UpdateCheckResult{false, {}};
    }
    if (m_stop)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (number != m_number)
            return;
        m_result = std::move(result);
    }
    PostMessageA(window, message, number, 0);
}
