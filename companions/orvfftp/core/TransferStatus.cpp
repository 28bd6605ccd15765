/*
 * Turns a transfer status into a fixed English sentence for a person. The texts stand in one
 * constant table of status and text pairs, which the lookup walks from the top until a status
 * matches; a status without a row gets a general sentence instead of null. Nothing here changes at
 * run time, so calls need no set-up and no order. Texts that depend on the moment, such as the
 * service's own words or a waiting time, are not made here: the table holds just their fixed form.
 */
#include "TransferStatus.h"

namespace {

// One row of the table: a status and the sentence that explains it.
struct StatusText {
    // The search key. It should occur in one row only, since a second row with the same status
    // would never be reached.
    FO_STATUS status;
    // Points to a string literal, which lives as long as the module is loaded, so the pointer can
    // be handed out without a copy and must not be freed.
    const char* text;
};

// Rows are not in numeric order: 0x80002017 (wrong host) stands before 0x8000200F (connection
// broken), and 0x80000001 comes last, so a binary search would miss rows. A status added to the
// header needs a row here too; without one it still compiles but gets the unknown-error text.
// Adjacent literals are joined with nothing between them, hence the blanks before closing quotes.
// The FO_ERROR_TOO_MANY_REPORTS row repeats the sentence of kTooManyReportsText, so both must
// change together.
constexpr StatusText kStatusTexts[] = {
    {FO_OK, "The operation succeeded."},
    {FO_ERROR_NOT_PROVIDED, "This operation is not provided by this version of Orvfftp.DLL."},
    {FO_ERROR_BAD_HANDLE, "The object is not valid: it was never created or is already freed."},
    {FO_ERROR_BAD_ARGUMENT, "An argument of the operation is missing or not valid."},
    {FO_ERROR_NO_SERVER,
     "The exchange server cannot be reached.  Signing in and transfers are not available."},
    {FO_ERROR_USER_CANCELLED, "The sign-in was cancelled."},
    {FO_ERROR_SIGN_IN_FAILED, "The password is wrong for this account.  Please try again."},
    {FO_ERROR_NOT_SIGNED_IN, "You are not signed in.  Please sign in first."},
    {FO_ERROR_NOT_OWNER,
     "This file was uploaded by another account.  Only that account may replace it."},
    {FO_ERROR_NAME_TAKEN,
     "A file of this name is already on the exchange.  Please choose another name."},
    {FO_ERROR_BAD_NAME,
     "The exchange does not accept this file name.  Use a plain file name of at most 128 "
     "characters."},
    {FO_ERROR_NOT_FOUND, "There is no file of this name on the exchange."},
    {FO_ERROR_EXCHANGE_IO,
     "The exchange folder could not be read or written.  Check that it is there and that you "
     "may write to it."},
    {FO_ERROR_TRANSFER_CANCELLED, "The transfer was stopped."},
    {FO_ERROR_SOURCE_UNREADABLE, "The file to upload could not be read."},
    {FO_ERROR_TARGET_UNWRITABLE, "The received file could not be written to your disk."},
    {FO_ERROR_SERVICE_REFUSED, "The exchange service refused the request."},
    {FO_ERROR_HOST_UNREACHABLE,
     "The exchange service could not be reached.  Check the Exchange setting and your "
     "connection to the internet."},
    {FO_ERROR_CERTIFICATE_UNTRUSTED,
     "The exchange service's certificate is not trusted, so the connection was not made.  It "
     "is not from an authority this computer trusts."},
    {FO_ERROR_CERTIFICATE_WRONG_NAME,
     "The exchange service's certificate is for another host than the one in the Exchange "
     "setting, so the connection was not made."},
    {FO_ERROR_CERTIFICATE_EXPIRED,
     "The exchange service's certificate has expired or is not valid yet, so the connection was "
     "not made.  Check this computer's date and time."},
    {FO_ERROR_CERTIFICATE_REVOKED,
     "The exchange service's certificate has been revoked by its issuer, so the connection was "
     "not made."},
    {FO_ERROR_CERTIFICATE_UNCHECKED,
     "Whether the exchange service's certificate has been revoked could not be checked, so the "
     "connection was not made."},
    {FO_ERROR_SECURE_CONNECTION_FAILED,
     "No secure connection to the exchange service could be made, so nothing was sent.  Its "
     "certificate was refused (not from a trusted authority, for another host, or expired), it "
     "offers only a protocol older than TLS 1.2, or the connection broke off."},
    {FO_ERROR_CONNECTION_BROKEN, "The connection to the exchange service broke off."},
    {FO_ERROR_TIMED_OUT, "The exchange service did not answer in time."},
    {FO_ERROR_INSECURE_ADDRESS,
     "The Exchange setting names an http:// address on another machine.  Passwords must not "
     "cross a network unencrypted: use an https:// address (http:// only for 127.0.0.1, ::1 or "
     "localhost)."},
    {FO_ERROR_BAD_ADDRESS,
     "The Exchange setting is neither a folder nor a valid address of an exchange service "
     "(https://host[:port]/[path])."},
    {FO_ERROR_BAD_ANSWER, "The exchange service gave an answer that could not be understood."},
    {FO_ERROR_DIGEST_MISMATCH,
     "The received file is not the one stored on the exchange: its bytes do not match the "
     "exchange's digest."},
    {FO_ERROR_CHANGED_MEANWHILE,
     "The file was changed on the exchange while it was being replaced.  Please try again."},
    {FO_ERROR_NAME_REFUSED,
     "The name holds a character that no name on the exchange may hold.  Please choose another "
     "name."},
    {FO_ERROR_ALREADY_REPORTED,
     "You have already reported this file; the moderators will look at it."},
    {FO_ERROR_TOO_MANY_REPORTS, "You have made as many reports as an account may make in an "
                                "hour.  Please try again later."},
    {FO_ERROR_NO_REPORTS,
     "An exchange folder takes no reports: only an exchange service has moderators to read "
     "them."},
    {FO_ERROR_NO_RATINGS,
     "An exchange folder keeps no ratings: only an exchange service takes them."},
    {FO_ERROR_OWN_FILE, "You cannot rate your own file."},
    {FO_ERROR_NOT_RATED, "You have not rated this file."},
    {FO_ERROR_NO_VERSIONS,
     "An exchange folder keeps no earlier versions: only an exchange service keeps them."},
    {FO_ERROR_NOT_RESOLVED, "The transfer library is not loaded or lacks this operation."},
};

// Kept outside the table because it belongs to no single status.
constexpr const char* kUnknownStatusText = "An unknown transfer error occurred.";

} // namespace

// The result is a static literal that the caller may keep but not free or change.
const char* TransferStatusText(FO_STATUS status) {
    // By reference, so no row is copied; the table is short enough to be searched linearly on each
    // call.
    for (const StatusText& s : kStatusTexts) {
        // The whole 32-bit value must match: 0x80002007 finds the not-found text, and 0 finds the
        // success row like any other.
        if (s.status == status)
            return s.text;
    }
    // Reached when no row matched, for example for 0x80002023, one past the highest status
    // defined; this keeps the promise never to return null.
    return kUnknownStatusText;
}
