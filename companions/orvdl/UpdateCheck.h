// The look-up of the installed files on the exchange for Update all, off the window's thread: one
// FO_GetMetaData at a time on a thread of its own (the library is thread-safe) through a transfer
// object of its own (so that nothing the window's object remembers, a refusal's text, changes
// under it), the end posted to the window, the result taken there. A check that is stopped, or
// replaced by a new one, posts nothing more.
#pragma once

#include "TransferLibrary.h"
#include "Updates.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What a check found.
struct UpdateCheckResult {
    bool reached = true; // false: a look-up found the exchange unreachable, and the check ended
    std::vector<orvdl::ExchangeVersion> versions; // of the names listed on the exchange
};

class UpdateCheck {
public:
    explicit UpdateCheck(const TransferLibrary& library);
    // Stops the check under way.
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Stops the check under way and starts one of names (the first orvdl::kMaxInstalledFiles of
    // them); once it ends, message is posted to window with its number as wParam. False (nothing
    // under way) when its transfer object or its thread cannot be had.
    bool Start(HWND window, UINT message, std::vector<std::string> names);
    // Stops the check under way: its look-up in flight is waited for, nothing is posted after.
    void Stop();
    // The result of the check number (a posted wParam) when it is the last one started and has
    // ended; none otherwise (an older check's message, or one taken already).
    std::optional<UpdateCheckResult> Take(WPARAM number);

private:
    void Run(HWND window, UINT message, WPARAM number, std::vector<std::string> names);
    // The record of name on the exchange; its look-up's verdict.
    orvdl::LookUpVerdict LookUp(const std::string& name, orvdl::ExchangeVersion& version) const;

    const TransferLibrary& m_library;
    TransferObjectHandle m_object;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex; // over m_number and m_result
    WPARAM m_number = 0;
    std::optional<UpdateCheckResult> m_result;
};
