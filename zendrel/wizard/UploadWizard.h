// The upload wizard: everything the user has entered, the page on show, the signed-in account,
// the transfer object and the metadata record that travels with an upload. The page flow is the
// table of PageFlow.h; each page has one show and one leave operation here. The pages reach the
// wizard only through its WizardPageHost, which holds the kind and the files they hand over.
#pragma once

#include "MetaDataRef.h"
#include "PageFlow.h"
#include "TransferObject.h"
#include "UploadPlan.h"
#include "WizardPageHost.h"
#include "WizardPages.h"

#include <windows.h>

#include <cstdint>
#include <memory>

class UploadWizard {
public:
    // Takes a new metadata record and transfer object, and shows the welcome page in frame.
    explicit UploadWizard(HWND frame);
    UploadWizard(const UploadWizard&) = delete;
    UploadWizard& operator=(const UploadWizard&) = delete;

    // Signs the user in through the transfer library, asking again after a failure. Cancelled,
    // or failed kMaxSignInFailures times in a row, it posts the quit message.
    void Login();
    // Help, Next, Back and Quit of the frame, enabled or disabled together.
    void EnableFrameButtons(bool on);
    bool ButtonsEnabled() const { return m_buttonsEnabled != 0; }

    void OnNext();
    void OnBack();

    // The page operations of the page flow. A leave operation copies what the user entered on its
    // page into the wizard (the file and attachment pages have given theirs as it was chosen) and
    // destroys the page; it returns false only when the move must not happen.
    void ShowWelcomePage();
    bool LeaveWelcomePage();
    void ShowKindPage();
    bool LeaveKindPage();
    // LeaveKindPage, then the transfer object's own compression is turned off.
    bool LeaveKindPageForNext();
    void ShowFilePage();
    bool LeaveFilePage();
    void ShowDescriptionPage();
    bool LeaveDescriptionPage();
    void ShowAttachmentPage();
    bool LeaveAttachmentPage();
    void ShowReadyPage();
    // The upload; false when it did not succeed (the ready page is then shown again).
    bool LeaveReadyPage();
    // Back on the ready page: destroys it, nothing is read.
    bool DiscardReadyPage();
    void ShowSuccessPage();
    bool LeaveSuccessPage();

    // Proposes on page the text file named like the chosen file with the extension txt, when it
    // exists; else "(none)" with the check box ticked.
    void DetectDefaultTextFile(AttachmentPage& page);

    // Sets AUTHNAME, OBJDESC, AUTHURL, AUXFILENAME and (bitmap kinds) JPEGFILE on record.
    void FillMetadata(FFTP_META record);
    // Stores the kind's data type name and runs Upload.
    bool UploadByKind();
    // Whether the file was sent.
    bool Upload();

private:
    // Makes the page of state (a Page bound to its dialog) the page on show, not yet visible;
    // null when it cannot be made.
    template <class Page> Page* OpenPage(int32_t state);
    void DestroyPage();
    UploadEntries Entries() const;
    void ShowUploadError(const char* detail);
    // Asks the exchange whether it holds a file of the upload archive's name that this account
    // may replace; the description page offers its "What changed?" text only then. A text
    // entered for another file is forgotten. A failed question offers nothing: the upload asks
    // again and reports.
    void LearnWhetherReplacing();
    // Sets "Changes" on the record of a replacement to the "What changed?" text, or removes a
    // "Changes" value of the replaced version when no text was entered.
    void SetChanges(FFTP_META record);
    // Builds the upload archive afresh; false, after the error box, when it cannot be made (no
    // archive is then left).
    bool MakeArchive(const UploadArchivePlan& plan);
    // Asks the exchange and sends; the status of the exchange, and whether a send was made.
    FO_STATUS SendArchive(const UploadArchivePlan& plan, bool* sent);
    // Asks the owner whether to replace the stored file of the record existing; for a file the
    // exchange's moderators hid, the question names their reason.
    bool AskToReplace(FFTP_META existing);

    WizardPageHost m_host; // the kind and the chosen files
    char m_errorText[512];
    MetaDataRef m_metaData;
    TransferObject m_transfer;
    int32_t m_pageState;
    char m_description[512];
    char m_changes[kChangesLimit + 1];
    bool m_replacing = false;      // the description page offers the "What changed?" text
    bool m_replacingKnown = false; // asked since the file page was left
    PathText m_askedName;          // the archive name last asked about
    char m_authorName[32];
    char m_userName[32];
    char m_authorUrl[260];
    char m_dataTypeName[260];
    HWND m_frame;
    HWND m_page;
    std::unique_ptr<WizardPage> m_pageObject; // the object of m_page
    int32_t m_buttonsEnabled;
    int m_signInFailures = 0;
};
