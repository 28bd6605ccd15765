// The statuses of the transfer library's entry points: 32-bit, 0 is success, anything else is
// explained by FO_TranslateError. Free of windows.h, so that the pure logic can answer in them.
#pragma once

#include <cstdint>

typedef uint32_t FO_STATUS; // 0: success

// Statuses of the library itself (FO_TranslateError has a text for each).
constexpr FO_STATUS FO_OK = 0;
constexpr FO_STATUS FO_ERROR_NOT_PROVIDED = 0x80001001; // entry point not provided by this library
constexpr FO_STATUS FO_ERROR_BAD_HANDLE = 0x80001002;   // handle never issued or already released
constexpr FO_STATUS FO_ERROR_BAD_ARGUMENT = 0x80001003; // null or malformed argument
constexpr FO_STATUS FO_ERROR_NO_SERVER = 0x80001004;    // sign-in and transfers not available yet
constexpr FO_STATUS FO_ERROR_USER_CANCELLED = 0x80002001; // the user ended the sign-in
constexpr FO_STATUS FO_ERROR_SIGN_IN_FAILED = 0x80002002;  // wrong password for the account
constexpr FO_STATUS FO_ERROR_NOT_SIGNED_IN = 0x80002003;   // the object has no signed-in account
constexpr FO_STATUS FO_ERROR_NOT_OWNER = 0x80002004;       // the file belongs to another account
constexpr FO_STATUS FO_ERROR_NAME_TAKEN = 0x80002005;      // a new file's name is already stored
constexpr FO_STATUS FO_ERROR_BAD_NAME = 0x80002006;        // a name the exchange does not accept
constexpr FO_STATUS FO_ERROR_NOT_FOUND = 0x80002007;       // no file of that name is stored
constexpr FO_STATUS FO_ERROR_EXCHANGE_IO = 0x80002008;     // the exchange folder failed a read or write
constexpr FO_STATUS FO_ERROR_TRANSFER_CANCELLED = 0x80002009; // the progress callback stopped it
constexpr FO_STATUS FO_ERROR_SOURCE_UNREADABLE = 0x8000200A; // the file to send cannot be read whole
constexpr FO_STATUS FO_ERROR_TARGET_UNWRITABLE = 0x8000200B; // a received file cannot be written
// The exchange service: what went wrong on the way, or what the service itself refused.
constexpr FO_STATUS FO_ERROR_SERVICE_REFUSED = 0x8000200C; // its own text: FO_TranslateError
constexpr FO_STATUS FO_ERROR_HOST_UNREACHABLE = 0x8000200D;  // no connection to its host
constexpr FO_STATUS FO_ERROR_CERTIFICATE_UNTRUSTED = 0x8000200E; // its certificate is refused
constexpr FO_STATUS FO_ERROR_CONNECTION_BROKEN = 0x8000200F; // the connection broke off
constexpr FO_STATUS FO_ERROR_TIMED_OUT = 0x80002010;         // it did not answer in time
constexpr FO_STATUS FO_ERROR_INSECURE_ADDRESS = 0x80002011; // http:// to another machine
constexpr FO_STATUS FO_ERROR_BAD_ADDRESS = 0x80002012;     // the setting is no usable address
constexpr FO_STATUS FO_ERROR_BAD_ANSWER = 0x80002013;      // an answer that makes no sense
constexpr FO_STATUS FO_ERROR_DIGEST_MISMATCH = 0x80002014; // received bytes are not the stored
constexpr FO_STATUS FO_ERROR_CHANGED_MEANWHILE = 0x80002015; // the file changed while replaced
// A name holding a character no name on the exchange may hold; FO_TranslateError names it.
constexpr FO_STATUS FO_ERROR_NAME_REFUSED = 0x80002016;
// Why no secure connection to the service was made (FO_ERROR_CERTIFICATE_UNTRUSTED above: an
// authority the system does not trust). Where the system names no reason (Wine),
// FO_ERROR_SECURE_CONNECTION_FAILED stands for all of them and for a protocol older than TLS 1.2.
constexpr FO_STATUS FO_ERROR_CERTIFICATE_WRONG_NAME = 0x80002017; // issued for another host
constexpr FO_STATUS FO_ERROR_CERTIFICATE_EXPIRED = 0x80002018;    // out of its dates
constexpr FO_STATUS FO_ERROR_CERTIFICATE_REVOKED = 0x80002019;    // revoked by its issuer
constexpr FO_STATUS FO_ERROR_CERTIFICATE_UNCHECKED = 0x8000201A;  // revocation not checkable
constexpr FO_STATUS FO_ERROR_SECURE_CONNECTION_FAILED = 0x8000201B; // TLS could not be agreed
// Reports to the exchange's moderators (FO_ReportFile).
constexpr FO_STATUS FO_ERROR_ALREADY_REPORTED = 0x8000201C; // the account's report is still open
// The account made as many reports as it may in an hour; FO_TranslateError says how long to wait.
constexpr FO_STATUS FO_ERROR_TOO_MANY_REPORTS = 0x8000201D;
// The first sentence of its text, which the wait follows.
constexpr char kTooManyReportsText[] =
    "You have made as many reports as an account may make in an hour.";
constexpr FO_STATUS FO_ERROR_NO_REPORTS = 0x8000201E; // an exchange folder has no moderators
// Ratings and kept versions (FO_RateFile, FO_GetOwnRating, FO_GetVersions, FO_GetFileVersion).
constexpr FO_STATUS FO_ERROR_NO_RATINGS = 0x8000201F;  // an exchange folder keeps no ratings
constexpr FO_STATUS FO_ERROR_OWN_FILE = 0x80002020;    // an account does not rate its own files
constexpr FO_STATUS FO_ERROR_NOT_RATED = 0x80002021;   // the account has not rated the file
constexpr FO_STATUS FO_ERROR_NO_VERSIONS = 0x80002022; // an exchange folder keeps no old versions
// What a program's call layer answers for a status entry point it could not resolve.
constexpr FO_STATUS FO_ERROR_NOT_RESOLVED = 0x80000001;

// The fixed English text of status (FO_TranslateError's, except that for
// FO_ERROR_SERVICE_REFUSED it gives the service's own text when it has one, for
// FO_ERROR_NAME_REFUSED the character and for FO_ERROR_TOO_MANY_REPORTS the wait); never null.
const char* TransferStatusText(FO_STATUS status);
