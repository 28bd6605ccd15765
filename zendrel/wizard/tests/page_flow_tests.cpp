#include "PageFlow.h"
#include "PageRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the wizard: records every page operation and shows the page it names.
struct RecordingWizard {
    int32_t state = PAGE_WELCOME;
    bool uploadSucceeds = true;
    std::vector<std::string> calls;

    void Show(int32_t page, const char* name) {
        calls.push_back(name);
        state = page;
    }
    bool Leave(const char* name, bool result = true) {
        calls.push_back(name);
        return result;
    }

    void ShowWelcomePage() { Show(PAGE_WELCOME, "ShowWelcome"); }
    bool LeaveWelcomePage() { return Leave("LeaveWelcome"); }
    void ShowKindPage() { Show(PAGE_KIND, "ShowKind"); }
    bool LeaveKindPage() { return Leave("LeaveKind"); }
    bool LeaveKindPageForNext() { return Leave("LeaveKindForNext"); }
    void ShowFilePage() { Show(PAGE_FILE, "ShowFile"); }
    bool LeaveFilePage() { return Leave("LeaveFile"); }
    void ShowDescriptionPage() { Show(PAGE_DESCRIPTION, "ShowDescription"); }
    bool LeaveDescriptionPage() { return Leave("LeaveDescription"); }
    void ShowAttachmentPage() { Show(PAGE_ATTACHMENT, "ShowAttachment"); }
    bool LeaveAttachmentPage() { return Leave("LeaveAttachment"); }
    void ShowReadyPage() { Show(PAGE_READY, "ShowReady"); }
    bool LeaveReadyPage() { return Leave("LeaveReady", uploadSucceeds); }
    bool DiscardReadyPage() { return Leave("DiscardReady"); }
    void ShowSuccessPage() { Show(PAGE_SUCCESS, "ShowSuccess"); }
    bool LeaveSuccessPage() { return Leave("LeaveSuccess"); }

    bool Move(PageMove move) {
        calls.clear();
        return MovePage(*this, state, move);
    }
};

using Calls = std::vector<std::string>;

struct MoveCase {
    int32_t from;
    PageMove move;
    Calls calls; // empty: the button does nothing on that page
    int32_t to;
};

const MoveCase kMoves[] = {
    {PAGE_WELCOME, PageMove::Next, {"LeaveWelcome", "ShowKind"}, PAGE_KIND},
    {PAGE_KIND, PageMove::Next, {"LeaveKindForNext", "ShowFile"}, PAGE_FILE},
    {PAGE_FILE, PageMove::Next, {"LeaveFile", "ShowDescription"}, PAGE_DESCRIPTION},
    {PAGE_DESCRIPTION, PageMove::Next, {"LeaveDescription", "ShowAttachment"}, PAGE_ATTACHMENT},
    {PAGE_ATTACHMENT, PageMove::Next, {"LeaveAttachment", "ShowReady"}, PAGE_READY},
    {PAGE_READY, PageMove::Next, {"LeaveReady", "ShowSuccess"}, PAGE_SUCCESS},
    {PAGE_SUCCESS, PageMove::Next, {"LeaveSuccess", "ShowWelcome"}, PAGE_WELCOME},
    {PAGE_WELCOME, PageMove::Back, {}, PAGE_WELCOME},
    {PAGE_KIND, PageMove::Back, {"LeaveKind", "ShowWelcome"}, PAGE_WELCOME},
    {PAGE_FILE, PageMove::Back, {"LeaveFile", "ShowKind"}, PAGE_KIND},
    {PAGE_DESCRIPTION, PageMove::Back, {"LeaveDescription", "ShowFile"}, PAGE_FILE},
    {PAGE_ATTACHMENT, PageMove::Back, {"LeaveAttachment", "ShowDescription"}, PAGE_DESCRIPTION},
    {PAGE_READY, PageMove::Back, {"DiscardReady", "ShowAttachment"}, PAGE_ATTACHMENT},
    {PAGE_SUCCESS, PageMove::Back, {}, PAGE_SUCCESS},
};

TEST(PageFlow, EveryButtonOnEveryPage) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(std::to_string(c.from) + (c.move == PageMove::Next ? " Next" : " Back"));
        RecordingWizard wizard;
        wizard.state = c.from;
        EXPECT_EQ(wizard.Move(c.move), !c.calls.empty());
        EXPECT_EQ(wizard.calls, c.calls);
        EXPECT_EQ(wizard.state, c.to);
    }
}

TEST(PageFlow, NextCyclesThroughEveryPageBackToWelcome) {
    RecordingWizard wizard;
    const int32_t order[] = {PAGE_KIND,  PAGE_FILE,    PAGE_DESCRIPTION, PAGE_ATTACHMENT,
                             PAGE_READY, PAGE_SUCCESS, PAGE_WELCOME};
    for (int32_t expected : order) {
        ASSERT_TRUE(wizard.Move(PageMove::Next));
        EXPECT_EQ(wizard.state, expected);
    }
}

// An upload that did not succeed shows the ready page again, so Next tries once more.
TEST(PageFlow, FailedUploadShowsTheReadyPageAgain) {
    RecordingWizard wizard;
    wizard.state = PAGE_READY;
    wizard.uploadSucceeds = false;
    EXPECT_TRUE(wizard.Move(PageMove::Next));
    EXPECT_EQ(wizard.calls, (Calls{"LeaveReady", "ShowReady"}));
    EXPECT_EQ(wizard.state, PAGE_READY);
}

TEST(PageFlow, UnknownStateDoesNothing) {
    RecordingWizard wizard;
    wizard.state = 42;
    EXPECT_FALSE(wizard.Move(PageMove::Next));
    EXPECT_FALSE(wizard.Move(PageMove::Back));
    EXPECT_TRUE(wizard.calls.empty());
    EXPECT_EQ(wizard.state, 42);
}

TEST(PageFlow, TemplatesOfThePages) {
    const std::pair<int32_t, int> templates[] = {
        {PAGE_WELCOME, 102},    {PAGE_KIND, 106},  {PAGE_FILE, 114},    {PAGE_DESCRIPTION, 115},
        {PAGE_ATTACHMENT, 104}, {PAGE_READY, 108}, {PAGE_SUCCESS, 109}, {7, 0},
    };
    for (const auto& [state, id] : templates) {
        SCOPED_TRACE(state);
        EXPECT_EQ(PageTemplate<RecordingWizard>(state), id);
    }
}

struct NextCase {
    int32_t state;
    const char* filePath;
    const char* authorName;
    const char* description;
    bool enabled;
};

const NextCase kNextCases[] = {
    {PAGE_FILE, "", "", "", false},
    {PAGE_FILE, "C:\\skins\\red.bmp", "", "", true},
    {PAGE_FILE, nullptr, "", "", false},
    {PAGE_DESCRIPTION, "", "Ann", "", false},
    {PAGE_DESCRIPTION, "", "", "A red skin", false},
    {PAGE_DESCRIPTION, "", "Ann", "x", true},
    {PAGE_DESCRIPTION, "", nullptr, "x", false},
    {PAGE_WELCOME, "", "", "", true},
    {PAGE_KIND, "", "", "", true},
    {PAGE_ATTACHMENT, "", "", "", true},
    {PAGE_READY, "", "", "", true},
    {PAGE_SUCCESS, "", "", "", true},
};

TEST(PageRules, NextEnabled) {
    for (const NextCase& c : kNextCases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + (c.filePath ? c.filePath : "(null)") + " " +
                     (c.authorName ? c.authorName : "(null)") + " " + c.description);
        PageEntries entries;
        entries.filePath = c.filePath;
        entries.authorName = c.authorName;
        entries.description = c.description;
        EXPECT_EQ(NextEnabled(c.state, entries), c.enabled);
    }
}

struct SignInCase {
    uint32_t status;
    int failures;
    SignInStep step;
};

const SignInCase kSignInCases[] = {
    {0, 0, SignInStep::SignedIn},           {0, 2, SignInStep::SignedIn},
    {0x80002001, 0, SignInStep::Cancelled}, {0x80002001, 2, SignInStep::Cancelled},
    {0x80002002, 1, SignInStep::AskAgain},  {0x80002002, 2, SignInStep::AskAgain},
    {0x80002002, 3, SignInStep::GiveUp},    {0x80000001, 3, SignInStep::GiveUp},
    {0x80001004, 4, SignInStep::GiveUp},
};

TEST(PageRules, SignInStopsAfterThreeFailuresInARow) {
    for (const SignInCase& c : kSignInCases) {
        SCOPED_TRACE(std::to_string(c.status) + " after " + std::to_string(c.failures));
        EXPECT_EQ(NextSignInStep(c.status, c.failures), c.step);
    }
}

} // namespace
