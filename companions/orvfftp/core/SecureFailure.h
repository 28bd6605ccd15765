// Why the system refused a secure connection to the exchange service, as one of the library's
// statuses. The system tells it in two ways: the error of the failed call, and, where it reports
// a certificate's faults (Windows; Wine reports none and fails every handshake with the channel
// error alone), the flags of the request's secure-failure notice. Free of windows.h: the codes
// and flags are the system's, spelled here and checked against its headers where they are used.
#pragma once

#include "TransferStatus.h"

#include <cstdint>

namespace orvfftp {

// The system's codes for a refused secure connection (WinHTTP's error numbers).
namespace secure_error {
constexpr uint32_t kCertDateInvalid = 12037;
constexpr uint32_t kCertNameInvalid = 12038;
constexpr uint32_t kInvalidAuthority = 12045;
constexpr uint32_t kRevocationUnchecked = 12057;
constexpr uint32_t kChannelError = 12157;
constexpr uint32_t kInvalidCert = 12169;
constexpr uint32_t kCertRevoked = 12170;
constexpr uint32_t kSecureFailure = 12175; // the reasons are in the notice's flags
constexpr uint32_t kWrongUsage = 12179;
constexpr uint32_t kClientCertNeeded = 12044;
} // namespace secure_error

// The flags of the secure-failure notice.
namespace secure_flag {
constexpr uint32_t kRevocationUnchecked = 0x00000001;
constexpr uint32_t kInvalidCert = 0x00000002;
constexpr uint32_t kCertRevoked = 0x00000004;
constexpr uint32_t kInvalidAuthority = 0x00000008;
constexpr uint32_t kCertNameInvalid = 0x00000010;
constexpr uint32_t kCertDateInvalid = 0x00000020;
constexpr uint32_t kWrongUsage = 0x00000040;
constexpr uint32_t kChannelError = 0x80000000;
} // namespace secure_flag

// The status of a connection refused with error (one of secure_error) after a notice with
// flags (0 when none came); FO_OK when error is no secure failure at all. Of several faults the
// gravest is told: revoked, untrusted, another name, out of date, revocation unchecked, a
// certificate not for a server, then the channel.
FO_STATUS StatusOfSecureFailure(uint32_t error, uint32_t flags);

} // namespace orvfftp
