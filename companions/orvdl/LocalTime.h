// The exchange's times (UTC, as the catalogue's records give them) as this machine's players read
// them.
#pragma once

#include <string>

// utc ("YYYY-MM-DDTHH:MM:SS.mmmZ", FileDetails.h) in this machine's local time,
// "YYYY-MM-DD HH:MM" as the downloader writes times elsewhere; empty when there is none or it is
// malformed.
std::string LocalTimeOf(const char* utc);
