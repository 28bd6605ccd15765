/*
 * Holds the setup dialog's pages as a constant table and answers questions about a page from its
 * number alone, with no state kept between calls. Page numbers come in as plain int, so each
 * function also has an answer for a number that is no page.
 */
#include "SetupPages.h"

#include "BoundedText.h"
#include "resource.h"

namespace {

using enum ControlChange;

// Keep relies on the page shown before: the copying page leaves the folder controls as the confirm
// page hid them.
constexpr SetupPageLayout kPages[] = {
    {SETUP_PAGE_DESTINATION, IDS_TITLE_DESTINATION,
     {IDS_DESTINATION_WILL_INSTALL, IDS_DESTINATION_CLICK_NEXT, IDS_DESTINATION_CLICK_BROWSE,
      IDS_DESTINATION_MAY_CANCEL},
     On, Keep, Off, Keep, Keep, false},
    {SETUP_PAGE_CONFIRM, IDS_TITLE_CONFIRM,
     {IDS_CONFIRM_READY, IDS_CONFIRM_CLICK_BACK, IDS_CONFIRM_CLICK_NEXT, 0},
     Off, Off, On, Keep, Keep, false},
    {SETUP_PAGE_COPYING, IDS_TITLE_COPYING, {IDS_COPYING_INSTRUCTIONS, 0, 0, 0},
     Keep, On, Off, Off, Off, false},
    {SETUP_PAGE_COMPLETE, IDS_TITLE_COMPLETE, {IDS_COMPLETE_INSTALLED, IDS_COMPLETE_CLICK_FINISH, 0, 0},
     Keep, On, Off, Off, On, true},
};

} // namespace

const SetupPageLayout* FindPageLayout(int page) {
    for (const SetupPageLayout& layout : kPages) {
        if (layout.page == page)
            return &layout;
    }
    return nullptr;
}

SetupPage PageAfter(int page) {
    switch (page) {
    case SETUP_PAGE_DESTINATION:
        return SETUP_PAGE_CONFIRM;
    case SETUP_PAGE_CONFIRM:
        return SETUP_PAGE_COPYING;
    case SETUP_PAGE_COPYING:
        return SETUP_PAGE_COMPLETE;
    default:
        return SETUP_PAGE_NONE;
    }
}

SetupPage PageBefore(int page) {
    switch (page) {
    case SETUP_PAGE_CONFIRM:
        return SETUP_PAGE_DESTINATION;
    case SETUP_PAGE_COPYING:
        return SETUP_PAGE_CONFIRM;
    default:
        return SETUP_PAGE_NONE;
    }
}

bool PageShowsProgressBar(int page) {
    return page == SETUP_PAGE_COPYING || page == SETUP_PAGE_COMPLETE;
}

CancelAction CancelActionFor(int page) {
    if (page == SETUP_PAGE_COMPLETE)
        return CancelAction::EndWithoutAsking;
    if (page == SETUP_PAGE_COPYING)
        return CancelAction::Ignore;
    return CancelAction::Ask;
}

long ProgressFillWidth(long width, unsigned long done, unsigned long total) {
    if (width <= 0 || total == 0)
        return 0;
    // The product is formed in 64 bits before the division. A width of 200 with 50 of 150 done
    // gives 10000 / 150 = 66.
    unsigned long long filled =
        static_cast<unsigned long long>(width) * done / total;
    // When done exceeds total, the bar stays at its full width.
    return filled > static_cast<unsigned long long>(width) ? width : static_cast<long>(filled);
}

void AppendInstruction(char* text, size_t cap, const char* part) {
    if (cap == 0)
        return;
    if (text[0] != '\0')
        AppendTextCut(text, cap, "\r\n\r\n");
    AppendTextCut(text, cap, part);
}

bool IsPickerPathAccepted(const char* path) {
    if (path == nullptr || path[0] == '\0')
        return false;
    // Reading the second character is in bounds, because the first is not the terminator.
    return path[0] == '\\' || path[1] == ':';
}
