/*
 * Translates a failed connection's error code and notice flags into one library status. A single
 * table pairs flag, code and status, and its order decides which fault wins, so moving a row
 * changes the answer. The code first settles whether this is a secure failure at all; then flags
 * are tried before the code.
 */
#include "SecureFailure.h"

namespace orvfftp {

namespace {

struct Fault {
    uint32_t flag;
    uint32_t error;
    FO_STATUS status;
};

// Gravest first.
constexpr Fault kFaults[] = {
    {secure_flag::kCertRevoked, secure_error::kCertRevoked, FO_ERROR_CERTIFICATE_REVOKED},
    {secure_flag::kInvalidAuthority, secure_error::kInvalidAuthority,
     FO_ERROR_CERTIFICATE_UNTRUSTED},
    {secure_flag::kCertNameInvalid, secure_error::kCertNameInvalid,
     FO_ERROR_CERTIFICATE_WRONG_NAME},
    {secure_flag::kCertDateInvalid, secure_error::kCertDateInvalid, FO_ERROR_CERTIFICATE_EXPIRED},
    {secure_flag::kRevocationUnchecked, secure_error::kRevocationUnchecked,
     FO_ERROR_CERTIFICATE_UNCHECKED},
    {secure_flag::kInvalidCert, secure_error::kInvalidCert, FO_ERROR_CERTIFICATE_UNTRUSTED},
    {secure_flag::kWrongUsage, secure_error::kWrongUsage, FO_ERROR_CERTIFICATE_UNTRUSTED},
    {secure_flag::kChannelError, secure_error::kChannelError, FO_ERROR_SECURE_CONNECTION_FAILED},
};

} // namespace

FO_STATUS StatusOfSecureFailure(uint32_t error, uint32_t flags) {
    // These two codes name no certificate fault and have no row in the table, so they are listed
    // here.
    bool secure = error == secure_error::kSecureFailure || error == secure_error::kClientCertNeeded;
    for (const Fault& fault : kFaults)
        secure = secure || error == fault.error;
    if (!secure)
        return FO_OK;
    // The notice's flags say more than a code that names one fault or none.
    for (const Fault& fault : kFaults)
        if ((flags & fault.flag) != 0)
            return fault.status;
    for (const Fault& fault : kFaults)
        if (error == fault.error)
            return fault.status;
    // Reached by the two codes without a row when no known flag is set.
    return FO_ERROR_SECURE_CONNECTION_FAILED;
}

} // namespace orvfftp
