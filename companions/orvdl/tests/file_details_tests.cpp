// The details dialog's texts: which web addresses it opens, the rating line, counts, the
// exchange's times, one-line and edit texts, and when a version may be installed.
#include "FileDetails.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileDetails, OnlyWellFormedWebAddressesAreOpened) {
    struct Case {
        std::string address;
        bool openable;
    };
    const Case cases[] = {
        {"http://example.org", true},
        {"https://example.org/", true},
        {"HTTPS://Skins.Example.org/mara/falcon?page=2#top", true},
        {"http://example.org:8080/a%20b", true},
        {"http://[2001:db8::1]:443/x", true},
        {"http://192.0.2.10/", true},
        {"https://a-b.example.org/~mara/(red)!*'$&+,;=@:", true},
        {"", false},
        {"example.org", false},
        {"javascript:alert(1)", false},
        {"JavaScript://example.org/%0Aalert(1)", false},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"file://server/share/skin.exe", false},
        {"ftp://example.org/skin.ozf", false},
        {"mailto:mara@example.org", false},
        {"\\\\server\\share\\run.exe", false},
        {"http://", false},
        {"http:///path", false},
        {"http://example.org/a b", false},
        {"http://exa mple.org/", false},
        {" http://example.org/", false},
        {"http://example.org/\t", false},
        {"http://example.org/\n", false},
        {std::string("http://example.org/\0x", 21), false},
        {"http://example.org/\x7f", false},
        {"http://example.org/\xe9t\xe9", false},
        {"http://example.org/\"onmouseover", false},
        {"http://example.org/<b>", false},
        {"http://example.org/a\\b", false},
        {"http://example.org/%zz", false},
        {"http://example.org/%4", false},
        {"http://user@evil.example/", false},
        {"http://example.org:0/", false},
        {"http://example.org:65536/", false},
        {"http://example.org:/", false},
        {"http://example.org:80a/", false},
        {"http://-example.org/", false},
        {"http://example..org/", false},
        {"http://example.org_/", false},
        {"http://" + std::string(64, 'a') + ".org/", false},
        {"http://" + std::string(63, 'a') + ".org/", true},
        {"http://[::1/", false},
        {"http://[example]/", false},
        {"http://example.org/" + std::string(2048 - 19, 'a'), true},
        {"http://example.org/" + std::string(2048 - 18, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(orvdl::IsOpenableWebAddress(c.address), c.openable);
    }
}

TEST(FileDetails, RatingLine) {
    struct Case {
        const char* mean;
        const char* count;
        const char* text;
    };
    const Case cases[] = {
        {"4.3", "12", "4.3 from 12 ratings"},
        {"5.0", "1", "5.0 from 1 rating"},
        {"1.0", "1234567", "1.0 from 1,234,567 ratings"},
        {nullptr, nullptr, "Not rated yet"},
        {nullptr, "3", "Not rated yet"},
        {"4.3", nullptr, "Not rated yet"},
        {"4.3", "0", "Not rated yet"},
        {"4.3", "", "Not rated yet"},
        {"4.3", "-2", "Not rated yet"},
        {"4.3", "12x", "Not rated yet"},
        {"4.3", "99999999999999999999", "Not rated yet"},
        {"5.1", "3", "Not rated yet"},
        {"0.9", "3", "Not rated yet"},
        {"4", "3", "Not rated yet"},
        {"4.25", "3", "Not rated yet"},
        {"4,3", "3", "Not rated yet"},
        {"", "3", "Not rated yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mean ? c.mean : "(none)") + " / " + (c.count ? c.count : ""));
        EXPECT_EQ(orvdl::RatingText(c.mean, c.count), c.text);
    }
}

TEST(FileDetails, Counts) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"999", "999"},
        {"1000", "1,000"},
        {"1234567", "1,234,567"},
        {nullptr, ""},
        {"", ""},
        {"12a", ""},
        {"-1", ""},
        {"18446744073709551615", ""},
        {"9999999999999999999", "9,999,999,999,999,999,999"},
    };
    for (const auto& [decimal, text] : cases) {
        SCOPED_TRACE(decimal != nullptr ? decimal : "(none)");
        EXPECT_EQ(orvdl::CountText(decimal), text);
    }
}

TEST(FileDetails, ExchangeTimes) {
    struct Case {
        const char* text;
        bool valid;
        orvdl::CalendarTime time;
    };
    const Case cases[] = {
        {"2026-12-19T13:04:16.123Z", true, {2026, 12, 19, 13, 4, 16, 123}},
        {"2026-01-01T00:00:00Z", true, {2026, 1, 1, 0, 0, 0, 0}},
        {"2024-02-29T23:59:59.5Z", true, {2024, 2, 29, 23, 59, 59, 500}},
        {"2024-02-29T23:59:59.123456789Z", true, {2024, 2, 29, 23, 59, 59, 123}},
        {"2023-02-29T10:00:00.000Z", false, {}},
        {"1900-02-29T10:00:00.000Z", false, {}},
        {"2026-13-01T10:00:00.000Z", false, {}},
        {"2026-04-31T10:00:00.000Z", false, {}},
        {"2026-12-19T24:00:00.000Z", false, {}},
        {"2026-12-19T13:60:00.000Z", false, {}},
        {"2026-12-19T13:04:60.000Z", false, {}},
        {"1600-12-31T13:04:16.000Z", false, {}},
        {"2026-12-19T13:04:16.123", false, {}},
        {"2026-12-19 13:04:16.123Z", false, {}},
        {"2026-12-19T13:04:16.Z", false, {}},
        {"2026-12-19T13:04:16.1234567890Z", false, {}},
        {"2026-12-19T13:04:16,123Z", false, {}},
        {"2026-1a-19T13:04:16.123Z", false, {}},
        {"2026-12-19T13:04:16.12aZ", false, {}},
        {"2026-12-19T13:04:59.12345678901Z", false, {}},
        {"", false, {}},
        {"Z", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<orvdl::CalendarTime> time = orvdl::ParseExchangeTime(c.text);
        ASSERT_EQ(time.has_value(), c.valid);
        if (!time)
            continue;
        EXPECT_EQ(time->year, c.time.year);
        EXPECT_EQ(time->month, c.time.month);
        EXPECT_EQ(time->day, c.time.day);
        EXPECT_EQ(time->hour, c.time.hour);
        EXPECT_EQ(time->minute, c.time.minute);
        EXPECT_EQ(time->second, c.time.second);
        EXPECT_EQ(time->millisecond, c.time.millisecond);
    }
    EXPECT_EQ(orvdl::ShownTime({2026, 3, 7, 9, 5, 59, 999}), "2026-03-07 09:05");
}

TEST(FileDetails, OneLineAndEditTexts) {
    EXPECT_EQ(orvdl::OneLine("Fixed the\r\nvisor\tand \x1b[31mred", 100),
              "Fixed the  visor and  [31mred");
    EXPECT_EQ(orvdl::OneLine("abcdef", 4), "abcd");
    EXPECT_EQ(orvdl::OneLine("", 4), "");

    struct Case {
        std::string text;
        size_t cap;
        std::string edit;
    };
    const Case cases[] = {
        {"one\ntwo\rthree\r\nfour", 100, "one\r\ntwo\r\nthree\r\nfour"},
        {"a\tb\x01\x7f"
         "c",
         100, "a\tbc"},
        {"\n\n", 100, "\r\n\r\n"},
        {"abcdef", 3, "abc"},
        {"ab\ncd", 3, "ab"},
        {"ab\ncd", 4, "ab\r\n"},
        {"", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(orvdl::EditText(c.text, c.cap), c.edit);
    }
}

TEST(FileDetails, WhichVersionMayBeInstalled) {
    EXPECT_TRUE(orvdl::CanInstallVersion(0, false));
    EXPECT_FALSE(orvdl::CanInstallVersion(0, true));
    EXPECT_TRUE(orvdl::CanInstallVersion(1, false));
    EXPECT_TRUE(orvdl::CanInstallVersion(2, true));
}

} // namespace
