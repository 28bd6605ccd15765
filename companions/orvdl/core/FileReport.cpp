/*
 * Picks the box that follows a report from the status alone and builds its text around the quoted
 * shown name. Some answers pass the library's text on, others replace it or set it after a
 * sentence of their own.
 */
#include "FileReport.h"

#include "Browse.h"

namespace orvdl {

ReportAnswer ReportAnswerOf(FO_STATUS status, std::string_view name, std::string_view statusText) {
    // Built by appending: GCC 12 warns falsely of overlapping copies in "\"" + text + "\"".
    std::string file(1, '"');
    file.append(ShownName(name)).push_back('"');
    const std::string said(statusText);
    using Kind = ReportAnswer::Kind;
    switch (status) {
    case FO_OK:
        return {Kind::Thanks, "Thank you.  Your report of " + file +
                                  " was sent to the exchange's moderators, who will look at it."};
    case FO_ERROR_USER_CANCELLED:
        return {Kind::None, std::string()};
    // These three show the library's text alone, as a notice and not as a failure.
    case FO_ERROR_ALREADY_REPORTED:
    case FO_ERROR_TOO_MANY_REPORTS:
    case FO_ERROR_NO_REPORTS:
        return {Kind::Notice, said};
    case FO_ERROR_NOT_FOUND:
        return {Kind::Failure, file + " is no longer on the exchange, so it cannot be reported.  "
                                      "Refresh lists the exchange again."};
    case FO_ERROR_SERVICE_REFUSED:
        return {Kind::Failure,
                "The exchange service did not take the report of " + file + ": " + said};
    // A status without a case of its own still gets a box, with the library's text as the reason.
    default:
        return {Kind::Failure, "The report of " + file + " could not be sent: " + said};
    }
}

} // namespace orvdl
