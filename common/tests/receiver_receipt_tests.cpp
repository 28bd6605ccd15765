/*
 * Checks the receipt that carries a result code: its path is the given one with .result added,
 * Parse reads back what Format writes, and other text gives no value.
 */
#include "ReceiverReceipt.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ReceiverReceipt, ResultCodesRoundTripAndNothingElseReads) {
    EXPECT_EQ(receipt::PathFor("C:\\DL\\RED.INF"), "C:\\DL\\RED.INF.result");
    for (int code : {0, 42, 100, 101}) {
        SCOPED_TRACE(code);
        const std::string bytes = receipt::Format(code);
        EXPECT_EQ(receipt::Parse(bytes.data(), bytes.size()), std::optional<unsigned long>(code));
    }
    EXPECT_EQ(receipt::Parse("42", 2), std::optional<unsigned long>(42));
    // Ten digits are refused although 1234567890 would fit an unsigned long.
    for (const char* bad : {"", "\r\n", "4 2", "-1", "42\n", "x42", "1234567890", "42\r\n\r\n",
                            "99999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(receipt::Parse(bad, std::strlen(bad)));
    }
    EXPECT_FALSE(receipt::Parse(nullptr, 4));
}

} // namespace
