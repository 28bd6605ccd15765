// The dialog procedures of the wizard's pages. Each page talks to the frame only through the
// frame messages, addressed to its parent window.
#pragma once

#include <windows.h>

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK KindPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FilePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DescriptionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AttachmentPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ReadyPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SuccessPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Selects the kind button id on the kind page and shows its description.
void SelectKind(HWND kindPage, int id);

// Enables or disables the frame control id through the page's parent.
void SetFrameControl(HWND page, int id, bool enabled);

// Enables Next exactly when the description page's author name and description hold text.
void UpdateDescriptionNext(HWND descriptionPage);

// What the attachment page's check box does when it is clicked.
void OnNoAttachmentClicked(HWND attachmentPage);

// Opens the product web site's page at path ("/faq/", "/help") in the browser, owner window.
void OpenWebSitePage(HWND owner, const char* path);
