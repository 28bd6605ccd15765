/*
 * Takes one upload from the welcome page to the success page. OnNext and OnBack pass the move to
 * MovePage, which works with the show and leave operations here: a show operation makes its page
 * through OpenPage, a leave operation saves what is needed and destroys it, so one page stands at
 * a time. The entries gather in the wizard's fields and in the page host. Leaving the ready page
 * turns them into record values and an archive, asks the exchange about the archive's name, and
 * sends a new file or a replacement.
 */
#include "UploadWizard.h"

#include "BoundedText.h"
#include "MetaDataKeys.h"
#include "OrvZipFile.h"
#include "PageRules.h"
#include "ProgramState.h"
#include "ResourceIds.h"
#include "TemporaryFile.h"
#include "TransferCalls.h"
#include "WizardKinds.h"
#include "WizardPages.h"

#include <cstring>
#include <new>

// Login and the sign-in rules test for this constant, while the status comes from the transfer
// library. If the two differed, a cancelled sign-in would be counted as a failed one.
static_assert(kSignInCancelledStatus == FO_ERROR_USER_CANCELLED);

namespace {

constexpr char kUrlAtStart[] = "http://";
constexpr const char* kErrorCaption = "Unkown Error";
constexpr const char* kWaitText =
    "Checking Server for existing file(s). Please wait, this will only take a moment...";
constexpr const char* kNotOwnerText = "You may not overwrite files uploaded by another account";
constexpr const char* kNotOwnerCaption = "Authorization Failure";
constexpr const char* kReUploadText = "Do you wish to update/reupload your Paint";
constexpr const char* kReUploadCaption = "ReUpload?";
constexpr const char* kHiddenFileCaption = "Hidden File";
// The upload's own folder in the temporary folder: "ozf<8 hex digits>.tmp".
constexpr const char* kUploadFolderPrefix = "ozf";
// An array and not a pointer, so that sizeof gives the text's length in the static_assert of
// ShowDescriptionPage.
constexpr char kDescriptionHeading[] = "Please enter some additional information about : ";

// Edit control limits leave out the terminating null: 31 and 511 exactly fill the fields of 32 and
// 512 characters, and 255 stays below the URL field's 260. Change a limit and its field together.
constexpr int kAuthorNameLimit = 31;
constexpr int kUrlLimit = 255;
constexpr int kDescriptionLimit = 511;

// The frame's buttons in the order in which they are enabled or disabled together.
constexpr int kFrameButtons[] = {IDC_FRAME_HELP, IDC_FRAME_NEXT, IDC_FRAME_BACK, IDC_FRAME_QUIT};

// The length passed on includes the terminating null, so "red" goes with 4 and an empty text with
// 1.
void SetValue(FFTP_META record, const char* key, const char* value) {
    CallFFTP_SetMetaDataValue(record, key, value, static_cast<uint32_t>(std::strlen(value) + 1));
}

// The field's own size sets how much is read, and longer text is cut to N - 1 characters. The
// buffer starts zeroed, so a missing control gives an empty text.
template <size_t N> void ReadItem(HWND page, int id, char (&field)[N]) {
    char text[N] = {};
    GetDlgItemTextA(page, id, text, static_cast<int>(N));
    CopyWhole(field, text);
}

} // namespace

UploadWizard::UploadWizard(HWND frame)
    : m_host(frame, kKindSkin), m_errorText(), m_pageState(PAGE_WELCOME), m_description(),
      m_changes(), m_authorName(), m_userName(), m_authorUrl(), m_dataTypeName(), m_frame(frame),
      m_page(nullptr), m_buttonsEnabled(1) {
    CopyWhole(m_authorUrl, kUrlAtStart);
    // Comes last because OpenPage hands m_host to the page and makes its window a child of
    // m_frame.
    ShowWelcomePage();
}

void UploadWizard::Login() {
    FO_STATUS status = m_transfer.ValidateUser(m_frame, 1);
    // A cancel is the user's choice and does not count towards the limit of failures.
    if (status != FO_OK && status != kSignInCancelledStatus)
        ++m_signInFailures;
    switch (NextSignInStep(status, m_signInFailures)) {
    case SignInStep::SignedIn:
        // Only failures in a row count, so a success starts the count afresh.
        m_signInFailures = 0;
        KeepUserName(m_transfer.GetUser(), m_userName, sizeof m_userName);
        return;
    case SignInStep::AskAgain:
        // The frame answers this message by calling Login again, inside this call. The count is
        // therefore a member and not a local, and nothing may follow here, since the inner call
        // has already settled the outcome.
        SendMessageA(m_frame, WZ_RETRY_LOGIN, 0, 0);
        return;
    case SignInStep::GiveUp:
        FormatUploadError(m_transfer.TranslateError(status), m_errorText, sizeof m_errorText);
        MessageBoxA(m_frame, m_errorText, kErrorCaption, MB_OK);
        // Only queues the quit message: the code that called Login carries on until the message
        // loop takes it.
        PostQuitMessage(0);
        return;
    case SignInStep::Cancelled:
        PostQuitMessage(0);
        return;
    }
}

void UploadWizard::EnableFrameButtons(bool on) {
    for (int id : kFrameButtons)
        m_host.SetFrameControl(id, on);
    // The frame asks for this flag before it quits or moves, because the close command of the
    // window menu does not pass through the disabled buttons.
    m_buttonsEnabled = on ? 1 : 0;
}

void UploadWizard::OnNext() {
    MovePage(*this, m_pageState, PageMove::Next);
}

void UploadWizard::OnBack() {
    MovePage(*this, m_pageState, PageMove::Back);
}

// The former page's window must be gone by now, which is the work of the leave operations: this
// only replaces the handle and the object. On failure m_page and m_pageObject are both null, but
// the state still changes, so callers test the returned pointer before they use the page.
template <class Page> Page* UploadWizard::OpenPage(int32_t state) {
    auto page = std::unique_ptr<Page>(new (std::nothrow) Page(m_host));
    HWND window = page != nullptr
                      ? page->Open(ProgramInstance(), PageTemplate<UploadWizard>(state), m_frame)
                      : nullptr;
    if (window != nullptr)
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    else
        page.reset();
    // Taken before the move, which leaves page null.
    Page* opened = page.get();
    m_pageObject = std::move(page);
    m_page = window;
    m_pageState = state;
    return opened;
}

void UploadWizard::DestroyPage() {
    // The window goes first, as it can still send messages to its object while it is being
    // destroyed. Nothing happens for a page that could not be made.
    if (m_page != nullptr)
        DestroyWindow(m_page);
    m_page = nullptr;
    m_pageObject.reset();
}

// Joins the kind and the files from the host with the texts kept here. Callers ask for it anew at
// each use, so that it shows the current entries.
UploadEntries UploadWizard::Entries() const {
    UploadEntries entries;
    entries.kind = m_host.Kind();
    entries.filePath = m_host.FilePath();
    entries.fileName = m_host.FileName();
    entries.textFile = m_host.TextFile();
    entries.authorName = m_authorName;
    entries.authorUrl = m_authorUrl;
    entries.description = m_description;
    return entries;
}

void UploadWizard::ShowWelcomePage() {
    OpenPage<WelcomePage>(PAGE_WELCOME);
    m_host.SetFrameControl(IDC_FRAME_NEXT, true);
    ShowWindow(m_page, SW_SHOW);
}

bool UploadWizard::LeaveWelcomePage() {
    DestroyPage();
    return true;
}

void UploadWizard::ShowKindPage() {
    if (KindPage* page = OpenPage<KindPage>(PAGE_KIND))
        page->SelectKind(m_host.Kind());
    ShowWindow(m_page, SW_SHOW);
}

bool UploadWizard::LeaveKindPage() {
    // Stands when no button is checked or the page could not be made.
    int32_t kind = kKindSkin;
    for (const WizardKind& k : kWizardKinds) {
        // The id of a kind's button is also the number of the kind, so it can be stored as it is.
        if (IsDlgButtonChecked(m_page, k.id) == BST_CHECKED)
            kind = k.id;
    }
    // Compared before SetKind below, or no change would ever be seen. Another kind makes the
    // chosen file, the attachment and the author entries void; passing through with the same kind
    // keeps them.
    if (kind != m_host.Kind()) {
        m_host.SetChosenFile("", "");
        m_host.SetTextFile("");
        m_authorName[0] = m_errorText[0] = '\0';
        CopyWhole(m_authorUrl, kUrlAtStart);
    }
    // A fresh record for the next upload; the old one is released as it is replaced. The owner
    // holds the record's one reference: a second one taken here would never be released, and
    // every pass through this page would leak a record.
    m_metaData = MetaDataRef();
    // Unlike the file and author entries, these texts are dropped on every pass, whether or not
    // the kind changed.
    m_description[0] = m_changes[0] = '\0';
    m_host.SetKind(kind);
    DestroyPage();
    return true;
}

bool UploadWizard::LeaveKindPageForNext() {
    LeaveKindPage();
    m_transfer.SetCompressFiles(0);
    return true;
}

void UploadWizard::ShowFilePage() {
    OpenPage<FilePage>(PAGE_FILE);
    HWND page = m_page;
    SetDlgItemTextA(page, IDC_FILE_PATH, m_host.FilePath());
    SetDlgItemTextA(page, IDC_FILE_NAME, m_host.FileName());
    const WizardKind* kind = WizardKindById(m_host.Kind());
    SetDlgItemTextA(page, IDC_FILE_INSTRUCTION, kind != nullptr ? kind->instruction : "");
    PageEntries entries;
    entries.filePath = m_host.FilePath();
    // A file chosen on an earlier visit is still held by the host, so Next can be enabled without
    // a new choice.
    if (NextEnabled(PAGE_FILE, entries))
        m_host.SetFrameControl(IDC_FRAME_NEXT, true);
    ShowWindow(page, SW_SHOW);
}

// Another file may have been chosen, so the answer about replacing no longer holds and the next
// show of the description page asks again. Nothing else resets it, so coming back to that page by
// another way asks nothing.
bool UploadWizard::LeaveFilePage() {
    // The file page gave its choice to the host when it was made (SetChosenFile).
    m_replacingKnown = false;
    DestroyPage();
    return true;
}

void UploadWizard::LearnWhetherReplacing() {
    PathText name = UploadArchiveName(Entries());
    // A "What changed?" text belongs to one archive name: it survives a second visit with the same
    // file and is dropped once the name differs.
    if (std::strcmp(name.c_str(), m_askedName.c_str()) != 0)
        m_changes[0] = '\0';
    m_askedName = name;
    // Both are set before the early return and the question, so a failure counts as an answer of
    // "not replacing" and is not asked again until the file page is left.
    m_replacing = false;
    m_replacingKnown = true;
    if (!name.whole || name.text[0] == '\0')
        return;
    // The question runs inside this message: Quit and the page buttons wait for its answer.
    EnableFrameButtons(false);
    m_transfer.SetDialogParent(m_frame);
    FFTP_META existing = 0;
    FO_STATUS status = m_transfer.GetMetaDataViaAbort(name.c_str(), &existing, kWaitText);
    // FO_OK with no record means that the exchange has no file of this name. A record counts only
    // if its owner value lets this account replace it.
    m_replacing = status == FO_OK && existing != 0 &&
                  MayReplace(CallFFTP_GetMetaDataValue(existing, kOrigKey, 0), m_userName);
    // Freed whatever the status was, and only after its owner value has been used.
    if (existing != 0)
        m_transfer.FreeMetaData(existing);
    EnableFrameButtons(true);
}

void UploadWizard::ShowDescriptionPage() {
    // Must come before the page is opened: the question ends by enabling all the frame's buttons,
    // and UpdateNext below has to have the last word on Next.
    if (!m_replacingKnown)
        LearnWhetherReplacing();
    DescriptionPage* opened = OpenPage<DescriptionPage>(PAGE_DESCRIPTION);
    HWND page = m_page;
    char heading[320];
    static_assert(sizeof kDescriptionHeading + kFileNameChars <= sizeof heading);
    CopyWhole(heading, kDescriptionHeading);
    (void)AppendText(heading, sizeof heading, m_host.FileName()); // at most 31 characters: it fits
    SetDlgItemTextA(page, IDC_DESC_HEADING, heading);
    // These limits hold back typing and pasting only; they do not cut the texts set below.
    SendDlgItemMessageA(page, IDC_DESC_AUTHOR, EM_LIMITTEXT, kAuthorNameLimit, 0);
    SendDlgItemMessageA(page, IDC_DESC_TEXT, EM_LIMITTEXT, kDescriptionLimit, 0);
    SendDlgItemMessageA(page, IDC_DESC_URL, EM_LIMITTEXT, kUrlLimit, 0);
    SendDlgItemMessageA(page, IDC_DESC_CHANGES, EM_LIMITTEXT, kChangesLimit, 0);
    SetDlgItemTextA(page, IDC_DESC_AUTHOR, m_authorName);
    SetDlgItemTextA(page, IDC_DESC_TEXT, m_description);
    SetDlgItemTextA(page, IDC_DESC_URL, m_authorUrl);
    SetDlgItemTextA(page, IDC_DESC_CHANGES, m_changes);
    if (opened != nullptr) {
        // Both calls come after the texts are set, so that the page judges Next by what its fields
        // now hold.
        opened->OfferChanges(m_replacing);
        opened->UpdateNext();
    }
    ShowWindow(page, SW_SHOW);
}

bool UploadWizard::LeaveDescriptionPage() {
    ReadItem(m_page, IDC_DESC_AUTHOR, m_authorName);
    ReadItem(m_page, IDC_DESC_TEXT, m_description);
    ReadItem(m_page, IDC_DESC_URL, m_authorUrl);
    // When the field was not offered, the old text stays in m_changes, but SetChanges ignores it
    // for the same reason.
    if (m_replacing)
        ReadItem(m_page, IDC_DESC_CHANGES, m_changes);
    DestroyPage();
    return true;
}

void UploadWizard::ShowAttachmentPage() {
    AttachmentPage* page = OpenPage<AttachmentPage>(PAGE_ATTACHMENT);
    if (page != nullptr) {
        const char* textFile = m_host.TextFile();
        // The mark for "no attachment" counts as no choice, so the search for a default file runs
        // again on each visit until a real file is held.
        if (textFile[0] == '\0' || std::strcmp(textFile, kNoTextFile) == 0)
            DetectDefaultTextFile(*page);
        else
            page->ShowTextFile(textFile);
    }
    ShowWindow(m_page, SW_SHOW);
}

// For C:\maps\red.bmp the candidate is C:\maps\red.txt.
void UploadWizard::DetectDefaultTextFile(AttachmentPage& page) {
    // A cut name would be another file's: nothing is proposed then.
    PathText candidate = ReplaceExtension(m_host.FilePath(), "txt");
    if (candidate.whole && CallFO_FileExists(candidate.c_str()))
        page.ShowTextFile(candidate.c_str());
    else
        page.TickNoAttachment();
}

bool UploadWizard::LeaveAttachmentPage() {
    // The attachment page gave the host every text file that it showed (SetTextFile).
    DestroyPage();
    return true;
}

void UploadWizard::ShowReadyPage() {
    OpenPage<ReadyPage>(PAGE_READY);
    ShowWindow(m_page, SW_SHOW);
}

bool UploadWizard::LeaveReadyPage() {
    // Must precede the upload: a new file is sent with this record, and Upload itself adds only
    // the data type. The page is destroyed last because it owns the message boxes shown on the
    // way.
    FillMetadata(m_metaData.Handle());
    bool sent = UploadByKind();
    DestroyPage();
    return sent;
}

bool UploadWizard::DiscardReadyPage() {
    DestroyPage();
    return true;
}

void UploadWizard::ShowSuccessPage() {
    OpenPage<SuccessPage>(PAGE_SUCCESS);
    // The frame enables Back before every move, so it has to be disabled here, during the move.
    m_host.SetFrameControl(IDC_FRAME_BACK, false);
    ShowWindow(m_page, SW_SHOW);
}

// Clears the file, the attachment and the author's name for another upload. The kind and the URL
// stay, and the description goes when the kind page is left.
bool UploadWizard::LeaveSuccessPage() {
    m_host.ForgetFilePath();
    m_host.SetTextFile("");
    m_authorName[0] = '\0';
    DestroyPage();
    return true;
}

// Runs twice for a replacement: on the wizard's own record when the ready page is left, and on the
// exchange's record in SendArchive. Values that are not in the list stay on the record as they
// were.
void UploadWizard::FillMetadata(FFTP_META record) {
    UploadMetadata metadata = BuildUploadMetadata(Entries());
    if (metadata.clearAuthorUrl)
        m_authorUrl[0] = '\0';
    for (size_t i = 0; i < metadata.count; ++i)
        SetValue(record, metadata.values[i].key, metadata.values[i].value);
}

bool UploadWizard::UploadByKind() {
    // An unknown kind gives an empty data type name. The name must be set before Upload, which
    // passes it to the transfer object and the record.
    const WizardKind* kind = WizardKindById(m_host.Kind());
    // The kinds' data type names are far shorter than the field.
    (void)CopyText(m_dataTypeName, sizeof m_dataTypeName,
                   kind != nullptr ? KindInfo(kind->kind).dataType : "");
    return Upload();
}

void UploadWizard::ShowUploadError(const char* detail) {
    FormatUploadError(detail, m_errorText, sizeof m_errorText);
    MessageBoxA(m_page, m_errorText, kErrorCaption, MB_OK);
}

bool UploadWizard::MakeArchive(const UploadArchivePlan& plan) {
    char detail[kErrorTextCapacity]; // a message: a long path in it is cut to fit
    const char* path = plan.path.c_str();
    // Checked before the archive is opened for writing, while the user's file is still untouched.
    if (ArchiveOverwritesMember(plan)) {
        CopyTextCut(detail, sizeof detail,
                    "The upload archive would replace the file it is made of: ");
        AppendTextCut(detail, sizeof detail, path);
        ShowUploadError(detail);
        return false;
    }
    bool made = false;
    {
        OrvZipFile archive(path, OZF_MODE_READWRITE);
        made = archive.IsOpen();
        if (!made) {
            CopyTextCut(detail, sizeof detail, "The upload archive could not be created: ");
            AppendTextCut(detail, sizeof detail, path);
        }
        // Stops at the first member that fails, with detail naming it. detail is filled only on
        // the failing paths and is read only when made is false.
        for (size_t i = 0; made && i < plan.memberCount; ++i) {
            made = archive.AddFile(plan.members[i].source, plan.members[i].stored);
            if (!made) {
                CopyTextCut(detail, sizeof detail,
                            "The file could not be added to the upload archive: ");
                AppendTextCut(detail, sizeof detail, plan.members[i].source);
            }
        }
        // Reached with made true only when every member was added, so an incomplete archive is
        // never saved.
        if (made && !archive.Save()) {
            made = false;
            CopyTextCut(detail, sizeof detail, "The upload archive could not be written: ");
            AppendTextCut(detail, sizeof detail, path);
        }
        // Closed before the error box waits for the user and before the caller sends the file.
        archive.Close();
    }
    if (!made)
        ShowUploadError(detail);
    return made;
}

bool UploadWizard::AskToReplace(FFTP_META existing) {
    // Any result other than Yes counts as a refusal, also when the box could not be shown.
    if (!IsHiddenFile(CallFFTP_GetMetaDataValue(existing, kFileStatusKey, 0)))
        return MessageBoxA(m_page, kReUploadText, kReUploadCaption, MB_YESNO) == IDYES;
    char question[kHiddenQuestionCapacity];
    FormatHiddenFileQuestion(CallFFTP_GetMetaDataValue(existing, kFileStatusReasonKey, 0), question,
                             sizeof question);
    return MessageBoxA(m_page, question, kHiddenFileCaption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Ends in one of three ways: a new file, a replacement, or nothing sent. A file of another account
// and a refused question leave the status at FO_OK with *sent false, so Upload reports no error
// and yet does not count it as a success.
FO_STATUS UploadWizard::SendArchive(const UploadArchivePlan& plan, bool* sent) {
    *sent = false;
    FFTP_META existing = 0;
    FO_STATUS status = m_transfer.GetMetaDataViaAbort(plan.name.c_str(), &existing, kWaitText);
    if (status == FO_OK && existing == 0) {
        // The call takes an address, so it gets that of a local copy and cannot change the handle
        // that m_metaData owns.
        FFTP_META record = m_metaData.Handle();
        status = m_transfer.UploadNewFile(&record, plan.path.c_str(), -1, -1);
        *sent = true;
    } else if (status == FO_OK) {
        const char* orig = CallFFTP_GetMetaDataValue(existing, kOrigKey, 0);
        // Decided on the record just fetched and not on m_replacing, which may come from a failed
        // or older question.
        if (!MayReplace(orig, m_userName)) {
            MessageBoxA(m_page, kNotOwnerText, kNotOwnerCaption, MB_OK);
        } else if (AskToReplace(existing)) {
            // The exchange's own record is changed and sent back, so the values that are not set
            // here stay with the file.
            FillMetadata(existing);
            // The stored record follows the kind of what replaces it.
            SetValue(existing, kDataTypeKey, m_dataTypeName);
            SetChanges(existing);
            status = m_transfer.UpdateFileAndMetaData(existing, plan.path.c_str(), -1, -1);
            *sent = true;
        }
    }
    // Reached on every path, including a failed question that still gave a record.
    if (existing != 0)
        m_transfer.FreeMetaData(existing);
    return status;
}

void UploadWizard::SetChanges(FFTP_META record) {
    // Only a text entered in the field on show is the new version's; a replaced version's text
    // never passes for it.
    if (m_replacing && m_changes[0] != '\0')
        SetValue(record, kChangesKey, m_changes);
    else
        CallFFTP_DeleteMetaDataValue(record, kChangesKey);
}

bool UploadWizard::Upload() {
    // The archive keeps the name the exchange is asked about, in a folder of this upload's own:
    // two wizards sending one name never meet, and the folder goes with everything in it
    // however the upload ends.
    TemporaryFolder folder;
    UploadArchivePlan plan;
    if (!folder.CreateInTemporaryFolder(kUploadFolderPrefix)) {
        ShowUploadError("No folder for the upload archive can be made in the temporary folder.");
        return false;
    }
    // The plan's paths lie in folder, which must therefore live until SendArchive has returned.
    if (!PlanUploadArchive(folder.Path(), Entries(), plan)) {
        ShowUploadError("The upload archive's path in the temporary folder is too long.");
        return false;
    }
    if (!MakeArchive(plan))
        return false;

    // No return may stand between here and the matching call below, or the frame would stay locked
    // and could not be quit.
    EnableFrameButtons(false);
    m_transfer.SetProdID(m_dataTypeName);
    // Serves the new-file path; SendArchive sets the same value on the exchange's record for a
    // replacement.
    SetValue(m_metaData.Handle(), kDataTypeKey, m_dataTypeName);
    m_transfer.SetDialogParent(m_frame);
    bool sent = false;
    FO_STATUS status = SendArchive(plan, &sent);
    if (status != FO_OK)
        ShowUploadError(m_transfer.TranslateError(status));
    EnableFrameButtons(true);
    folder.Delete();
    // Both are needed: sent is true even if the transfer failed, and FO_OK alone also covers a
    // refused replacement.
    return sent && status == FO_OK;
}
