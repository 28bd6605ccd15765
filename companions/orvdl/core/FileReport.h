// A report of a file to the exchange's moderators as the downloader makes it: the reasons it
// offers, and what the box says of each answer. Free of windows.h.
#pragma once

#include "TransferStatus.h"

#include <string>
#include <string_view>

namespace orvdl {

// A reason offered in the report dialog: its label and the reason the library sends.
struct ReportReason {
    const char* label;
    const char* reason;
};
constexpr ReportReason kReportReasons[] = {
    {"Offensive", "offensive"},
    {"Stolen (uploaded without its author's leave)", "stolen"},
    {"Broken", "broken"},
    {"Malicious (harmful content)", "malicious"},
    {"Other", "other"},
};

// Characters the report's text holds at most, as the exchange service takes them.
constexpr size_t kMaxReportTextLength = 2000;

// What the box after a report shows.
struct ReportAnswer {
    enum class Kind { None, Thanks, Notice, Failure };
    Kind kind = Kind::None; // None: no box (the player cancelled the sign-in)
    std::string text;
};

// The box for status of the report of the file name (as the exchange names it), statusText
// being the library's text for status.
ReportAnswer ReportAnswerOf(FO_STATUS status, std::string_view name, std::string_view statusText);

} // namespace orvdl
