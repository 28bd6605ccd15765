/*
 * Checks the rules behind the setup dialog without opening a window. A page number selects a
 * layout, the neighbouring pages, whether the bar shows and what cancelling does, and the tests
 * hold these answers against tables for the four pages and for numbers outside them. The remaining
 * tests cover the calculations and texts that the pages use: bar width, joined instructions,
 * accepted folder paths and centring.
 */
#include "Centring.h"
#include "SetupPages.h"

#include "resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using enum ControlChange;

// Titles and instructions are the string ids of resource.h written out as numbers, for example 110
// for IDS_TITLE_DESTINATION, so renumbering the string table fails here. A 0 marks an unused
// instruction slot.
struct PageCase {
    int page;
    unsigned title;
    unsigned instructions[kMaxPageInstructions];
    ControlChange folder, progress, back, next, cancel;
    bool finished;
};

// The page table as the user meets it: titles, instructions and the state of every control.
const PageCase kPageCases[] = {
    {1, 110, {115, 116, 117, 118}, On, Keep, Off, Keep, Keep, false},
    {2, 111, {121, 122, 123, 0}, Off, Off, On, Keep, Keep, false},
    {3, 112, {131, 0, 0, 0}, Keep, On, Off, Off, Off, false},
    {4, 113, {119, 120, 0, 0}, Keep, On, Off, Off, On, true},
};

TEST(SetupPages, EachPageSetsItsTitleTextsAndControls) {
    for (const PageCase& expected : kPageCases) {
        SCOPED_TRACE("page " + std::to_string(expected.page));
        const SetupPageLayout* layout = FindPageLayout(expected.page);
        // FindPageLayout gives null for an unknown page, so the test has to stop before layout is
        // used.
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->page, expected.page);
        EXPECT_EQ(layout->titleId, expected.title);
        for (size_t i = 0; i < kMaxPageInstructions; ++i)
            EXPECT_EQ(layout->instructionIds[i], expected.instructions[i]) << "instruction " << i;
        EXPECT_EQ(layout->folderControls, expected.folder);
        EXPECT_EQ(layout->progressText, expected.progress);
        EXPECT_EQ(layout->back, expected.back);
        EXPECT_EQ(layout->next, expected.next);
        EXPECT_EQ(layout->cancel, expected.cancel);
        EXPECT_EQ(layout->cancelReadsFinished, expected.finished);
    }
}

TEST(SetupPages, NoLayoutOutsideTheFourPages) {
    for (int page : {-1, 0, 5, 130}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(FindPageLayout(page), nullptr);
    }
}

TEST(SetupPages, NextAndBackMoveBetweenNeighbours) {
    struct Move {
        int from;
        SetupPage next, back;
    };
    // Page 3 has a neighbour on both sides although its layout switches Back and Next off: the
    // moves don't look at the button states. Page 4 has no way back, so a finished copy can't be
    // started over from there.
    const Move moves[] = {
        {0, SETUP_PAGE_NONE, SETUP_PAGE_NONE},
        {1, SETUP_PAGE_CONFIRM, SETUP_PAGE_NONE},
        {2, SETUP_PAGE_COPYING, SETUP_PAGE_DESTINATION},
        {3, SETUP_PAGE_COMPLETE, SETUP_PAGE_CONFIRM},
        {4, SETUP_PAGE_NONE, SETUP_PAGE_NONE},
        {5, SETUP_PAGE_NONE, SETUP_PAGE_NONE},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE("from page " + std::to_string(move.from));
        EXPECT_EQ(PageAfter(move.from), move.next);
        EXPECT_EQ(PageBefore(move.from), move.back);
    }
}

TEST(SetupPages, BarAndCancelFollowThePage) {
    struct Case {
        int page;
        bool bar;
        CancelAction cancel;
    };
    // These answers have to agree with the layouts: page 3 switches Cancel off and ignores it, and
    // page 4, where the button reads finished, ends without a question. Page 0, before any page is
    // set, asks like the first two.
    const Case cases[] = {
        {0, false, CancelAction::Ask},
        {1, false, CancelAction::Ask},
        {2, false, CancelAction::Ask},
        {3, true, CancelAction::Ignore},
        {4, true, CancelAction::EndWithoutAsking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        EXPECT_EQ(PageShowsProgressBar(c.page), c.bar);
        EXPECT_EQ(CancelActionFor(c.page), c.cancel);
    }
}

TEST(SetupPages, FilledWidthIsTheShareOfBytesDone) {
    struct Case {
        long width;
        unsigned long done, total;
        long filled;
    };
    // A total of 0 must give 0 without a division. 456 * 0xFFFFFFFF needs 41 bits, and long has 32
    // on Windows, so the product has to be formed in a wider type. 999 of 1000 gives 455.5 and
    // thus 455, which keeps the bar from looking full too early.
    const Case cases[] = {
        {456, 0, 0, 0},                    // before the first member
        {456, 0, 1000, 0},
        {456, 500, 1000, 228},
        {456, 999, 1000, 455},             // rounded toward zero
        {456, 1000, 1000, 456},            // full after the last member
        {456, 0xFFFFFFFFul, 0xFFFFFFFFul, 456}, // width * done does not fit 32 bits
        {456, 0x80000000ul, 0xFFFFFFFFul, 228},
        {456, 2000, 1000, 456},            // never past the bar
        {0, 5, 10, 0},
        {-4, 5, 10, 0},                    // a bar shrunk to nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.done) + "/" +
                     std::to_string(c.total));
        EXPECT_EQ(ProgressFillWidth(c.width, c.done, c.total), c.filled);
    }
}

TEST(SetupPages, InstructionsAreSeparatedByAnEmptyLine) {
    // The buffer must start as an empty text: AppendInstruction adds to what is there and puts the
    // separator in front only if something is.
    char text[kInstructionsCapacity] = "";
    AppendInstruction(text, sizeof text, "First.");
    EXPECT_STREQ(text, "First.");
    AppendInstruction(text, sizeof text, "Second.");
    AppendInstruction(text, sizeof text, "Third.");
    EXPECT_STREQ(text, "First.\r\n\r\nSecond.\r\n\r\nThird.");
}

TEST(SetupPages, InstructionsAreCutToTheirBuffer) {
    // Six letters and the four characters of the separator leave room for one more letter beside
    // the NUL. A further call on the full buffer must leave its length at 11.
    char text[12] = "";
    AppendInstruction(text, sizeof text, "abcdef");
    AppendInstruction(text, sizeof text, "ghijkl");
    EXPECT_STREQ(text, "abcdef\r\n\r\ng");
    AppendInstruction(text, sizeof text, "more");
    EXPECT_EQ(std::strlen(text), sizeof text - 1);
}

TEST(SetupPages, PickerTakesRootedAndDrivePathsOnly) {
    struct Case {
        const char* path;
        bool accepted;
    };
    // A letter with a colon is enough, so "C:relative" passes although it isn't rooted. A leading
    // backslash covers both "\Games" and network paths, but a leading slash doesn't count. "" and
    // "G" end before a colon could follow.
    const Case cases[] = {
        {"D:\\Games", true},
        {"d:", true},
        {"C:relative", true},
        {"\\\\server\\share", true},
        {"\\Games", true},
        {"Games", false},
        {"", false},
        {"G", false},
        {":\\Games", false},
        {"/tmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsPickerPathAccepted(c.path), c.accepted);
    }
    EXPECT_FALSE(IsPickerPathAccepted(nullptr));
}

TEST(SetupPages, CentringRoundsHalvesTowardZero) {
    struct Case {
        long span, size, offset;
    };
    // Integer division in C++ drops the fraction, so (640 - 701) / 2 is -30; a right shift would
    // round down to -31 and shift the window by one.
    const Case cases[] = {
        {1024, 490, 267},
        {1024, 491, 266}, // 266.5
        {800, 800, 0},
        {640, 700, -30},  // larger than the screen: centred all the same
        {640, 701, -30},  // -30.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.span) + " " + std::to_string(c.size));
        EXPECT_EQ(CentredOffset(c.span, c.size), c.offset);
    }
}

} // namespace
