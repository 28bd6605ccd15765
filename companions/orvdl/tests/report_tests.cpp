// What the box after a report says for each answer of the library, and the reasons offered.
#include "FileReport.h"
#include "ServiceProtocol.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using orvdl::ReportAnswer;
using Kind = ReportAnswer::Kind;

// Compares the reasons offered to the user with the service's own list. Each must be accepted and
// none may repeat; with the counts equal as well, a reason added on one side only makes the test
// fail.
TEST(FileReport, EveryReasonOfferedIsOneTheServiceTakesAndEachOnce) {
    std::set<std::string> reasons;
    for (const orvdl::ReportReason& reason : orvdl::kReportReasons) {
        SCOPED_TRACE(reason.label);
        EXPECT_TRUE(orvfftp::IsReportReason(reason.reason));
        EXPECT_TRUE(reasons.insert(reason.reason).second);
    }
    EXPECT_EQ(reasons.size(), std::size(orvfftp::kReportReasons));
    // With equal limits, a text that the program lets the user write is not too long for the
    // service.
    EXPECT_EQ(orvdl::kMaxReportTextLength, orvfftp::kMaxReportTextLength);
}

TEST(FileReport, TheBoxOfEachAnswer) {
    struct Case {
        FO_STATUS status;
        const char* name;
        Kind kind;
        std::string text;
    };
    const std::string said = "the library's text";
    // The name is shown without its .ozf, in either letter case, but a name that is nothing else
    // stays whole, or the quotes would be empty. A Notice is the library's text alone, a Failure
    // mostly puts a sentence before it, and a cancelled report gives no box. FO_ERROR_NOT_FOUND
    // has a text of its own and drops the library's.
    const Case cases[] = {
        {FO_OK, "red.ozf", Kind::Thanks,
         "Thank you.  Your report of \"red\" was sent to the exchange's moderators, who will look "
         "at it."},
        {FO_OK, ".ozf", Kind::Thanks,
         "Thank you.  Your report of \".ozf\" was sent to the exchange's moderators, who will "
         "look at it."},
        {FO_ERROR_USER_CANCELLED, "red.ozf", Kind::None, ""},
        {FO_ERROR_ALREADY_REPORTED, "red.ozf", Kind::Notice, said},
        {FO_ERROR_TOO_MANY_REPORTS, "red.ozf", Kind::Notice, said},
        {FO_ERROR_NO_REPORTS, "red.ozf", Kind::Notice, said},
        {FO_ERROR_NOT_FOUND, "Blue.OZF", Kind::Failure,
         "\"Blue\" is no longer on the exchange, so it cannot be reported.  Refresh lists the "
         "exchange again."},
        {FO_ERROR_SERVICE_REFUSED, "red.ozf", Kind::Failure,
         "The exchange service did not take the report of \"red\": " + said},
        {FO_ERROR_HOST_UNREACHABLE, "red.ozf", Kind::Failure,
         "The report of \"red\" could not be sent: " + said},
        {FO_ERROR_SIGN_IN_FAILED, "red.ozf", Kind::Failure,
         "The report of \"red\" could not be sent: " + said},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status << " " << c.name);
        const ReportAnswer answer = orvdl::ReportAnswerOf(c.status, c.name, said);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.text, c.text);
    }
}

} // namespace
