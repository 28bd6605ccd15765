// The browser window's layout: where a control goes for each anchor, and the remembered size and
// column widths taken only when they are sane.
#include "BrowserLayout.h"
#include "ExchangeAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace orvdl;

TEST(BrowserLayout, ControlsFollowTheirAnchors) {
    struct Case {
        unsigned anchor;
        int dx, dy;
        Box expected;
    };
    const Box initial = {10, 20, 110, 70};
    const Case cases[] = {
        {kAnchorNone, 50, 30, {10, 20, 110, 70}},
        {kGrowRight | kGrowDown, 50, 30, {10, 20, 160, 100}},
        {kStickRight, 50, 30, {60, 20, 160, 70}},
        {kStickRight | kStickBottom, 50, 30, {60, 50, 160, 100}},
        {kGrowRight | kStickBottom, -20, -5, {10, 15, 90, 65}},
        // Never inside out, however small the area.
        {kGrowRight | kGrowDown, -500, -500, {10, 20, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        EXPECT_EQ(Anchored(initial, c.anchor, c.dx, c.dy), c.expected);
    }
}

TEST(BrowserLayout, RememberedSizeIsTakenOnlyWithinItsBounds) {
    struct Case {
        WindowSize stored;
        bool taken;
    };
    const WindowSize minimum = {846, 418};
    const WindowSize work = {1280, 1000};
    const Case cases[] = {
        {{846, 418}, true},    {{1280, 1000}, true}, {{1000, 600}, true},
        {{845, 600}, false},   {{1000, 417}, false}, {{1281, 600}, false},
        {{1000, 1001}, false}, {{0, 0}, false},      {{-5, 600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.width) + " x " + std::to_string(c.stored.height));
        std::optional<WindowSize> size = BoundedSize(c.stored, minimum, work);
        ASSERT_EQ(size.has_value(), c.taken);
        if (size) {
            EXPECT_EQ(size->width, c.stored.width);
            EXPECT_EQ(size->height, c.stored.height);
        }
    }
}

TEST(BrowserLayout, ColumnWidthsRoundTrip) {
    const int widths[kListColumnCount] = {150, 40, 75, 4000, 8, 75, 95};
    const std::string text = ColumnWidthsText(widths);
    EXPECT_EQ(text, "150,40,75,4000,8,75,95");
    int read[kListColumnCount] = {};
    ASSERT_TRUE(ParseColumnWidths(text, read));
    for (size_t c = 0; c < kListColumnCount; ++c)
        EXPECT_EQ(read[c], widths[c]) << c;
}

TEST(BrowserLayout, MalformedColumnWidthsChangeNothing) {
    const char* cases[] = {
        "",
        "150,40,75,120,65,75",       // too few
        "150,40,75,120,65,75,95,10", // too many
        "150,40,75,120,65,75,95,",   // a comma too many
        "150,40,75,120,65,75,4001",  // too wide
        "150,40,75,120,65,75,7",     // too narrow
        "150,40,75,120,65,75,00095", // too many digits
        "150,40,-75,120,65,75,95",   // a sign
        "150,40,75,120,65,75,95 ",   // a trailing blank
        "150;40;75;120;65;75;95",    // another separator
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        int widths[kListColumnCount] = {1, 2, 3, 4, 5, 6, 7};
        EXPECT_FALSE(ParseColumnWidths(text, widths));
        for (size_t c = 0; c < kListColumnCount; ++c)
            EXPECT_EQ(widths[c], static_cast<int>(c) + 1);
    }
}

} // namespace

// The exchange settings take an https:// address, or an http:// one of this machine, the blanks
// around it dropped; anything else is refused, saying why.
TEST(ExchangeAddress, OnlyAServiceAddressIsTaken) {
    struct Case {
        const char* text;
        const char* problemStart; // empty: taken
    };
    const Case cases[] = {
        {"https://exchange.example.org/", ""},
        {"  https://exchange.example.org:8443/trazzle/ \t", ""},
        {"HTTPS://exchange.example.org", ""},
        {"http://127.0.0.1:8080/", ""},
        {"http://localhost/", ""},
        {"", "Enter the address"},
        {"   ", "Enter the address"},
        {"C:\\Exchange", "The address must begin with https://"},
        {"exchange.example.org", "The address must begin with https://"},
        {"http://exchange.example.org/", "http:// is taken only for this machine"},
        {"https://", "\"https://\" is not a valid address"},
        {"https://name:secret@example.org/", "\"https://name:secret@example.org/\" is not"},
        {"ftp://example.org/", "\"ftp://example.org/\" is not a valid address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string problem = orvdl::ExchangeAddressProblem(c.text);
        EXPECT_EQ(problem.substr(0, std::string(c.problemStart).size()), c.problemStart);
        EXPECT_EQ(problem.empty(), c.problemStart[0] == '\0') << problem;
    }
    EXPECT_EQ(orvdl::TrimmedAddress(" \thttps://a.example/ "), "https://a.example/");
    EXPECT_NE(orvdl::ExchangeAddressProblem("https://a.example/" + std::string(1100, 'p')), "");
}
