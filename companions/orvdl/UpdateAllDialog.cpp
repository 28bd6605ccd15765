/*
 * Carries an update of several files from the browser's button to the closing message box.
 * UpdateAll holds the versions found by the background check and combines them with the installed
 * and ignored files into the list of pending updates, which sets the button and fills the dialog.
 * In the dialog, m_updates and the list view's rows run in parallel: row i shows m_updates[i], so
 * both must be shortened together. The ticked updates then go through UpdateFiles, one download
 * after another.
 */
#include "UpdateAllDialog.h"

#include "Browse.h"
#include "Download.h"
#include "InstalledStore.h"
#include "LocalTime.h"
#include "Outcome.h"
#include "ResourceIds.h"

#include <commctrl.h>

namespace {

struct UpdateColumn {
    const char* title;
    int percent; // of the list's width; the last column takes what is left
};
// The fixed shares add up to 51 percent, and 0 marks the column that takes the remainder. That one
// has to stay last, because the remainder is known only after the others are subtracted. The order
// also fixes the sub-item numbers OnInitDialog passes to SetCell.
constexpr UpdateColumn kColumns[] = {
    {"Name", 21}, {"Installed on", 15}, {"New version", 15}, {"What changed", 0}};

// The const_cast is there because LVITEMA has a non-const text pointer; setting a text only reads
// it. SendMessageA returns after the list has handled it, so a temporary string is enough.
void SetCell(HWND list, int item, int column, const std::string& text) {
    LVITEMA cell = {};
    cell.iSubItem = column;
    cell.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
}

// Downloads and installs each of updates in turn, until the player cancels one, and shows the
// box that tells how it went.
void UpdateFiles(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance, HWND owner,
                 const std::vector<orvdl::PendingUpdate>& updates) {
    std::vector<orvdl::Report> ends;
    std::vector<std::string> notStarted;
    bool cancelled = false;
    // Only a cancel ends the run; a download that fails is recorded and the next one still starts.
    // With A, B and C, and B cancelled, ends holds A and B, and notStarted holds C.
    for (const orvdl::PendingUpdate& update : updates) {
        if (cancelled) {
            notStarted.push_back(update.name);
            continue;
        }
        ends.push_back(
            DownloadArchive(library, object, instance, owner, update.name.c_str(), false));
        cancelled = ends.back().outcome == orvdl::Outcome::Cancelled;
    }
    UINT icon = MB_ICONINFORMATION;
    // A single error among the reports is enough for the error icon, even if the other files went
    // well.
    for (const orvdl::Report& end : ends) {
        if (orvdl::IsError(end.outcome))
            icon = MB_ICONERROR;
    }
    const std::string text = orvdl::UpdateSummary(ends, notStarted);
    MessageBoxA(owner, text.c_str(), orvdl::kCaption, MB_OK | icon);
}

} // namespace

bool UpdateAllDialog::Run(HWND owner) {
    return RunModal(m_instance, IDD_UPDATE_ALL, owner) == IDOK;
}

INT_PTR UpdateAllDialog::OnInitDialog() {
    m_files = GetDlgItem(Window(), IDC_UPDATE_ALL_FILES);
    ListView_SetExtendedListViewStyle(m_files, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    RECT area = {};
    GetClientRect(m_files, &area);
    // Room for the vertical scroll bar, so that no column needs the horizontal one.
    int left = area.right - GetSystemMetrics(SM_CXVSCROLL);
    for (size_t c = 0; c < std::size(kColumns); ++c) {
        // With a list 600 wide and a scroll bar of 17, left starts at 583; the fixed columns take
        // 126, 90 and 90, and the last gets 277.
        const int width = kColumns[c].percent > 0 ? area.right * kColumns[c].percent / 100 : left;
        left -= width;
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(kColumns[c].title);
        column.cx = width;
        column.iSubItem = static_cast<int>(c);
        SendMessageA(m_files, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    }
    // Inserting and ticking rows sends LVN_ITEMCHANGED, which OnMessage skips while this is set.
    // The buttons are brought up to date once, after the loop.
    m_filling = true;
    for (size_t i = 0; i < m_updates.size(); ++i) {
        const orvdl::PendingUpdate& update = m_updates[i];
        const std::string name = orvdl::ShownName(update.name);
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<char*>(name.c_str());
        const int at = static_cast<int>(
            SendMessageA(m_files, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        // Cutting m_updates to the rows already inserted keeps both the same length, so nothing
        // can be updated that the player was not shown.
        if (at < 0) {
            // The list holds no more: the files it shows are the ones offered.
            m_updates.resize(i);
            break;
        }
        SetCell(m_files, at, 1, update.installedOn);
        SetCell(m_files, at, 2, LocalTimeOf(update.updated.c_str()));
        SetCell(m_files, at, 3, update.changes);
        ListView_SetCheckState(m_files, at, TRUE);
    }
    m_filling = false;
    if (!m_updates.empty())
        ListView_SetItemState(m_files, 0, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    UpdateButtons();
    return TRUE;
}

// The selected row, or -1 for none. The bound matters while IgnoreChosen is removing a row, when
// m_updates is briefly one shorter than the list.
int UpdateAllDialog::ChosenItem() const {
    int item = ListView_GetNextItem(m_files, -1, LVNI_SELECTED);
    return item >= 0 && static_cast<size_t>(item) < m_updates.size() ? item : -1;
}

// Counts the ticks afresh from the list view, which alone holds them, so this can be called after
// any change. Update depends on the ticks, Ignore on the selected row; the two are independent.
void UpdateAllDialog::UpdateButtons() {
    size_t ticked = 0;
    const int count = ListView_GetItemCount(m_files);
    for (int i = 0; i < count; ++i)
        ticked += ListView_GetCheckState(m_files, i) ? 1 : 0;
    HWND update = GetDlgItem(Window(), IDOK);
    SetWindowTextA(update, orvdl::UpdateTickedLabel(ticked).c_str());
    EnableWindow(update, ticked > 0);
    EnableWindow(GetDlgItem(Window(), IDC_UPDATE_ALL_IGNORE), ChosenItem() >= 0);
}

void UpdateAllDialog::IgnoreChosen() {
    const int item = ChosenItem();
    if (item < 0)
        return;
    const orvdl::PendingUpdate& update = m_updates[static_cast<size_t>(item)];
    // The update is written down before the row goes, so a failed write leaves the list and
    // m_updates as they were.
    if (!IgnoreUpdate(update.name, update.digest)) {
        const std::string text = "The update of \"" + update.name +
                                 "\" cannot be ignored: the list of ignored updates (" +
                                 orvdl::kIgnoredFileName +
                                 ") cannot be written in the download folder.";
        MessageBoxA(Window(), text.c_str(), orvdl::kCaption, MB_OK | MB_ICONERROR);
        return;
    }
    m_ignoredAny = true;
    // This ends the use of update, which refers to the erased element. The entry goes before the
    // row because deleting the row can send notifications that lead back to ChosenItem, which
    // checks against the new size.
    m_updates.erase(m_updates.begin() + item);
    ListView_DeleteItem(m_files, item);
    const int left = ListView_GetItemCount(m_files);
    if (left > 0) {
        // The selection stays at the same position, or moves up when the last row went: removing
        // row 2 of rows 0 to 2 leaves two, so row 1 is chosen.
        const int next = item < left ? item : left - 1;
        ListView_SetItemState(m_files, next, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    UpdateButtons();
    // With no rows left UpdateButtons has disabled both Update and Ignore, so the keyboard's focus
    // goes to Cancel, which still works.
    if (left == 0)
        SetFocus(GetDlgItem(Window(), IDCANCEL));
}

bool UpdateAllDialog::OnCommand(WORD id, WORD) {
    switch (id) {
    case IDOK: {
        // The ticks are copied out here because the list view is gone once the dialog has ended.
        // With none ticked the dialog stays open.
        m_ticked.clear();
        for (size_t i = 0; i < m_updates.size(); ++i) {
            if (ListView_GetCheckState(m_files, static_cast<int>(i)))
                m_ticked.push_back(m_updates[i]);
        }
        if (!m_ticked.empty())
            EndDialog(Window(), IDOK);
        return true;
    }
    case IDCANCEL:
        EndDialog(Window(), IDCANCEL);
        return true;
    case IDC_UPDATE_ALL_IGNORE:
        IgnoreChosen();
        return true;
    default:
        return false;
    }
}

INT_PTR UpdateAllDialog::OnMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_NOTIFY)
        return FALSE;
    const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
    if (header.idFrom == IDC_UPDATE_ALL_FILES && header.code == LVN_ITEMCHANGED && !m_filling) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // Ticks and selection are both item state, so this one test covers what either button
        // depends on.
        if (change.uChanged & LVIF_STATE)
            UpdateButtons();
    }
    return FALSE;
}

void UpdateAll::LoadIgnored() {
    m_ignored = LoadIgnoredUpdates();
}

void UpdateAll::Check(HWND browser, UINT message, const orvdl::InstalledFiles& installed,
                      bool reachable) {
    // Cancelling also makes a result already posted stale, so OnChecked cannot bring back versions
    // after they are cleared here.
    if (!reachable) {
        m_check.Cancel();
        m_versions.clear();
        return;
    }
    std::vector<std::string> names;
    for (const orvdl::InstalledFile& file : installed.List())
        names.push_back(file.name);
    // When a check did start, the old versions stay in use until OnChecked replaces them.
    if (!m_check.Start(browser, message, std::move(names)))
        m_versions.clear();
}

bool UpdateAll::OnChecked(WPARAM number) {
    std::optional<UpdateCheckResult> result = m_check.Take(number);
    if (!result)
        return false;
    // A check that could not reach the exchange empties the versions, so no update is then offered
    // from an older check.
    m_versions = result->reached ? std::move(result->versions)
                                 : std::vector<orvdl::ExchangeVersion>();
    return true;
}

void UpdateAll::ShowButton(HWND browser, const orvdl::InstalledFiles& installed) const {
    const size_t count = orvdl::PendingUpdates(installed, m_ignored, m_versions).size();
    HWND button = GetDlgItem(browser, IDC_BROWSER_UPDATE_ALL);
    SetWindowTextA(button, orvdl::UpdateAllLabel(count).c_str());
    // A button that goes disabled hands the keyboard's focus on.
    if (count == 0 && GetFocus() == button)
        SendMessageA(browser, WM_NEXTDLGCTL, 0, FALSE);
    // Disabling comes after the focus has moved on, since a disabled window gets no keyboard
    // input.
    EnableWindow(button, count > 0);
}

bool UpdateAll::Run(HWND browser, const orvdl::InstalledFiles& installed) {
    // Read again at the press, so the list offered follows the ignored updates as they are stored
    // now.
    LoadIgnored();
    std::vector<orvdl::PendingUpdate> pending =
        orvdl::PendingUpdates(installed, m_ignored, m_versions);
    if (pending.empty())
        return false;
    UpdateAllDialog dialog(m_instance, std::move(pending));
    const bool confirmed = dialog.Run(browser);
    // Updates ignored before a Cancel are already stored, so the caller still has to hear of them.
    if (!confirmed)
        return dialog.IgnoredAny();
    UpdateFiles(m_library, m_object, m_instance, browser, dialog.Ticked());
    return true;
}
