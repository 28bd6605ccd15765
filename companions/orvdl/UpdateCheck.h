// The look-up of the installed files on the exchange for Update all, off the window's thread: one
// FO_GetMetaData at a time on a thread of its own (the library is thread-safe) through a transfer
// object of its own (so that nothing the window's object remembers, a refusal's text, changes
// under it), the end of each check posted to the window and its result taken there. A new check
// replaces the one under way without waiting for it: that one ends at its next look-up and
// posts nothing.
#pragma once

#include "TransferLibrary.h"
#include "Updates.h"

#include <windows.h>

#include <condition_variable>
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
    // Stop().
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Asks for a check of names (the first orvdl::kMaxInstalledFiles of them) in place of any
    // under way; once it ends, message is posted to window with its number as wParam. Returns at
    // once; false (nothing under way) when the transfer object or the thread cannot be had, or
    // after Stop.
    bool Start(HWND window, UINT message, std::vector<std::string> names);
    // Drops the check under way: it posts nothing. Returns at once.
    void Cancel();
    // Ends the thread (the window closes): the look-up in flight is waited for, nothing is posted
    // after.
    void Stop();
    // The result of the check number (a posted wParam) when it is the last one asked for and has
    // ended; none otherwise (an older check's message, or one taken already).
    std::optional<UpdateCheckResult> Take(WPARAM number);

private:
    struct Request {
        HWND window = nullptr;
        UINT message = 0;
        WPARAM number = 0;
        std::vector<std::string> names;
    };
    void Run();
    // The request's result; none when another check was asked for (or the thread is to end)
    // before it was done.
    std::optional<UpdateCheckResult> Check(const Request& request);
    // Whether the check number is still the one asked for.
    bool Wanted(WPARAM number);
    // The record of name on the exchange; its look-up's verdict.
    orvdl::LookUpVerdict LookUp(const std::string& name, orvdl::ExchangeVersion& version) const;

    const TransferLibrary& m_library;
    TransferObjectHandle m_object;
    std::mutex m_mutex; // over what follows
    std::condition_variable m_wake;
    std::optional<Request> m_request; // the next check to make
    WPARAM m_number = 0;              // of the last check asked for
    std::optional<UpdateCheckResult> m_result; // of check m_number, once it ended
    bool m_quit = false;
    std::thread m_thread; // started by the first check
};
