/*
 * Trims the typed address and turns the transfer library's verdict on it into a sentence for the
 * user, or into an empty string when it may be saved.
 */
#include "ExchangeAddress.h"

#include "ServiceAddress.h"

namespace orvdl {

std::string TrimmedAddress(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string();
    // The last non-blank exists because the first was found; blanks between the two stay.
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string ExchangeAddressProblem(std::string_view text) {
    const std::string address = TrimmedAddress(text);
    if (address.empty())
        return "Enter the address of the exchange.";
    if (address.size() > orvfftp::kMaxServiceAddressLength)
        return "The address is too long: it holds at most " +
               std::to_string(orvfftp::kMaxServiceAddressLength) + " characters.";
    orvfftp::ServiceAddress parsed;
    FO_STATUS refusal = 0;
    switch (orvfftp::ClassifyExchangeSetting(address.c_str(), parsed, &refusal)) {
    case orvfftp::ExchangePlace::Service:
        return std::string();
    // A folder is a place the library knows, but this check accepts only a service, so it gets a
    // message of its own.
    case orvfftp::ExchangePlace::Folder:
        return "The address must begin with https:// (or http:// for this machine).";
    case orvfftp::ExchangePlace::Refused:
        break;
    }
    // This refusal is told apart because changing the scheme may be all that is needed.
    if (refusal == FO_ERROR_INSECURE_ADDRESS)
        return "http:// is taken only for this machine's own addresses: use https://.";
    return "\"" + address + "\" is not a valid address: it is https://host[:port]/[path].";
}

} // namespace orvdl
