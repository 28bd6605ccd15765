// The wizard's pages: each page is an object bound to its child dialog, made by the wizard when
// the page is entered and destroyed when it is left. A page reaches the wizard only through its
// WizardPageHost: the kind, the files it hands over and the frame's controls.
#pragma once

#include "BoundWindow.h"
#include "WizardPageHost.h"

#include <windows.h>

class WizardPage : public BoundDialog {
public:
    // Creates the page's dialog of template templateId as a modeless child of frame; the page's
    // start handler runs before this returns. Null when it cannot be made.
    HWND Open(HINSTANCE instance, int templateId, HWND frame) {
        return CreateModeless(instance, templateId, frame);
    }

protected:
    explicit WizardPage(WizardPageHost& host) : m_host(host) {}

    WizardPageHost& m_host;
};

class WelcomePage final : public WizardPage {
public:
    explicit WelcomePage(WizardPageHost& host) : WizardPage(host) {}

private:
    INT_PTR OnInitDialog() override;
};

class KindPage final : public WizardPage {
public:
    explicit KindPage(WizardPageHost& host) : WizardPage(host) {}
    // Selects the kind button id alone and shows its description.
    void SelectKind(int id);

private:
    INT_PTR OnInitDialog() override;
    bool OnCommand(WORD id, WORD code) override;
};

class FilePage final : public WizardPage {
public:
    explicit FilePage(WizardPageHost& host) : WizardPage(host) {}

private:
    INT_PTR OnInitDialog() override;
    bool OnCommand(WORD id, WORD code) override;
    // Browse: the open-file dialog for the wizard's kind; a valid choice goes to the host.
    void ChooseUploadFile();
};

class DescriptionPage final : public WizardPage {
public:
    explicit DescriptionPage(WizardPageHost& host) : WizardPage(host) {}
    // Enables Next exactly when the author name and the description hold text.
    void UpdateNext();
    // Shows the "What changed?" label and edit when offered (the upload replaces a file already
    // on the exchange); else hides both and lets the description edit take their place.
    void OfferChanges(bool offered);

private:
    bool OnCommand(WORD id, WORD code) override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class AttachmentPage final : public WizardPage {
public:
    explicit AttachmentPage(WizardPageHost& host) : WizardPage(host) {}
    // Shows path as the text file, which the host keeps as the text file.
    void ShowTextFile(const char* path);
    // No text file: "(none)" with the check box ticked, as if the user had clicked it.
    void TickNoAttachment();

private:
    bool OnCommand(WORD id, WORD code) override;
    // What the check box does when it is clicked.
    void OnNoAttachmentClicked();
    // Browse: the open-file dialog for a small text file.
    void ChooseTextFile();
};

class ReadyPage final : public WizardPage {
public:
    explicit ReadyPage(WizardPageHost& host) : WizardPage(host) {}
};

class SuccessPage final : public WizardPage {
public:
    explicit SuccessPage(WizardPageHost& host) : WizardPage(host) {}

private:
    bool OnCommand(WORD id, WORD code) override;
};

// Opens the product web site's page at path ("/faq/", "/help") in the browser, owner window.
void OpenWebSitePage(HWND owner, const char* path);
