/*
 * Shows one file's record, takes the player's rating and installs one of its versions. Opening
 * fills the controls from the record the caller holds, then asks the exchange for the player's
 * rating and the list of versions. Row numbers in the list are indexes into m_versions, which the
 * install button, the double click and the marks rely on. Votes and installs run while window
 * messages are still handled, so both set m_busy, which holds off a second action and the closing
 * of the dialog. After either succeeds, the counts are read anew from the exchange.
 */
#include "FileDetailsDialog.h"

#include "Browse.h"
#include "Download.h"
#include "InstalledStore.h"
#include "ListColumns.h"
#include "LocalTime.h"
#include "MetaDataKeys.h"
#include "Outcome.h"
#include "ResourceIds.h"
#include "SignIn.h"

#include <commctrl.h>
#include <shellapi.h>

#include <optional>

namespace {

constexpr char kNoRatingsText[] = "This exchange keeps no ratings.";
constexpr char kNoVersionsText[] =
    "This exchange keeps no older versions: the current file alone is listed.";
constexpr char kNotOpenedText[] = "The web page could not be opened: ";

// The record's value of key; null when it has none.
const char* ValueOf(const TransferLibrary& library, FFTP_META record, const char* key) {
    return library.CallFFTP_GetMetaDataValue(record, key, 0);
}

std::string LineOf(const char* value) {
    // Record values may be null, which std::string must not be built from, so a missing one
    // becomes an empty text.
    return value != nullptr ? orvdl::OneLine(value, kDetailsLineCapacity) : std::string();
}

std::string SizeOf(const char* decimal) {
    char size[orvdl::kCellCapacity];
    orvdl::FormatFileSize(decimal, size, sizeof size);
    return size;
}

void SetText(HWND dialog, int id, const std::string& text) {
    SetDlgItemTextA(dialog, id, text.c_str());
}

} // namespace

bool FileDetailsDialog::Run(HWND owner) {
    RunModal(m_instance, IDD_DETAILS, owner);
    // The dialog is always closed with IDCANCEL, so its result says nothing; whether something was
    // installed is kept in a member instead.
    return m_installedChanged;
}

INT_PTR FileDetailsDialog::OnInitDialog() {
    // Loaded before ListVersions, whose last step compares each version's digest with it.
    m_installed = LoadInstalledFiles();
    ShowRecord(m_record);
    ShowPicture(m_record);
    HWND votes = GetDlgItem(Window(), IDC_DETAILS_VOTE);
    // Labels go in by rating value, so an entry's position is the rating itself: position 0 is no
    // rating. They have to be there before ShowOwnVote selects one.
    for (const char* label : orvdl::kVoteLabels)
        SendMessageA(votes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    ShowOwnVote();
    m_versionsView = GetDlgItem(Window(), IDC_DETAILS_VERSIONS);
    ListView_SetExtendedListViewStyle(m_versionsView, LVS_EX_FULLROWSELECT);
    for (size_t c = 0; c < orvdl::kVersionColumnCount; ++c) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        // The cast is harmless: on insertion the control only reads the title.
        column.pszText = const_cast<char*>(orvdl::kVersionColumns[c].title);
        column.cx = orvdl::kVersionColumns[c].width;
        column.iSubItem = static_cast<int>(c);
        SendMessageA(m_versionsView, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    }
    ListVersions();
    UpdateInstallButton();
    // The history has the focus: the web address is not shown chosen.
    SetFocus(m_versionsView);
    // FALSE tells the dialog manager that the focus was set here; TRUE would move it to the first
    // control.
    return FALSE;
}

void FileDetailsDialog::ShowRecord(FFTP_META record) {
    auto value = [&](const char* key) { return ValueOf(m_library, record, key); };
    SetText(Window(), IDC_DETAILS_NAME,
            orvdl::OneLine(orvdl::ShownName(m_name), kDetailsLineCapacity));
    SetText(Window(), IDC_DETAILS_KIND, LineOf(orvdl::KindLabel(value(kDataTypeKey))));
    SetText(Window(), IDC_DETAILS_AUTHOR, LineOf(value(kAuthorNameKey)));
    const char* web = value(kAuthorUrlKey);
    // One character beyond the limit is kept, so an address that is too long still shows as such
    // to IsOpenableWebAddress instead of being cut to one that would fit but lead elsewhere.
    m_web = web != nullptr ? std::string(web).substr(0, orvdl::kMaxWebAddressLength + 1) : "";
    SetText(Window(), IDC_DETAILS_WEB, orvdl::OneLine(m_web, orvdl::kMaxWebAddressLength));
    EnableWindow(GetDlgItem(Window(), IDC_DETAILS_OPEN_WEB), orvdl::IsOpenableWebAddress(m_web));
    const char* description = value(kDescriptionKey);
    SetText(Window(), IDC_DETAILS_DESCRIPTION,
            description != nullptr ? orvdl::EditText(description, kDetailsDescriptionCapacity)
                                   : std::string());
    SetText(Window(), IDC_DETAILS_SIZE, SizeOf(value(kFileSizeKey)));
    SetText(Window(), IDC_DETAILS_DOWNLOADS, orvdl::CountText(value(kFileDownloadsKey)));
    SetText(Window(), IDC_DETAILS_RATING,
            orvdl::RatingText(value(kFileRatingKey), value(kFileRatingsKey)));
    SetText(Window(), IDC_DETAILS_UPLOADED, LocalTimeOf(value(kFileCreatedKey)));
    SetText(Window(), IDC_DETAILS_UPDATED, LocalTimeOf(value(kFileUpdatedKey)));
}

void FileDetailsDialog::ShowPicture(FFTP_META record) {
    HWND box = GetDlgItem(Window(), IDC_DETAILS_PICTURE);
    const char* path = ValueOf(m_library, record, kFileThumbnailKey);
    // The thumbnail is preferred; the preview stands in when the record has no thumbnail or an
    // empty one.
    if (path == nullptr || path[0] == '\0')
        path = ValueOf(m_library, record, kFilePreviewKey);
    RECT area = {};
    GetClientRect(box, &area);
    if (path != nullptr && path[0] != '\0')
        m_picture = FetchPreview(m_library, m_object, path, area.right - 4, area.bottom - 4);
    if (!m_picture.bitmap.IsValid()) {
        // A picture control without a bitmap paints nothing, not even its frame.
        ShowWindow(box, SW_HIDE);
        return;
    }
    SendMessageA(box, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_picture.bitmap.Get()));
}

void FileDetailsDialog::ShowOwnVote() {
    // Asked without a session too: an exchange folder answers that it keeps no ratings, a service
    // that the player is not signed in, which is left at none until the player votes.
    uint32_t value = 0;
    const FO_STATUS status = m_library.CallFO_GetOwnRating(m_object, m_name.c_str(), &value);
    if (status == FO_ERROR_NO_RATINGS || status == FO_ERROR_NOT_RESOLVED) {
        KeepsNoRatings(status);
        return;
    }
    // A failed call or a value beyond kMaxVote counts as no rating, so m_vote is always a valid
    // position in the box.
    m_vote = status == FO_OK && value <= orvdl::kMaxVote ? value : 0;
    SendDlgItemMessageA(Window(), IDC_DETAILS_VOTE, CB_SETCURSEL, m_vote, 0);
}

// Also reached from a vote, when the exchange turns out to keep no ratings only then. Position 0
// is chosen before the box is disabled, so no rating is left showing that was not taken.
void FileDetailsDialog::KeepsNoRatings(FO_STATUS status) {
    m_vote = 0;
    SendDlgItemMessageA(Window(), IDC_DETAILS_VOTE, CB_SETCURSEL, 0, 0);
    EnableWindow(GetDlgItem(Window(), IDC_DETAILS_VOTE), FALSE);
    SetDlgItemTextA(Window(), IDC_DETAILS_VOTE_NOTE,
                    status == FO_ERROR_NO_RATINGS ? kNoRatingsText
                                                  : m_library.StatusText(m_object, status));
}

void FileDetailsDialog::OnVoteChosen() {
    const LRESULT chosen = SendDlgItemMessageA(Window(), IDC_DETAILS_VOTE, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative number when nothing is chosen. Setting the selection from code
    // sends no CBN_SELCHANGE, so putting the old choice back does not lead here again.
    if (chosen < 0 || static_cast<uint32_t>(chosen) > orvdl::kMaxVote || m_busy) {
        // Not while a download or another vote runs: the choice goes back.
        SendDlgItemMessageA(Window(), IDC_DETAILS_VOTE, CB_SETCURSEL, m_vote, 0);
        return;
    }
    // Choosing the rating already held sends nothing to the exchange.
    if (static_cast<uint32_t>(chosen) == m_vote)
        return;
    const uint32_t value = static_cast<uint32_t>(chosen);
    // The flag stays set through the sign-in and the second try, so neither another vote nor an
    // install can start in between.
    m_busy = true;
    FO_STATUS status = m_library.CallFO_RateFile(m_object, m_name.c_str(), value);
    if (status == FO_ERROR_NOT_SIGNED_IN) {
        // No session, or it ended: signed in anew through the library's dialog, once more.
        status = SignIn(m_library, m_object, Window(), true);
        if (status == FO_OK)
            status = m_library.CallFO_RateFile(m_object, m_name.c_str(), value);
    }
    m_busy = false;
    // Taking back a rating the exchange no longer holds leaves what was asked for.
    if (status == FO_ERROR_NOT_RATED && value == 0)
        status = FO_OK;
    switch (status) {
    case FO_OK:
        // m_vote follows only a rating the exchange took. After a cancelled sign-in or another
        // error it still holds the old one, which the last line of this method selects again.
        m_vote = value;
        ShowNewCounts();
        return;
    case FO_ERROR_NO_RATINGS:
    case FO_ERROR_NOT_RESOLVED:
        KeepsNoRatings(status);
        return;
    case FO_ERROR_USER_CANCELLED:
        break;
    default:
        MessageBoxA(Window(), m_library.StatusText(m_object, status), orvdl::kCaption,
                    MB_OK | (status == FO_ERROR_OWN_FILE ? MB_ICONINFORMATION : MB_ICONERROR));
        break;
    }
    SendDlgItemMessageA(Window(), IDC_DETAILS_VOTE, CB_SETCURSEL, m_vote, 0);
}

void FileDetailsDialog::ShowNewCounts() {
    RecordHandle record(m_library);
    // When the record cannot be read, the old counts stay on screen without a message, since the
    // vote or install itself succeeded.
    if (m_library.CallFO_GetMetaData(m_object, m_name.c_str(), record.Receive()) != FO_OK ||
        record.Get() == 0)
        return;
    auto value = [&](const char* key) { return ValueOf(m_library, record.Get(), key); };
    SetText(Window(), IDC_DETAILS_RATING,
            orvdl::RatingText(value(kFileRatingKey), value(kFileRatingsKey)));
    SetText(Window(), IDC_DETAILS_DOWNLOADS, orvdl::CountText(value(kFileDownloadsKey)));
}

void FileDetailsDialog::ListVersions() {
    m_versions.clear();
    RecordListHandle list(m_library);
    const FO_STATUS status = m_library.CallFO_GetVersions(m_object, m_name.c_str(), list.Receive());
    if (status == FO_OK && list.Get() != 0) {
        const uint32_t count = m_library.CallFFTP_GetNumMetaInList(list.Get());
        // The limit applies to versions kept, not to records read: entries passed over below do
        // not use up room.
        for (uint32_t i = 0; i < count && m_versions.size() < kMaxVersionsListed; ++i) {
            RecordHandle record(m_library);
            *record.Receive() = m_library.CallFFTP_Get1MetaFromList(list.Get(), i);
            if (record.Get() == 0)
                continue;
            auto value = [&](const char* key) { return ValueOf(m_library, record.Get(), key); };
            const char* digest = value(kFileDigestKey);
            // A version is fetched by its digest, so one without a digest could not be installed
            // and is not listed.
            if (digest == nullptr || digest[0] == '\0')
                continue;
            Version version;
            // Everything is copied into strings here, because the record's handle ends with this
            // turn of the loop.
            version.digest = digest;
            version.cells[orvdl::kVersionDateColumn] = LocalTimeOf(value(kFileCreatedKey));
            version.cells[orvdl::kVersionSizeColumn] = SizeOf(value(kFileSizeKey));
            version.cells[orvdl::kVersionUploaderColumn] = LineOf(value(kVersionUploaderKey));
            version.cells[orvdl::kVersionChangesColumn] = LineOf(value(kChangesKey));
            m_versions.push_back(std::move(version));
        }
    } else {
        // An exchange folder keeps none, and a library or exchange that cannot tell them: the
        // current file from its record alone.
        m_keepsVersions = false;
        // With m_keepsVersions false, InstallChosen asks for the file by name alone, so this one
        // row works even when its digest is empty.
        auto value = [&](const char* key) { return ValueOf(m_library, m_record, key); };
        Version current;
        const char* digest = value(kFileDigestKey);
        current.digest = digest != nullptr ? digest : "";
        const char* updated = value(kFileUpdatedKey);
        current.cells[orvdl::kVersionDateColumn] =
            LocalTimeOf(updated != nullptr ? updated : value(kFileCreatedKey));
        current.cells[orvdl::kVersionSizeColumn] = SizeOf(value(kFileSizeKey));
        current.cells[orvdl::kVersionUploaderColumn] = LineOf(value(kOrigKey));
        current.cells[orvdl::kVersionChangesColumn] = LineOf(value(kChangesKey));
        m_versions.push_back(std::move(current));
        if (status == FO_ERROR_NO_VERSIONS)
            SetDlgItemTextA(Window(), IDC_DETAILS_VERSIONS_NOTE, kNoVersionsText);
        else
            SetText(Window(), IDC_DETAILS_VERSIONS_NOTE,
                    std::string("The older versions cannot be listed: ") +
                        m_library.StatusText(m_object, status));
    }
    for (size_t i = 0; i < m_versions.size(); ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        // Each row is inserted at its own index, which keeps row i and m_versions[i] the same
        // version.
        item.iItem = static_cast<int>(i);
        item.pszText = m_versions[i].cells[0].data();
        SendMessageA(m_versionsView, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        for (size_t c = 1; c < orvdl::kVersionColumnCount; ++c)
            ListView_SetItemText(m_versionsView, static_cast<int>(i), static_cast<int>(c),
                                 m_versions[i].cells[c].data());
    }
    MarkVersions();
}

// Needs m_installed to be current, and has to run before UpdateInstallButton, which reads the
// mark's text to tell whether a version is installed. Marks are cleared as well as set, so after
// an install the old version loses its own.
void FileDetailsDialog::MarkVersions() {
    for (size_t i = 0; i < m_versions.size(); ++i) {
        std::string& mark = m_versions[i].cells[orvdl::kVersionMarkColumn];
        const bool installed =
            m_installed.MarkOf(m_name, m_versions[i].digest) == orvdl::InstallMark::Installed;
        mark = installed ? orvdl::MarkText(orvdl::InstallMark::Installed) : "";
        ListView_SetItemText(m_versionsView, static_cast<int>(i),
                             static_cast<int>(orvdl::kVersionMarkColumn), mark.data());
    }
}

int FileDetailsDialog::ChosenVersion() const {
    // Gives -1 when no row is selected. The check against m_versions covers notifications that
    // come while the list is being filled.
    const int item = ListView_GetNextItem(m_versionsView, -1, LVNI_SELECTED);
    return item >= 0 && static_cast<size_t>(item) < m_versions.size() ? item : -1;
}

void FileDetailsDialog::UpdateInstallButton() {
    const int item = ChosenVersion();
    const bool installed =
        item >= 0 &&
        !m_versions[static_cast<size_t>(item)].cells[orvdl::kVersionMarkColumn].empty();
    EnableWindow(GetDlgItem(Window(), IDC_DETAILS_INSTALL),
                 item >= 0 && !m_busy &&
                     orvdl::CanInstallVersion(static_cast<size_t>(item), installed));
}

void FileDetailsDialog::InstallChosen() {
    const int item = ChosenVersion();
    if (item < 0 || m_busy)
        return;
    // Copied: the window's messages are handled while the download runs.
    const Version version = m_versions[static_cast<size_t>(item)];
    m_busy = true;
    // Called with m_busy set, this disables the button for the length of the download.
    UpdateInstallButton();
    SetDlgItemTextA(Window(), IDC_DETAILS_STATUS, "");
    const orvdl::Report report =
        m_keepsVersions
            ? DownloadArchiveVersion(m_library, m_object, m_instance, Window(), m_name.c_str(),
                                     version.digest.c_str())
            : DownloadArchive(m_library, m_object, m_instance, Window(), m_name.c_str(), false);
    // Cleared before UpdateInstallButton below, which would otherwise leave the button disabled.
    m_busy = false;
    if (report.outcome == orvdl::Outcome::Done) {
        m_installedChanged = true;
        // The download has changed what is remembered as installed, so it is loaded again before
        // the marks are drawn.
        m_installed = LoadInstalledFiles();
        MarkVersions();
        ShowNewCounts();
        const std::string& date = version.cells[orvdl::kVersionDateColumn];
        SetText(Window(), IDC_DETAILS_STATUS,
                date.empty() ? std::string("The file is installed.")
                             : "The version uploaded " + date + " is installed.");
    } else if (!orvdl::ShowsBox(report.outcome)) {
        // The receiving program told the player why itself: the status line keeps the outcome.
        char message[2048];
        orvdl::OutcomeMessage(report.outcome, report.subject, report.detail, message,
                              sizeof message);
        SetDlgItemTextA(Window(), IDC_DETAILS_STATUS, message);
    }
    UpdateInstallButton();
    // Comes last, so the marks, the status line and the button are already settled while a message
    // box is open.
    ShowReport(Window(), report);
}

void FileDetailsDialog::OpenWebAddress() {
    if (!orvdl::IsOpenableWebAddress(m_web))
        return;
    const HINSTANCE result =
        ShellExecuteA(Window(), "open", m_web.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA returns a number dressed as a handle: above 32 means it worked, anything else
    // is an error code.
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        const std::string text = kNotOpenedText + m_web;
        MessageBoxA(Window(), text.c_str(), orvdl::kCaption, MB_OK | MB_ICONERROR);
    }
}

bool FileDetailsDialog::OnCommand(WORD id, WORD code) {
    switch (id) {
    case IDCANCEL:
        // Not while a download runs: its progress window is this dialog's.
        if (!m_busy)
            EndDialog(Window(), IDCANCEL);
        // The command counts as handled even when refused, so nothing else closes the dialog
        // during a vote or a download.
        return true;
    case IDC_DETAILS_OPEN_WEB:
        OpenWebAddress();
        return true;
    case IDC_DETAILS_VOTE:
        if (code == CBN_SELCHANGE)
            OnVoteChosen();
        return true;
    case IDC_DETAILS_INSTALL:
        InstallChosen();
        return true;
    default:
        return false;
    }
}

INT_PTR FileDetailsDialog::OnMessage(UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_NOTIFY: {
        const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (header.idFrom == IDC_DETAILS_VERSIONS && header.code == LVN_ITEMCHANGED)
            UpdateInstallButton();
        else if (header.idFrom == IDC_DETAILS_VERSIONS && header.code == NM_DBLCLK &&
                 IsWindowEnabled(GetDlgItem(Window(), IDC_DETAILS_INSTALL)))
            InstallChosen();
        return FALSE;
    }
    case WM_DESTROY: {
        // The control hands back what it showed: a copy of its own (made of a bitmap with alpha)
        // is the dialog's to delete, the bitmap it was given stays with its owner.
        HBITMAP shown = reinterpret_cast<HBITMAP>(
            SendDlgItemMessageA(Window(), IDC_DETAILS_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, 0));
        BitmapHandle copy(shown != nullptr && shown != m_picture.bitmap.Get() ? shown : nullptr);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

bool ShowFileDetails(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance,
                     HWND owner, const std::string& name) {
    if (name.empty())
        return false;
    RecordHandle record(library);
    const FO_STATUS status = library.CallFO_GetMetaData(object, name.c_str(), record.Receive());
    // Success without a record is treated like a file that is not there, so the dialog below
    // always gets a record to read.
    if (status == FO_ERROR_NOT_FOUND || (status == FO_OK && record.Get() == 0)) {
        ShowReport(owner, orvdl::MakeReport(orvdl::Outcome::NotFound, name.c_str()));
        return false;
    }
    if (status != FO_OK) {
        ShowReport(owner, orvdl::MakeReport(orvdl::Outcome::LookUpFailed, name.c_str(),
                                            library.StatusText(object, status)));
        return false;
    }
    // The dialog borrows the record, and Run returns only once the window is closed, so the handle
    // above outlives every use of it.
    FileDetailsDialog dialog(library, object, instance, name, record.Get());
    return dialog.Run(owner);
}
