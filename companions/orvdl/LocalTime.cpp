/*
 * Parses a UTC exchange time, passes its fields to Windows as a SYSTEMTIME and formats the
 * converted result. Null or malformed text, or a time Windows cannot convert, gives an empty
 * string.
 */
#include "LocalTime.h"

#include "FileDetails.h"

#include <windows.h>

#include <optional>

std::string LocalTimeOf(const char* value) {
    const std::optional<orvdl::CalendarTime> utc =
        value != nullptr ? orvdl::ParseExchangeTime(value) : std::nullopt;
    if (!utc)
        return std::string();
    SYSTEMTIME given = {};
    given.wYear = static_cast<WORD>(utc->year);
    given.wMonth = static_cast<WORD>(utc->month);
    given.wDay = static_cast<WORD>(utc->day);
    given.wHour = static_cast<WORD>(utc->hour);
    given.wMinute = static_cast<WORD>(utc->minute);
    given.wSecond = static_cast<WORD>(utc->second);
    given.wMilliseconds = static_cast<WORD>(utc->millisecond);
    SYSTEMTIME local = {};
    // The null zone means the one currently set on this machine.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &given, &local))
        return std::string();
    return orvdl::ShownTime({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                             local.wSecond, local.wMilliseconds});
}
