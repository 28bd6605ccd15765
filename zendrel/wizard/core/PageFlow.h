// The wizard's page flow as data: one table of page states with their templates, their show and
// leave operations and where Next and Back lead, and the small state machine that reads it. The
// table is a template over the wizard class, so that it can be driven by a recording stand-in
// without any window. Free of windows.h.
#pragma once

#include "ResourceIds.h"

#include <cstddef>
#include <cstdint>

// The values of the wizard's page state field.
enum PageState : int32_t {
    PAGE_WELCOME = 0,
    PAGE_KIND = 10,
    PAGE_ATTACHMENT = 130,
    PAGE_READY = 170,
    PAGE_FILE = 300,
    PAGE_DESCRIPTION = 320,
    PAGE_SUCCESS = 500,
};

enum class PageMove { Next, Back };

// One page. A leave operation returns false when the move must not happen (an upload that did
// not succeed): the page left is then shown again. A null leave operation means the button does
// nothing on that page.
template <class Wizard> struct PageRow {
    PageState state;
    int templateId;
    void (Wizard::*show)();
    bool (Wizard::*leaveForNext)();
    PageState next;
    bool (Wizard::*leaveForBack)();
    PageState back;
};

template <class Wizard>
constexpr PageRow<Wizard> kPageFlow[] = {
    {PAGE_WELCOME, IDD_PAGE_WELCOME, &Wizard::ShowWelcomePage, &Wizard::LeaveWelcomePage, PAGE_KIND,
     nullptr, PAGE_WELCOME},
    {PAGE_KIND, IDD_PAGE_KIND, &Wizard::ShowKindPage, &Wizard::LeaveKindPageForNext, PAGE_FILE,
     &Wizard::LeaveKindPage, PAGE_WELCOME},
    {PAGE_FILE, IDD_PAGE_FILE, &Wizard::ShowFilePage, &Wizard::LeaveFilePage, PAGE_DESCRIPTION,
     &Wizard::LeaveFilePage, PAGE_KIND},
    {PAGE_DESCRIPTION, IDD_PAGE_DESCRIPTION, &Wizard::ShowDescriptionPage,
     &Wizard::LeaveDescriptionPage, PAGE_ATTACHMENT, &Wizard::LeaveDescriptionPage, PAGE_FILE},
    {PAGE_ATTACHMENT, IDD_PAGE_ATTACHMENT, &Wizard::ShowAttachmentPage,
     &Wizard::LeaveAttachmentPage, PAGE_READY, &Wizard::LeaveAttachmentPage, PAGE_DESCRIPTION},
    {PAGE_READY, IDD_PAGE_READY, &Wizard::ShowReadyPage, &Wizard::LeaveReadyPage, PAGE_SUCCESS,
     &Wizard::DiscardReadyPage, PAGE_ATTACHMENT},
    {PAGE_SUCCESS, IDD_PAGE_SUCCESS, &Wizard::ShowSuccessPage, &Wizard::LeaveSuccessPage,
     PAGE_WELCOME, nullptr, PAGE_SUCCESS},
};

// The row of state; null for a value that names no page.
template <class Wizard> const PageRow<Wizard>* FindPageRow(int32_t state) {
    for (const PageRow<Wizard>& row : kPageFlow<Wizard>) {
        if (row.state == state)
            return &row;
    }
    return nullptr;
}

// The template of the page of state; 0 for a value that names no page.
template <class Wizard> int PageTemplate(int32_t state) {
    const PageRow<Wizard>* row = FindPageRow<Wizard>(state);
    return row != nullptr ? row->templateId : 0;
}

// Runs one move from state: the leave operation of the page on show, then the show operation of
// the page the move leads to (or of the same page when the leave refused). False when the move
// does nothing on that page.
template <class Wizard> bool MovePage(Wizard& wizard, int32_t state, PageMove move) {
    const PageRow<Wizard>* row = FindPageRow<Wizard>(state);
    if (row == nullptr)
        return false;
    bool (Wizard::*leave)() = move == PageMove::Next ? row->leaveForNext : row->leaveForBack;
    if (leave == nullptr)
        return false;
    const PageRow<Wizard>* target =
        FindPageRow<Wizard>(move == PageMove::Next ? row->next : row->back);
    if ((wizard.*leave)())
        (wizard.*(target->show))();
    else
        (wizard.*(row->show))();
    return true;
}
