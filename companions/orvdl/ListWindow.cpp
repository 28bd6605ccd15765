/*
 * Reads the exchange's list into memory once, shows it in a list view and downloads the rows the
 * player picks. Run fills m_rows before the dialog exists, and OnInitDialog makes each row an item
 * that carries the row's index in lParam. The Download button, Enter and a double-click all end in
 * DownloadItem, which gets from the item back to its row through that index. A download handles
 * window messages while it runs, so m_downloading keeps a second one from starting inside it.
 */
#include "ListWindow.h"

#include "Download.h"
#include "ListColumns.h"
#include "ResourceIds.h"

#include <commctrl.h>

using orvdl::kListColumnCount;
using orvdl::kListColumns;

orvdl::Report ListWindow::Run() {
    orvdl::Report listed = ReadList();
    if (listed.outcome != orvdl::Outcome::Done)
        return listed;
    RunModal(m_instance, IDD_LIST, nullptr);
    return orvdl::MakeReport(orvdl::Outcome::Done);
}

orvdl::Report ListWindow::ReadList() {
    RecordListHandle list(m_library);
    FO_STATUS status = m_library.DownloadMetaList(m_object, nullptr, list.Receive());
    // Success without a list handle counts as a failure too; it is reported as
    // FO_ERROR_BAD_HANDLE, because the text for FO_OK would explain nothing.
    if (status != FO_OK || list.Get() == 0)
        return orvdl::MakeReport(
            orvdl::Outcome::ListFailed, nullptr,
            m_library.StatusText(m_object, status != FO_OK ? status : FO_ERROR_BAD_HANDLE));
    uint32_t count = m_library.GetNumMetaInList(list.Get());
    m_rows.clear();
    for (uint32_t i = 0; i < count; ++i) {
        RecordHandle record(m_library);
        *record.Receive() = m_library.Get1MetaFromList(list.Get(), i);
        // Skipped records, here and below for an empty name, leave no gap in m_rows: if record 1
        // of 0 to 2 is missing, record 2 becomes row 1.
        if (record.Get() == 0)
            continue;
        Row row;
        // One cell is added per column in table order, so cells[c] belongs to kListColumns[c];
        // OnInitDialog relies on this.
        for (const orvdl::ListColumn& column : kListColumns) {
            char cell[orvdl::kCellCapacity];
            orvdl::FormatCell(column, m_library.GetMetaDataValue(record.Get(), column.key, 0), cell,
                              sizeof cell);
            row.cells.push_back(cell);
        }
        // The name is downloaded as the exchange gives it, not as it is shown (cut to fit).
        const char* name =
            m_library.GetMetaDataValue(record.Get(), kListColumns[orvdl::kNameColumn].key, 0);
        row.name = name != nullptr ? name : "";
        if (!row.name.empty())
            m_rows.push_back(std::move(row));
    }
    return orvdl::MakeReport(orvdl::Outcome::Done);
}

INT_PTR ListWindow::OnInitDialog() {
    // Set before items are added, because inserting and selecting them can send notices that reach
    // SelectedItem, which reads m_files.
    m_files = GetDlgItem(Window(), IDC_LIST_FILES);
    ListView_SetExtendedListViewStyle(m_files, LVS_EX_FULLROWSELECT);
    for (size_t c = 0; c < kListColumnCount; ++c) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(kListColumns[c].title);
        column.cx = kListColumns[c].width;
        column.iSubItem = static_cast<int>(c);
        SendMessageA(m_files, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    }
    for (size_t r = 0; r < m_rows.size(); ++r) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(r);
        item.pszText = const_cast<char*>(m_rows[r].cells[0].c_str());
        item.lParam = static_cast<LPARAM>(r);
        // The control says where it put the item, and the other cells are set at that position, so
        // they stay with their row even if the list view sorts.
        int at = static_cast<int>(
            SendMessageA(m_files, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        // Starts at 1 because column 0 is the text of the item itself.
        for (size_t c = 1; c < kListColumnCount; ++c) {
            LVITEMA sub = {};
            sub.iSubItem = static_cast<int>(c);
            sub.pszText = const_cast<char*>(m_rows[r].cells[c].c_str());
            SendMessageA(m_files, LVM_SETITEMTEXTA, static_cast<WPARAM>(at),
                         reinterpret_cast<LPARAM>(&sub));
        }
    }
    // With the first file selected, Enter can download at once.
    if (!m_rows.empty())
        ListView_SetItemState(m_files, 0, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    // Needed for an empty list, where no item change would come to disable the button.
    UpdateDownloadButton();
    return TRUE;
}

int ListWindow::SelectedItem() const {
    // The search starts before the first item and gives -1 when nothing is selected.
    return ListView_GetNextItem(m_files, -1, LVNI_SELECTED);
}

void ListWindow::UpdateDownloadButton() {
    EnableWindow(GetDlgItem(Window(), IDOK), SelectedItem() >= 0);
}

void ListWindow::DownloadItem(int item) {
    LVITEMA query = {};
    query.mask = LVIF_PARAM;
    query.iItem = item;
    // A double-click beside the items arrives with item -1 and ends here.
    if (item < 0 || !SendMessageA(m_files, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query)))
        return;
    size_t row = static_cast<size_t>(query.lParam);
    if (row >= m_rows.size() || m_downloading)
        return;
    // The name is copied: the window's messages are handled while the download runs.
    std::string name = m_rows[row].name;
    m_downloading = true;
    orvdl::Report report = DownloadArchive(m_library, m_object, m_instance, Window(), name.c_str());
    m_downloading = false;
    ShowReport(Window(), report);
}

void ListWindow::OnNotify(const NMHDR& header) {
    if (header.idFrom != IDC_LIST_FILES)
        return;
    // This notice comes when a selection is lost as well as when one is made, so the button
    // follows both ways.
    if (header.code == LVN_ITEMCHANGED)
        UpdateDownloadButton();
    else if (header.code == NM_DBLCLK)
        DownloadItem(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
}

bool ListWindow::OnCommand(WORD id, WORD) {
    // Download leaves the dialog open; only IDCANCEL ends it.
    if (id == IDOK) {
        DownloadItem(SelectedItem());
        return true;
    }
    if (id == IDCANCEL) {
        EndDialog(Window(), IDCANCEL);
        return true;
    }
    return false;
}

INT_PTR ListWindow::OnMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_NOTIFY)
        OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    return FALSE;
}
