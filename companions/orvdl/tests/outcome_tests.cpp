/*
 * Tests what the user and the calling process learn about how a download ended. An Outcome is
 * turned into a message, an exit code and the answers whether to show a box and whether it is an
 * error; a Report carries an outcome with its subject and detail. Messages go into a buffer of the
 * caller's and are cut to fit.
 */
#include "Outcome.h"

#include <gtest/gtest.h>

#include <string>

using orvdl::Outcome;

namespace {

struct MessageCase {
    Outcome outcome;
    const char* expected;
};

// DETAIL marks where the detail goes in: a kind, a reason or an exit code, depending on the
// outcome. Outcomes whose expected text lacks it ignore the detail.
const MessageCase kMessages[] = {
    {Outcome::NotFound, "The file \"red.ozf\" is not on the exchange."},
    {Outcome::NotRegistered,
     "No program is registered to open \"red.ozf\" (its kind is \"DETAIL\"). Nothing was "
     "downloaded."},
    {Outcome::Cancelled, "The download of \"red.ozf\" was cancelled. Nothing was saved."},
    {Outcome::TransferFailed, "\"red.ozf\" could not be downloaded. Nothing was saved.\n\nDETAIL"},
    {Outcome::Damaged, "\"red.ozf\" is damaged and was not opened (DETAIL). Nothing was saved."},
    {Outcome::ListFailed, "The exchange's files cannot be listed.\n\nDETAIL"},
    {Outcome::StartFailed,
     "The program registered to open \"red.ozf\" could not be started: DETAIL."},
    {Outcome::Kept, "\"red.ozf\" was not installed: the file already installed was kept."},
    {Outcome::NotInstalled,
     "\"red.ozf\" was not installed: the program that received it ended with code DETAIL."},
    {Outcome::Done, ""},
};

} // namespace

TEST(Outcome, MessagesNameTheFile) {
    for (const MessageCase& c : kMessages) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        char message[1024] = "junk";
        orvdl::OutcomeMessage(c.outcome, "red.ozf", "DETAIL", message, sizeof message);
        EXPECT_STREQ(message, c.expected);
    }
}

// Every outcome but Done has a message naming its subject.
TEST(Outcome, EveryFailureHasAMessage) {
    // Walks the enum by value, so it relies on the failures lying without gaps between these two.
    // Done and Declined have empty messages and must stay outside the range; a failure added
    // outside it is not checked here.
    for (int i = static_cast<int>(Outcome::BadCommandLine);
         i <= static_cast<int>(Outcome::StartFailed); ++i) {
        SCOPED_TRACE(i);
        Outcome outcome = static_cast<Outcome>(i);
        char message[1024] = "";
        orvdl::OutcomeMessage(outcome, "SUBJECT", "DETAIL", message, sizeof message);
        std::string text(message);
        EXPECT_FALSE(text.empty());
        // These two are excused from naming a subject; the message for ListFailed, for one, speaks
        // of the whole exchange.
        if (outcome != Outcome::ListFailed && outcome != Outcome::NoTransferObject) {
            EXPECT_NE(text.find("SUBJECT"), std::string::npos) << text;
        }
        EXPECT_NE(orvdl::ExitCodeOf(outcome), 0);
    }
    EXPECT_EQ(orvdl::ExitCodeOf(Outcome::Done), 0);
    EXPECT_EQ(orvdl::ExitCodeOf(Outcome::BadCommandLine), 2);
}

// The player's No to a link's question: nothing was done, and nothing more is shown.
TEST(Outcome, DeclinedShowsNothing) {
    char message[1024] = "junk";
    orvdl::OutcomeMessage(Outcome::Declined, "red.ozf", "DETAIL", message, sizeof message);
    EXPECT_STREQ(message, "");
    EXPECT_FALSE(orvdl::ShowsBox(Outcome::Declined));
    EXPECT_FALSE(orvdl::ShowsBox(Outcome::Done));
    EXPECT_TRUE(orvdl::ShowsBox(Outcome::Cancelled));
    EXPECT_FALSE(orvdl::IsError(Outcome::Declined));
    EXPECT_EQ(orvdl::ExitCodeOf(Outcome::Declined), 1);
    // What the receiving program did not install it has told the player itself.
    for (Outcome shown : {Outcome::Kept, Outcome::NotInstalled}) {
        // No box does not mean no text: both have a message in kMessages, and UpdateSummary puts
        // the one for Kept into its own box.
        EXPECT_FALSE(orvdl::ShowsBox(shown));
        EXPECT_EQ(orvdl::ExitCodeOf(shown), 1);
    }
}

TEST(Outcome, NoKindAtAll) {
    char message[1024];
    // An empty detail selects another sentence, as the usual one would show an empty pair of
    // quotes for the kind.
    orvdl::OutcomeMessage(Outcome::NotRegistered, "red.ozf", "", message, sizeof message);
    EXPECT_STREQ(message, "No program is registered to open \"red.ozf\": its record names no kind. "
                          "Nothing was downloaded.");
}

TEST(Outcome, MessageIsCutToFit) {
    std::string longName(3000, 'n');
    char message[64];
    orvdl::OutcomeMessage(Outcome::NotFound, longName.c_str(), nullptr, message, sizeof message);
    // 63 characters fit beside the zero: the 10 of the opening words with their quote, then 53 of
    // the name.
    EXPECT_EQ(std::string(message), ("The file \"" + longName).substr(0, sizeof message - 1));

    orvdl::Report report = orvdl::MakeReport(Outcome::NotFound, longName.c_str(), nullptr);
    // The report holds the name in an array of its own, so the caller's string may go away
    // afterwards; a long name is cut there too, and a null detail becomes an empty string.
    EXPECT_EQ(std::string(report.subject), longName.substr(0, sizeof report.subject - 1));
    EXPECT_STREQ(report.detail, "");
}
