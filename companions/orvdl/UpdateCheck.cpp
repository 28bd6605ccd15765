/*
 * Looks up the exchange's current version of a list of files on one worker thread and hands the
 * result back through a posted window message. Start leaves a request in a single slot, Run takes
 * it, Check asks for each name in turn, and Take collects the result on receipt of the message.
 * Each Start or Cancel raises m_number, which makes older work and messages stale. The mutex
 * guards the request, result, number and quit flag, and is not held during look-ups.
 */
#include "UpdateCheck.h"

#include "MetaDataKeys.h"

#include <new>
#include <system_error>

// The library must be loaded by now, as its entry point is called at once. If no object comes
// back, Start refuses every request.
UpdateCheck::UpdateCheck(const TransferLibrary& library) : m_library(library), m_object(library) {
    *m_object.Receive() = library.CallFO_CreateFftpObject();
}

UpdateCheck::~UpdateCheck() {
    Stop();
}

bool UpdateCheck::Start(HWND window, UINT message, std::vector<std::string> names) {
    if (names.size() > orvdl::kMaxInstalledFiles)
        names.resize(orvdl::kMaxInstalledFiles);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The old request and result go even if this Start then fails, so an earlier check cannot be
    // taken for the new one.
    m_request.reset();
    m_result.reset();
    ++m_number;
    if (m_quit || m_object.Get() == 0)
        return false;
    // The thread is made at the first request and reused. It may start before m_request is set,
    // but Run has to wait for the mutex held here.
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread(&UpdateCheck::Run, this);
        } catch (const std::system_error&) {
            return false;
        }
    }
    m_request = Request{window, message, m_number, std::move(names)};
    m_wake.notify_one();
    return true;
}

void UpdateCheck::Cancel() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_request.reset();
    m_result.reset();
    ++m_number;
}

void UpdateCheck::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_request.reset();
        m_result.reset();
    }
    // The lock is released first: Run needs it to see m_quit, and joining while holding it would
    // never end. The join waits for a look-up under way.
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<UpdateCheckResult> UpdateCheck::Take(WPARAM number) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (number != m_number || !m_result)
        return std::nullopt;
    std::optional<UpdateCheckResult> result = std::move(m_result);
    // Moving out of an optional leaves it engaged, so the reset is what makes a second Take come
    // back empty.
    m_result.reset();
    return result;
}

bool UpdateCheck::Wanted(WPARAM number) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_quit && number == m_number;
}

orvdl::LookUpVerdict UpdateCheck::LookUp(const std::string& name,
                                         orvdl::ExchangeVersion& version) const {
    RecordHandle record(m_library);
    FO_STATUS status = m_library.CallFO_GetMetaData(m_object.Get(), name.c_str(), record.Receive());
    orvdl::LookUpVerdict verdict = orvdl::VerdictOf(status);
    if (verdict != orvdl::LookUpVerdict::Listed)
        return verdict;
    // A status that counts as listed but brings no record is treated as a file the exchange lacks.
    if (record.Get() == 0)
        return orvdl::LookUpVerdict::Absent;
    // Copies each value into a string, because the record is released when LookUp returns; a
    // missing value becomes empty.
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

std::optional<UpdateCheckResult> UpdateCheck::Check(const Request& request) {
    UpdateCheckResult result;
    for (const std::string& name : request.names) {
        // Asked before each name, so a stale check ends after at most the look-up under way.
        // Nothing is returned then, as opposed to a failed result.
        if (!Wanted(request.number))
            return std::nullopt;
        orvdl::ExchangeVersion version;
        orvdl::LookUpVerdict verdict = LookUp(name, version);
        // One unreachable answer drops the versions already found: if A is listed and B
        // unreachable, the result holds neither.
        if (verdict == orvdl::LookUpVerdict::Unreachable)
            return UpdateCheckResult{false, {}};
        if (verdict == orvdl::LookUpVerdict::Listed)
            result.versions.push_back(std::move(version));
    }
    return result;
}

void UpdateCheck::Run() {
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The condition is tested before sleeping, so a request left before the thread got
            // here is not missed.
            m_wake.wait(lock, [&] { return m_quit || m_request.has_value(); });
            if (m_quit)
                return;
            request = std::move(*m_request);
            m_request.reset();
        }
        std::optional<UpdateCheckResult> result;
        try {
            result = Check(request);
        } catch (const std::bad_alloc&) {
            result = UpdateCheckResult{false, {}};
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The request may have become stale after Check's last test, so it is tested again
            // under the same lock that stores the result.
            if (!result || m_quit || request.number != m_number)
                continue;
            m_result = std::move(result);
        }
        // Posted only after the result is stored, so Take can find it. If a newer Start comes in
        // between, Take turns this number away.
        PostMessageA(request.window, request.message, request.number, 0);
    }
}
