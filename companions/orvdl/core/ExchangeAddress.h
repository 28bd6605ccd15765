// The address that the exchange settings dialog saves as the "Exchange" setting, checked by the
// transfer library's own rules (ServiceAddress.h). Free of windows.h.
#pragma once

#include <string>
#include <string_view>

namespace orvdl {

// text without the blanks and tabs around it.
std::string TrimmedAddress(std::string_view text);

// Why text (trimmed) may not be saved as the exchange's address; empty when it may: an
// "https://" address, or an "http://" one of this machine.
std::string ExchangeAddressProblem(std::string_view text);

} // namespace orvdl
