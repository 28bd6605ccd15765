// The "Exchange" setting read as a place: a folder, or the address of an exchange service. Free
// of windows.h.
//
// An address is "https://host[:port]/[path]" or, for this machine only, "http://..." (the scheme
// in any letter case). host is a name of letters, digits, '-' and '.', a dotted IPv4 address, or
// an IPv6 address in brackets; port is 1 to 65535 (443 for https, 80 for http when absent); path
// holds no query, fragment, blank or control character. An address with a user part ("name@")
// is refused: a password never travels in a setting. http:// is taken only for the loopback
// addresses 127.0.0.0/8, ::1 and the name "localhost", so that no password crosses a network in
// the clear.
#pragma once

#include "TransferStatus.h"

#include <cstdint>
#include <string>

namespace orvfftp {

constexpr size_t kMaxServiceAddressLength = 1024;
constexpr size_t kMaxServiceHostLength = 253;

struct ServiceAddress {
    bool secure = true;    // https
    std::string host;      // without brackets
    uint16_t port = 443;
    std::string basePath;  // begins and ends with '/': the API lies below basePath + "v1/"
};

enum class ExchangePlace {
    Folder,  // not an address: the folder rules apply
    Service, // address filled in
    Refused, // looks like an address but may not be used: see the status
};

// How setting is to be used. For Refused, *refusal (when not null) is FO_ERROR_INSECURE_ADDRESS
// for http:// to another machine, FO_ERROR_BAD_ADDRESS for anything else that begins with a
// scheme ("letters://") but is not a valid address. address is changed only for Service.
ExchangePlace ClassifyExchangeSetting(const char* setting, ServiceAddress& address,
                                      FO_STATUS* refusal);

// Whether host (without brackets) is one of this machine's loopback addresses.
bool IsLoopbackHost(const std::string& host);

} // namespace orvfftp
