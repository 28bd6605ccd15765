/*
 * Runs the modal window in which a player searches the exchange and downloads, updates, reports or
 * removes files. A search fills m_rows page by page; m_next holds where the next page starts and
 * is empty when no more is to be asked. The list view stores no rows: it asks for cells as it
 * paints, and reaching the row after the last one held posts a message that fetches another page.
 * When a search fails, m_failure is set, installed files are listed instead, and the commands that
 * need the exchange are held back. m_downloading blocks commands that must not overlap a transfer.
 */
#include "BrowserDialog.h"

#include "BrowserSettings.h"
#include "Download.h"
#include "ExchangeSettingsDialog.h"
#include "FileDetailsDialog.h"
#include "FileReportDialog.h"
#include "FileKindTable.h"
#include "HandOver.h"
#include "InstalledRemoval.h"
#include "InstalledStore.h"
#include "ListColumns.h"
#include "MetaDataKeys.h"
#include "Registrations.h"
#include "ResourceIds.h"
#include "SearchPage.h"

#include <commctrl.h>

#include <cstdlib>
#include <optional>
#include <string_view>

using orvdl::kListColumnCount;
using orvdl::kListColumns;

namespace {

// Private messages and timers of the window.
constexpr UINT WM_FETCH_NEXT = WM_APP + 1; // the row after the last one held came into view
constexpr UINT WM_UPDATES_CHECKED = WM_APP + 150; // a look-up for Update all ended (UpdateCheck)
constexpr UINT WM_THUMBNAIL_READY = WM_APP + 2; // the thumbnails' worker made one
// Both timers are used as one-shots: their handlers kill them first, and setting one again before
// it fires restarts its delay.
constexpr UINT_PTR kSearchTimer = 1;
constexpr UINT_PTR kPictureTimer = 2;

constexpr char kLoadingText[] = "Loading more files...";
constexpr char kSearchingText[] = "Searching...";
constexpr char kFetchingPictureText[] = "Fetching the picture...";
constexpr char kChooseText[] = "Choose a file to see its picture.";
constexpr char kNoPictureText[] = "No picture in this file";
constexpr char kNoPreviewText[] = "The picture could not be fetched";
constexpr char kAllKinds[] = "All kinds";
constexpr char kListFailedText[] = "The exchange's files cannot be listed: ";
constexpr char kNoWizardText[] =
    "The upload wizard (Zendrel.exe) cannot be found: it is not registered with the downloader. "
    "Installing Trazzle for Gorvath again registers it.";

// The controls that follow the window's size: the list grows both ways, the picture and its
// caption keep their width at the right, the status line stays at the bottom and the buttons at
// the bottom right.
struct ControlAnchor {
    int id;
    unsigned anchor;
};
// PrepareLayout measures the controls named here and FollowTheSize moves them. A control of the
// dialog that is not in the table keeps its template position and size.
constexpr ControlAnchor kControlAnchors[] = {
    {IDC_BROWSER_FILES, orvdl::kGrowRight | orvdl::kGrowDown},
    {IDC_BROWSER_SETTINGS, orvdl::kStickRight},
    {IDC_BROWSER_PICTURE, orvdl::kStickRight},
    {IDC_BROWSER_PICTURE_TEXT, orvdl::kStickRight},
    {IDC_BROWSER_STATUS, orvdl::kGrowRight | orvdl::kStickBottom},
    {IDC_BROWSER_UPLOAD, orvdl::kStickBottom},
    {IDC_BROWSER_REPORT, orvdl::kStickBottom},
    {IDC_BROWSER_DETAILS, orvdl::kStickBottom},
    {IDC_BROWSER_UPDATE_ALL, orvdl::kStickBottom},
    {IDC_BROWSER_REMOVE, orvdl::kStickRight | orvdl::kStickBottom},
    {IDC_BROWSER_REFRESH, orvdl::kStickRight | orvdl::kStickBottom},
    {IDOK, orvdl::kStickRight | orvdl::kStickBottom},
    {IDCANCEL, orvdl::kStickRight | orvdl::kStickBottom},
};

// F5 in the dialog's controls, as the dialog's own message loop hands it to message filters,
// presses Refresh of the browser the control is in.
LRESULT CALLBACK RefreshKeyFilter(int code, WPARAM wParam, LPARAM lParam) {
    // The hook sees messages for any dialog loop on this thread, including the boxes opened over
    // the browser. Those have no Refresh button among their controls, so GetDlgItem finds nothing
    // and the key is passed on.
    if (code == MSGF_DIALOGBOX && lParam != 0) {
        const MSG& message = *reinterpret_cast<const MSG*>(lParam);
        HWND dialog = message.message == WM_KEYDOWN && message.wParam == VK_F5
                          ? GetAncestor(message.hwnd, GA_ROOT)
                          : nullptr;
        HWND refresh = dialog != nullptr ? GetDlgItem(dialog, IDC_BROWSER_REFRESH) : nullptr;
        if (refresh != nullptr) {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BROWSER_REFRESH, BN_CLICKED),
                         reinterpret_cast<LPARAM>(refresh));
            // A nonzero result tells the dialog loop that the message is dealt with, so the
            // focused control does not get the F5 as well.
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A record of the library's, released when it goes.
struct QueryRecord {
    explicit QueryRecord(const TransferLibrary& library) : handle(library) {
        *handle.Receive() = library.CallFFTP_NewMetaData();
    }
    // The length handed over counts the terminating zero: "desc" is passed with 5, an empty value
    // with 1.
    void Set(const TransferLibrary& library, const char* key, const std::string& value) {
        library.CallFFTP_SetMetaDataValue(handle.Get(), key, value.c_str(),
                                          static_cast<uint32_t>(value.size() + 1));
    }
    RecordHandle handle;
};

std::string ControlText(HWND control) {
    // The buffer has room for the longest search text and its zero. OnInitDialog limits the search
    // box to the same length, so text typed there is not cut here.
    char text[exchange::kMaxSearchTextLength + 1] = {};
    GetWindowTextA(control, text, sizeof text);
    return text;
}

// The key under which a file's picture is kept: its archive's digest, or without one its name
// and size.
std::string PictureKey(const orvdl::BrowseRow& row) {
    // The separator keeps name and size apart: a file "map" of 1200 bytes without a digest gets
    // the key "map|1200".
    return row.digest.empty() ? row.name + "|" + std::to_string(row.size) : row.digest;
}

} // namespace

orvdl::Report BrowserDialog::Run() {
    // The installed files and the ignored ones are loaded before any page is taken, because RowOf
    // marks each row against both of them.
    m_installed = LoadInstalledFiles();
    m_updateAll.LoadIgnored();
    // The first page is asked for while the window is made (and waited for before it shows);
    // without a thread, before it.
    std::string text;
    RecordHandle query(m_library);
    ClearRows();
    // ClearRows has emptied m_next, so this query asks for the first page. If the thread cannot be
    // had, the same search runs here to its end, and TakeFirstPage later finds nothing pending and
    // leaves its rows alone.
    if (!PageQuery(query, text) || !m_firstPage.Start(m_object, std::move(query))) {
        if (!StartSearch(text))
            ListInstalledInstead(text);
    }
    RunModal(m_instance, IDD_BROWSER, nullptr);
    return orvdl::MakeReport(orvdl::Outcome::Done);
}

// Turns the window to its fallback state. The non-empty m_failure it leaves is more than a status
// text: UpdateButtons, DownloadItem, UpdateAllFiles and the report and details commands test it
// and do nothing with the exchange while it is set. The next ClearRows, at the start of a search,
// ends that state. m_next is cleared so that no loading row follows the installed files.
void BrowserDialog::ListInstalledInstead(const std::string& text) {
    m_rows = orvdl::InstalledRows(m_installed);
    orvdl::KeepShown(m_rows, m_showing);
    orvdl::KeepNamesHolding(m_rows, m_text);
    m_next.clear();
    orvdl::SortRows(m_rows, m_sortColumn, m_ascending);
    m_failure =
        kListFailedText + text + " The files installed here are listed; Refresh tries again.";
}

void BrowserDialog::ClearRows() {
    m_failure.clear();
    m_rows.clear();
    m_next.clear();
    m_total.reset();
}

// A search in two steps, split so that Run can have the first page fetched on a thread:
// TakeFirstPage then joins in with TakePage and FinishSearch. On false, text says why and the
// callers go over to ListInstalledInstead.
bool BrowserDialog::StartSearch(std::string& text) {
    ClearRows();
    return FetchPage(text) && FinishSearch(text);
}

bool BrowserDialog::FinishSearch(std::string& text) {
    // The installed filter is the browser's own: it sees every matching file first. An order of
    // the sort box is the exchange's, served a page at a time.
    const bool byColumn = m_order == 0;
    // Two cases need the complete listing before anything is shown: a column order that pages
    // cannot deliver piecemeal, and an installed filter, which TakePage applies to rows as they
    // arrive and which could leave a first page nearly empty. Otherwise one page is enough and
    // OnFetchNext brings the rest as the player scrolls.
    const bool every = (byColumn && orvdl::NeedsEveryFile(m_sortColumn, m_ascending)) ||
                       m_showing != orvdl::ShownFiles::All;
    if (every && !FetchAll(text))
        return false;
    // With an order from the sort box the rows stay as they were received; sorting them here would
    // undo the exchange's order.
    if (byColumn)
        orvdl::SortRows(m_rows, m_sortColumn, m_ascending);
    return true;
}

// Turns one metadata record into a row that owns copies of its texts, so the record can be
// released as soon as this returns. A missing value becomes an empty text or a size of 0; a row
// left without a name is dropped by TakePage.
orvdl::BrowseRow BrowserDialog::RowOf(FFTP_META record) const {
    orvdl::BrowseRow row;
    auto value = [&](const char* key) {
        // A column without a key in the table has no value to look up, and FormatCell is given
        // null for it, just as for a value the record lacks.
        const char* v =
            key != nullptr ? m_library.CallFFTP_GetMetaDataValue(record, key, 0) : nullptr;
        return v;
    };
    for (size_t c = 0; c < kListColumnCount; ++c) {
        char cell[orvdl::kCellCapacity];
        orvdl::FormatCell(kListColumns[c], value(kListColumns[c].key), cell, sizeof cell);
        row.cells[c] = cell;
    }
    // The name is downloaded as the exchange gives it, not as it is shown (cut to fit).
    const char* name = value(kFileNameKey);
    row.name = name != nullptr ? name : "";
    char shown[orvdl::kCellCapacity];
    orvdl::FormatCell(kListColumns[orvdl::kNameColumn], orvdl::ShownName(row.name).c_str(), shown,
                      sizeof shown);
    // Replaces the cell the loop made for the name column: that one was formatted from the raw
    // value, this one from ShownName. row.name keeps the raw name, which downloads and look-ups
    // among the installed files use.
    row.cells[orvdl::kNameColumn] = shown;
    const char* digest = value(kFileDigestKey);
    row.digest = digest != nullptr ? digest : "";
    const char* preview = value(kFilePreviewKey);
    row.preview = preview != nullptr ? preview : "";
    const char* thumbnail = value(kFileThumbnailKey);
    row.thumbnail = thumbnail != nullptr ? thumbnail : "";
    const char* size = value(kFileSizeKey);
    row.size = size != nullptr ? std::strtoull(size, nullptr, 10) : 0;
    // Comes last because it is given the row with its name, digest and the other fields already
    // filled.
    orvdl::MarkRow(row, m_installed, m_updateAll.Ignored());
    return row;
}

// Builds the request for the page that starts at m_next from the current text, kind and order. The
// record is made locally and moved into query only at the end, so on failure the caller's handle
// is untouched and text holds the reason.
bool BrowserDialog::PageQuery(RecordHandle& query, std::string& text) const {
    QueryRecord made(m_library);
    if (made.handle.Get() == 0) {
        text = m_library.StatusText(m_object, FO_ERROR_BAD_HANDLE);
        return false;
    }
    made.Set(m_library, kDataTypeKey, m_dataType);
    made.Set(m_library, exchange::kSearchTextKey, m_text);
    made.Set(m_library, exchange::kSearchAfterKey, m_next);
    made.Set(m_library, exchange::kSearchLimitKey, std::to_string(kBrowsePageSize));
    // m_order indexes kListOrders. Entry 0 is used for column sorting too, so the pages come in
    // that entry's order whichever column the rows are then sorted by.
    const orvdl::ListOrder& order = orvdl::kListOrders[m_order];
    made.Set(m_library, exchange::kSearchSortKey, order.sort);
    made.Set(m_library, exchange::kSearchOrderKey, order.descending ? "desc" : "asc");
    query = std::move(made.handle);
    return true;
}

bool BrowserDialog::FetchPage(std::string& text) {
    RecordHandle query(m_library);
    if (!PageQuery(query, text))
        return false;
    RecordListHandle list(m_library);
    FO_STATUS status = m_library.CallFO_Search(m_object, query.Get(), list.Receive());
    return TakePage(status, query, list, text);
}

// Appends one answered page to m_rows and moves m_next on. Pages fetched here and the one from the
// background thread both come through it. The query record is input and output at once: the
// library writes the start of the next page and the total into it, which is why it is needed after
// the search.
bool BrowserDialog::TakePage(FO_STATUS status, const RecordHandle& query,
                             const RecordListHandle& list, std::string& text) {
    // Must be read before m_next is overwritten below: an empty m_next at this point means that
    // the page just answered was the first of its search.
    const bool first = m_next.empty();
    if (status != FO_OK || list.Get() == 0) {
        text = m_library.StatusText(m_object, status != FO_OK ? status : FO_ERROR_BAD_HANDLE);
        m_next.clear(); // nothing more is asked for this search
        return false;
    }
    uint32_t count = m_library.CallFFTP_GetNumMetaInList(list.Get());
    // Rows the filter hides are not stored, so they do not count towards kMaxBrowseFiles. When the
    // limit is reached the rest of the page is left out.
    for (uint32_t i = 0; i < count && m_rows.size() < kMaxBrowseFiles; ++i) {
        RecordHandle record(m_library);
        *record.Receive() = m_library.CallFFTP_Get1MetaFromList(list.Get(), i);
        if (record.Get() == 0)
            continue;
        orvdl::BrowseRow row = RowOf(record.Get());
        if (!row.name.empty() && orvdl::IsShown(row.mark, m_showing))
            m_rows.push_back(std::move(row));
    }
    const char* next =
        m_library.CallFFTP_GetMetaDataValue(query.Get(), exchange::kSearchNextKey, 0);
    // At the limit the continuation is dropped even if the exchange offers one. That ends FetchAll
    // and takes the loading row off the list, since both go by m_next.
    m_next = next != nullptr && m_rows.size() < kMaxBrowseFiles ? next : "";
    if (first) {
        // Only an exchange service tells a total, and it serves every order of the sort box.
        const char* total =
            m_library.CallFFTP_GetMetaDataValue(query.Get(), exchange::kSearchTotalKey, 0);
        const char* estimate = m_library.CallFFTP_GetMetaDataValue(
            query.Get(), exchange::kSearchTotalIsEstimateKey, 0);
        m_servesOrders = total != nullptr;
        // A total of "1234" with the estimate value "1" gives a count of 1234 marked as an
        // estimate. Without a total m_total stays empty, as ClearRows left it, and ShowRows counts
        // the rows held instead.
        if (total != nullptr)
            m_total = Total{std::strtoull(total, nullptr, 10),
                            estimate != nullptr && std::string_view(estimate) == "1"};
    }
    return true;
}

// Fetches until no page is left. With m_next already empty, as after a failed search, it succeeds
// without a request. On failure the pages taken before it stay in m_rows, and TakePage has cleared
// m_next, so the fetch is not tried again by itself.
bool BrowserDialog::FetchAll(std::string& text) {
    while (!m_next.empty()) {
        if (!FetchPage(text))
            return false;
    }
    return true;
}

// Builds the window in an order that matters: the columns before their widths, the widths before
// the titles are fitted, the first page before the sort box, whose entries depend on
// m_servesOrders, and the rows before the first one is selected. The combo boxes are set by
// message, which sends no CBN_SELCHANGE, so filling them starts no search.
INT_PTR BrowserDialog::OnInitDialog() {
    m_files = GetDlgItem(Window(), IDC_BROWSER_FILES);
    ListView_SetExtendedListViewStyle(m_files, LVS_EX_FULLROWSELECT);
    m_thumbnails.Attach(Window(), m_files, WM_THUMBNAIL_READY);
    for (size_t c = 0; c < kListColumnCount; ++c) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(kListColumns[c].title);
        column.cx = kListColumns[c].width;
        column.iSubItem = static_cast<int>(c);
        SendMessageA(m_files, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    }
    int widths[kListColumnCount];
    if (LoadColumnWidths(widths)) {
        for (size_t c = 0; c < kListColumnCount; ++c)
            ListView_SetColumnWidth(m_files, static_cast<int>(c), widths[c]);
    }
    FitColumnsToTheirTitles();
    PrepareLayout();
    // The hook is set for this thread alone, with a procedure in the same process, so no module
    // handle is passed.
    m_refreshKey.Reset(
        SetWindowsHookExA(WH_MSGFILTER, RefreshKeyFilter, nullptr, GetCurrentThreadId()));
    HWND kinds = GetDlgItem(Window(), IDC_BROWSER_KIND);
    SendMessageA(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kAllKinds));
    // "All kinds" was added first, so a kind's position in the box is one more than its index in
    // kFileKinds. Research undoes this shift.
    for (const FileKindRow& kind : kFileKinds)
        SendMessageA(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind.listLabel));
    SendMessageA(kinds, CB_SETCURSEL, 0, 0);
    TakeFirstPage();
    OfferOrders(m_servesOrders);
    HWND shown = GetDlgItem(Window(), IDC_BROWSER_SHOW);
    for (const char* label : orvdl::kShownFilesLabels)
        SendMessageA(shown, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    SendMessageA(shown, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(Window(), IDC_BROWSER_SEARCH, EM_LIMITTEXT, exchange::kMaxSearchTextLength,
                        0);
    ShowRows(m_failure);
    if (!m_rows.empty()) {
        // Selecting the row makes the list view report LVN_ITEMCHANGED, and OnNotify then asks for
        // its picture.
        ListView_SetItemState(m_files, 0, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    UpdateButtons();
    CheckForUpdates();
    return TRUE;
}

// Waits for the page Run asked for, then does what StartSearch would have done with it. Finish
// leaves nothing pending, so a second call returns at once.
void BrowserDialog::TakeFirstPage() {
    if (!m_firstPage.Pending())
        return;
    RecordHandle query(m_library);
    RecordListHandle list(m_library);
    FO_STATUS status = m_firstPage.Finish(query, list);
    std::string text;
    if (!TakePage(status, query, list, text) || !FinishSearch(text))
        ListInstalledInstead(text);
}

// Records the template's layout, then applies the stored size. The measuring has to come first:
// m_templateClient and the boxes in m_placed are what FollowTheSize reckons from, and the
// template's outer size becomes the smallest the window may take.
void BrowserDialog::PrepareLayout() {
    RECT client = {};
    GetClientRect(Window(), &client);
    m_templateClient = {client.right, client.bottom};
    for (const ControlAnchor& control : kControlAnchors) {
        HWND item = GetDlgItem(Window(), control.id);
        RECT place = {};
        if (item == nullptr || !GetWindowRect(item, &place))
            continue;
        // Screen coordinates become client coordinates, the kind that DeferWindowPos takes for
        // child windows.
        MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&place), 2);
        m_placed.push_back(
            {control.id, control.anchor, {place.left, place.top, place.right, place.bottom}});
    }
    RECT window = {};
    GetWindowRect(Window(), &window);
    m_minimum = {window.right - window.left, window.bottom - window.top};
    RECT work = {};
    std::optional<orvdl::WindowSize> stored = LoadBrowserSize();
    if (!stored || !SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        return;
    std::optional<orvdl::WindowSize> size =
        orvdl::BoundedSize(*stored, m_minimum, {work.right - work.left, work.bottom - work.top});
    if (!size)
        return;
    // Centred in the work area, as the template's size was.
    SetWindowPos(Window(), nullptr, work.left + (work.right - work.left - size->width) / 2,
                 work.top + (work.bottom - work.top - size->height) / 2, size->width, size->height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Places the controls from their template boxes and the whole growth since then, not from where
// they stand now, so repeated resizing adds up no error. With a template client 600 wide and a
// window now 750, dx is 150 however many steps led there. Before PrepareLayout has run, m_placed
// is empty and nothing moves.
void BrowserDialog::FollowTheSize() {
    RECT client = {};
    if (m_placed.empty() || !GetClientRect(Window(), &client))
        return;
    const int dx = client.right - m_templateClient.width;
    const int dy = client.bottom - m_templateClient.height;
    HDWP moves = BeginDeferWindowPos(static_cast<int>(m_placed.size()));
    for (const PlacedControl& control : m_placed) {
        orvdl::Box box = orvdl::Anchored(control.box, control.anchor, dx, dy);
        HWND item = GetDlgItem(Window(), control.id);
        if (moves != nullptr && item != nullptr)
            moves = DeferWindowPos(moves, item, nullptr, box.left, box.top, box.right - box.left,
                                   box.bottom - box.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves != nullptr)
        EndDeferWindowPos(moves);
    InvalidateRect(Window(), nullptr, TRUE);
}

void BrowserDialog::SaveLayout() const {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(Window(), &placement))
        return;
    // The normal position is the restored size even while the window is maximised or minimised, so
    // that size is what the next start gets.
    const RECT& normal = placement.rcNormalPosition;
    int widths[kListColumnCount];
    for (size_t c = 0; c < kListColumnCount; ++c)
        widths[c] = ListView_GetColumnWidth(m_files, static_cast<int>(c));
    SaveBrowserLayout({normal.right - normal.left, normal.bottom - normal.top}, widths);
}

// Widens columns that are too narrow for their titles and never narrows one. It runs after the
// stored widths are set, so a width saved too small is corrected too.
void BrowserDialog::FitColumnsToTheirTitles() {
    HWND header = ListView_GetHeader(m_files);
    if (header == nullptr)
        return;
    // The header writes in the dialog's font, as the list does (left to itself it would take the
    // wider system font); the dialog's font stays the dialog's.
    if (LRESULT font = SendMessageA(Window(), WM_GETFONT, 0, 0))
        SendMessageA(header, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    RECT item = {};
    if (!Header_GetItemRect(header, 0, &item))
        return;
    // The header's margins each side of the text, and the sort mark: as wide as the header is
    // high, with a margin of its own.
    const int margin = 3 * GetSystemMetrics(SM_CXEDGE);
    const int mark = (item.bottom - item.top) + margin;
    for (size_t c = 0; c < kListColumnCount; ++c) {
        // With a margin of 6, a header 24 high and a title 40 wide, mark is 24 + 6 = 30 and the
        // least width 40 + 12 + 30 = 82.
        int least = ListView_GetStringWidth(m_files, kListColumns[c].title) + 2 * margin + mark;
        if (ListView_GetColumnWidth(m_files, static_cast<int>(c)) < least)
            ListView_SetColumnWidth(m_files, static_cast<int>(c), least);
    }
}

// Brings the list view, the sort mark and the status line in step with m_rows, m_next and the
// order. It is to be called after a change of these. A non-empty text takes the status line;
// otherwise it shows the total or a count of the rows.
void BrowserDialog::ShowRows(const std::string& text) {
    m_thumbnails.RowsChanged(false);
    // While more pages remain the list has one item more than there are rows: 200 rows give 201
    // items. Item 200 is the loading row, and its coming into view asks for the next page.
    int count = static_cast<int>(m_rows.size() + (m_next.empty() ? 0 : 1));
    ListView_SetItemCountEx(m_files, count, LVSICF_NOSCROLL);
    InvalidateRect(m_files, nullptr, FALSE);
    HWND header = ListView_GetHeader(m_files);
    for (size_t c = 0; c < kListColumnCount; ++c) {
        HDITEMA item = {};
        item.mask = HDI_FORMAT;
        // The format is read before it is written, so that changing the sort mark leaves the
        // header item's other format bits as they were.
        SendMessageA(header, HDM_GETITEMA, c, reinterpret_cast<LPARAM>(&item));
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (c == m_sortColumn && m_order == 0)
            item.fmt |= m_ascending ? HDF_SORTUP : HDF_SORTDOWN;
        SendMessageA(header, HDM_SETITEMA, c, reinterpret_cast<LPARAM>(&item));
    }
    // The exchange's total counts files without regard to the installed filter, so it is shown
    // only when no such filter is on.
    std::string status = !text.empty() ? text
                         : m_total && m_showing == orvdl::ShownFiles::All
                             ? orvdl::TotalText(m_total->count, m_total->estimate)
                             : orvdl::MatchCountText(m_rows.size(), m_next.empty());
    SetDlgItemTextA(Window(), IDC_BROWSER_STATUS, status.c_str());
}

// Fills the sort box with the orders the exchange can serve: the whole table, or only its first
// entry. If the box already holds that many it is left alone. An m_order beyond what is offered
// falls back to 0.
void BrowserDialog::OfferOrders(bool servesOrders) {
    HWND box = GetDlgItem(Window(), IDC_BROWSER_SORT);
    const size_t offered = servesOrders ? std::size(orvdl::kListOrders) : 1;
    if (m_offered && static_cast<size_t>(SendMessageA(box, CB_GETCOUNT, 0, 0)) == offered)
        return;
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < offered; ++i)
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(orvdl::kListOrders[i].label));
    if (m_order >= offered)
        m_order = 0;
    SendMessageA(box, CB_SETCURSEL, m_order, 0);
    m_offered = true;
}

void BrowserDialog::OnSortChosen() {
    LRESULT chosen = SendDlgItemMessageA(Window(), IDC_BROWSER_SORT, CB_GETCURSEL, 0, 0);
    if (chosen < 0 || static_cast<size_t>(chosen) >= std::size(orvdl::kListOrders))
        return;
    // m_sortColumn and m_ascending are set back as well, because entry 0 is handled as a column
    // sort and would otherwise go on by the column clicked last.
    m_order = static_cast<size_t>(chosen);
    // The box's order replaces a column's: "Name" is the exchange's own, by name upwards.
    m_sortColumn = orvdl::kNameColumn;
    m_ascending = true;
    Research();
}

// Starts a new search from what the controls say. It runs when the search timer fires and directly
// when a box changes; killing the timer first keeps text still waiting from being searched for a
// second time. Unlike Refresh it drops the selection and the picture.
void BrowserDialog::Research() {
    KillTimer(Window(), kSearchTimer);
    m_text = ControlText(GetDlgItem(Window(), IDC_BROWSER_SEARCH));
    int kind =
        static_cast<int>(SendDlgItemMessageA(Window(), IDC_BROWSER_KIND, CB_GETCURSEL, 0, 0));
    // Position 0, "All kinds", and the -1 of an empty selection both give an empty data type.
    // Position 1 gives kFileKinds[0].
    m_dataType = kind >= 1 && kind <= static_cast<int>(std::size(kFileKinds))
                     ? kFileKinds[kind - 1].dataType
                     : "";
    int shown =
        static_cast<int>(SendDlgItemMessageA(Window(), IDC_BROWSER_SHOW, CB_GETCURSEL, 0, 0));
    m_showing = shown >= 0 && shown < static_cast<int>(std::size(orvdl::kShownFilesLabels))
                    ? static_cast<orvdl::ShownFiles>(shown)
                    : orvdl::ShownFiles::All;
    std::string text;
    if (!StartSearch(text))
        ListInstalledInstead(text);
    else
        OfferOrders(m_servesOrders);
    // The list view keeps its selection by position, not by file. Item -1 stands for all items:
    // they are deselected, so that the old position does not select an unrelated new row.
    ListView_SetItemState(m_files, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ShowRows(m_failure);
    ShowFromTheTop();
    ShowPicture(-1);
    UpdateButtons();
}

void BrowserDialog::ShowFromTheTop() {
    if (ListView_GetItemCount(m_files) > 0)
        ListView_EnsureVisible(m_files, 0, FALSE);
}

// Repeats the search with the text, kind and filter already in use, without reading the controls
// again. The chosen name is taken first because StartSearch empties m_rows.
void BrowserDialog::Refresh() {
    const std::string chosen = ChosenName();
    m_thumbnails.RowsChanged(true);
    std::string text;
    if (!StartSearch(text))
        ListInstalledInstead(text);
    else
        OfferOrders(m_servesOrders);
    ListView_SetItemState(m_files, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ShowRows(m_failure);
    ShowFromTheTop();
    Choose(chosen);
    UpdateButtons();
    CheckForUpdates();
}

std::string BrowserDialog::ChosenName() const {
    int selected = SelectedItem();
    return selected >= 0 ? m_rows[static_cast<size_t>(selected)].name : std::string();
}

// Selects the row of that name and shows its picture. With an empty name, or one that is not among
// the rows held so far, nothing is selected and ShowPicture(-1) empties the picture box.
void BrowserDialog::Choose(const std::string& name) {
    int found = -1;
    for (size_t i = 0; i < m_rows.size() && !name.empty(); ++i) {
        if (m_rows[i].name == name) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found >= 0)
        ListView_SetItemState(m_files, found, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    ShowPicture(found);
}

void BrowserDialog::SortAndShow() {
    const std::string chosen = ChosenName();
    std::string text;
    // If the remaining pages cannot be fetched, the rows held are still sorted and shown, and the
    // status line gives the reason. Installed files listed after a failure have no m_next, so they
    // are sorted without a request.
    bool whole = !orvdl::NeedsEveryFile(m_sortColumn, m_ascending) || FetchAll(text);
    orvdl::SortRows(m_rows, m_sortColumn, m_ascending);
    ListView_SetItemState(m_files, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ShowRows(whole ? m_failure : kListFailedText + text);
    ShowFromTheTop();
    // The file chosen stays chosen where it now is, when it is still listed.
    Choose(chosen);
    UpdateButtons();
}

void BrowserDialog::OnColumnClick(int column) {
    if (column < 0 || static_cast<size_t>(column) >= kListColumnCount)
        return;
    if (m_order != 0) {
        // From an order of the exchange's back to the rows' own, by this column upwards: the
        // rows held are in another order than by name, so the search starts again.
        m_order = 0;
        SendDlgItemMessageA(Window(), IDC_BROWSER_SORT, CB_SETCURSEL, 0, 0);
        m_sortColumn = static_cast<size_t>(column);
        m_ascending = true;
        Refresh();
        return;
    }
    if (static_cast<size_t>(column) == m_sortColumn) {
        // A second click on the same column turns its order round; a click on another column
        // starts upwards.
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = static_cast<size_t>(column);
        m_ascending = true;
    }
    SortAndShow();
}

// The flag is cleared before anything else, so that the repaint after this page can post the next
// request if the loading row is still in view. The message may arrive after a new search has
// begun: it then continues that one, or does nothing if no page is left.
void BrowserDialog::OnFetchNext() {
    m_fetchPosted = false;
    if (m_next.empty())
        return;
    std::string text;
    bool fetched = FetchPage(text);
    ShowRows(fetched ? std::string() : kListFailedText + text);
}

// Answers the list view's request for one cell or image. Items from m_rows.size() on are the
// loading row, which has text in the name column only.
void BrowserDialog::OnDisplayInfo(NMLVDISPINFOA& info) {
    if (info.item.iItem < 0)
        return;
    size_t item = static_cast<size_t>(info.item.iItem);
    size_t column = static_cast<size_t>(info.item.iSubItem);
    if ((info.item.mask & LVIF_IMAGE) && column == orvdl::kNameColumn)
        info.item.iImage = item < m_rows.size() ? m_thumbnails.ImageOf(item, m_rows[item].thumbnail)
                                                : orvdl::kLoadingImage;
    if (!(info.item.mask & LVIF_TEXT))
        return;
    if (item < m_rows.size()) {
        m_cell = column < kListColumnCount ? m_rows[item].cells[column] : std::string();
    } else {
        m_cell = column == orvdl::kNameColumn ? kLoadingText : "";
        // The row after the last one held is in view: the next page is fetched once the
        // list view has finished painting.
        if (!m_next.empty() && !m_fetchPosted)
            m_fetchPosted = PostMessageA(Window(), WM_FETCH_NEXT, 0, 0) != 0;
    }
    // The list view reads the text through this pointer after the handler has returned, so the
    // text is held in a member. It lasts until the next cell is asked for.
    info.item.pszText = m_cell.data();
}

// Shows the picture for a row, or the hint when item is -1 or out of range. A picture kept in
// m_pictures is shown at once; for another one the box is emptied and the timer started, and
// FetchChosenPicture does the rest. Killing the timer first drops the fetch for a row the player
// has already left.
void BrowserDialog::ShowPicture(int item) {
    KillTimer(Window(), kPictureTimer);
    std::shared_ptr<FetchedPicture> picture;
    std::string key;
    const char* caption = kChooseText;
    if (item >= 0 && static_cast<size_t>(item) < m_rows.size()) {
        key = PictureKey(m_rows[static_cast<size_t>(item)]);
        // The same file is often chosen again, after a sort or a change of marks. Its picture is
        // then left standing.
        if (key == m_shownKey && m_shown)
            return;
        if (std::shared_ptr<FetchedPicture>* kept = m_pictures.Find(key)) {
            picture = *kept;
        } else {
            // Fetched once the choice has rested a moment: moving through the list with the
            // arrow keys fetches nothing on the way.
            SetTimer(Window(), kPictureTimer, kPictureDelayMs, nullptr);
            caption = kFetchingPictureText;
            // Nothing is shown for this file yet, so its key must not be remembered as the one on
            // display.
            key.clear();
        }
    }
    Show(picture, key, caption);
}

// Fetches for the row selected now, which the timer's firing does not carry along. If the
// selection has gone in the meantime, nothing is done.
void BrowserDialog::FetchChosenPicture() {
    KillTimer(Window(), kPictureTimer);
    int item = SelectedItem();
    if (item < 0)
        return;
    const orvdl::BrowseRow& row = m_rows[static_cast<size_t>(item)];
    RECT area;
    GetClientRect(GetDlgItem(Window(), IDC_BROWSER_PICTURE), &area);
    // A service shows its own preview of a file, or has none: its archives are not fetched for a
    // picture. A folder's archive is at hand.
    const int width = area.right - 4, height = area.bottom - 4;
    // The first case that fits decides: a preview named by the row, then the archive where the
    // exchange gave no total, then a text only. After a failed search that text is not lasting, so
    // it is not kept and the file is looked at again later.
    auto fetch = [&]() -> FetchedPicture {
        if (!row.preview.empty())
            return FetchPreview(m_library, m_object, row.preview.c_str(), width, height);
        if (!m_servesOrders)
            return FetchPicture(m_library, m_object, row.name.c_str(), width, height);
        if (!m_failure.empty())
            return {BitmapHandle(), kNoPreviewText, false};
        return {BitmapHandle(), kNoPictureText, true};
    };
    // The store and the picture box share ownership, so a bitmap on display stays alive even if
    // the store lets go of its entry.
    auto picture = std::make_shared<FetchedPicture>(fetch());
    std::string key = PictureKey(row);
    if (picture->lasting)
        m_pictures.Put(key, picture);
    Show(picture, key, nullptr);
}

// Puts a picture, or only a caption, into the box. caption is read only when picture is null, so
// FetchChosenPicture may pass null for it.
void BrowserDialog::Show(const std::shared_ptr<FetchedPicture>& picture, const std::string& key,
                         const char* caption) {
    HWND box = GetDlgItem(Window(), IDC_BROWSER_PICTURE);
    HBITMAP bitmap = picture ? picture->bitmap.Get() : nullptr;
    // A picture control without a bitmap paints nothing, not even its background: it is hidden,
    // so that the dialog paints over what it showed.
    if (bitmap == nullptr)
        ShowWindow(box, SW_HIDE);
    HBITMAP previous = reinterpret_cast<HBITMAP>(
        SendMessageA(box, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    // The control hands back what it showed: a copy of its own (made of a bitmap with alpha) is
    // the dialog's to delete, the bitmap it was given stays with its owner.
    const HBITMAP given = m_shown ? m_shown->bitmap.Get() : nullptr;
    // Owns the control's previous bitmap only when that is not the one m_shown holds. Deleting the
    // latter here would free it twice, as its FetchedPicture still owns it.
    BitmapHandle copy(previous != nullptr && previous != given ? previous : nullptr);
    SetDlgItemTextA(Window(), IDC_BROWSER_PICTURE_TEXT,
                    picture ? picture->caption.c_str() : caption);
    // The box is shown the new picture before the one it showed may go.
    m_shown = picture;
    m_shownKey = key;
    if (bitmap != nullptr) {
        ShowWindow(box, SW_SHOW);
        InvalidateRect(box, nullptr, TRUE);
    }
}

// The loading row can be selected like any other, but its index equals m_rows.size(), so it counts
// as no choice. Callers may therefore use a result of 0 or more as an index into m_rows.
int BrowserDialog::SelectedItem() const {
    int item = ListView_GetNextItem(m_files, -1, LVNI_SELECTED);
    return item >= 0 && static_cast<size_t>(item) < m_rows.size() ? item : -1;
}

void BrowserDialog::UpdateButtons() {
    const int item = SelectedItem();
    EnableWindow(GetDlgItem(Window(), IDOK), m_failure.empty() && item >= 0);
    // Only a file listed from the exchange can be reported.
    EnableWindow(GetDlgItem(Window(), IDC_BROWSER_REPORT), m_failure.empty() && item >= 0);
    EnableWindow(GetDlgItem(Window(), IDC_BROWSER_DETAILS), m_failure.empty() && item >= 0);
    // Removing needs no exchange, so it stays possible after a failed search; the row only has to
    // carry an installed mark.
    EnableWindow(GetDlgItem(Window(), IDC_BROWSER_REMOVE),
                 item >= 0 && m_rows[static_cast<size_t>(item)].mark != orvdl::InstallMark::None);
}

// Renews the marks on the rows held, without a new search, after files were installed or removed
// or a look-up for updates ended. Rows that no longer fit the filter go, so positions can change
// and an index taken earlier is no longer valid.
void BrowserDialog::MarkAgain() {
    m_installed = LoadInstalledFiles();
    m_updateAll.LoadIgnored();
    if (!m_failure.empty()) {
        // Listed from what is installed: what is no longer installed goes from the list.
        std::erase_if(m_rows, [&](const orvdl::BrowseRow& row) {
            return m_installed.Find(row.name) == nullptr;
        });
    }
    orvdl::MarkFromVersions(m_rows, m_updateAll.Versions(), m_installed, m_updateAll.Ignored());
    orvdl::KeepShown(m_rows, m_showing);
    // The count follows the rule of ShowRows, one extra item while pages remain. The status line
    // is left alone here.
    ListView_SetItemCountEx(m_files, static_cast<int>(m_rows.size() + (m_next.empty() ? 0 : 1)),
                            LVSICF_NOSCROLL);
    InvalidateRect(m_files, nullptr, FALSE);
    m_updateAll.ShowButton(Window(), m_installed);
}

// The name is remembered across MarkAgain because the rows may move up while the list view's
// selection stays at its old position.
void BrowserDialog::MarkAgainKeepingTheChoice() {
    const std::string chosen = ChosenName();
    MarkAgain();
    ListView_SetItemState(m_files, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    Choose(chosen);
}

void BrowserDialog::CheckForUpdates() {
    m_updateAll.Check(Window(), WM_UPDATES_CHECKED, m_installed, m_failure.empty());
    m_updateAll.ShowButton(Window(), m_installed);
}

// The number comes from the message that reports the end of a look-up. When OnChecked turns it
// down, the marks and buttons are left as they are.
void BrowserDialog::OnUpdatesChecked(WPARAM number) {
    if (!m_updateAll.OnChecked(number))
        return;
    MarkAgainKeepingTheChoice();
    UpdateButtons();
}

void BrowserDialog::UpdateAllFiles() {
    if (m_downloading || !m_failure.empty())
        return;
    // Set around the run because the window's messages can be handled meanwhile, and a download or
    // removal begun then would work on the same files.
    m_downloading = true;
    const bool changed = m_updateAll.Run(Window(), m_installed);
    m_downloading = false;
    if (changed) {
        MarkAgainKeepingTheChoice();
        UpdateButtons();
        CheckForUpdates();
    }
}

void BrowserDialog::RemoveChosen() {
    const int item = SelectedItem();
    if (item < 0 || m_downloading)
        return;
    // The pointer is null when the chosen row is not installed, which ends the command even if the
    // button was pressed.
    const orvdl::InstalledFile* installed =
        m_installed.Find(m_rows[static_cast<size_t>(item)].name);
    if (installed == nullptr)
        return;
    // Copied: the list is read again once the files are gone.
    const orvdl::InstalledFile file = *installed;
    RemovalResult result = RemoveInstalledFile(Window(), file);
    switch (result.status) {
    case RemovalResult::Status::Declined:
        return;
    case RemovalResult::Status::Failed:
        MessageBoxA(Window(), result.text.c_str(), orvdl::kCaption, MB_OK | MB_ICONERROR);
        return;
    case RemovalResult::Status::Removed:
        break;
    }
    // The file's mark changes, and with a filter for installed files its row goes altogether. The
    // buttons are set afterwards from the selection that results.
    MarkAgainKeepingTheChoice();
    SetDlgItemTextA(Window(), IDC_BROWSER_STATUS, result.text.c_str());
    UpdateButtons();
}

void BrowserDialog::StartUploadWizard() {
    DataTypeRegistration wizard;
    if (!FindUploadLauncher(wizard)) {
        MessageBoxA(Window(), kNoWizardText, orvdl::kCaption, MB_OK | MB_ICONERROR);
        return;
    }
    // The wizard by its full path, its command line no more than its own name.
    std::string line;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessA may write into the command line, so it is given the string's own buffer and
    // not a constant. The two conditions are tried in order: no process is started when the
    // command line could not be built.
    if (!orvdl::BuildProgramCommandLine(wizard.program, "", nullptr, nullptr, line) ||
        !CreateProcessA(wizard.program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        const std::string text =
            std::string("The upload wizard ") + wizard.program + " could not be started.";
        MessageBoxA(Window(), text.c_str(), orvdl::kCaption, MB_OK | MB_ICONERROR);
        return;
    }
    StartedProcess started(process);
}

void BrowserDialog::EditExchangeSettings() {
    ExchangeSettingsDialog settings(m_instance);
    if (settings.Run(Window())) {
        // Another exchange may serve fewer orders: its files are listed by name first.
        m_order = 0;
        SendDlgItemMessageA(Window(), IDC_BROWSER_SORT, CB_SETCURSEL, 0, 0);
        Refresh();
    }
}

// Downloads one row by name, from OK or from a double click. An index of -1, the loading row, a
// transfer under way and a list of installed files only are turned away here, so callers need not
// test for them.
void BrowserDialog::DownloadItem(int item) {
    if (item < 0 || static_cast<size_t>(item) >= m_rows.size() || m_downloading ||
        !m_failure.empty())
        return;
    // The name is copied: the window's messages are handled while the download runs.
    std::string name = m_rows[static_cast<size_t>(item)].name;
    m_downloading = true;
    orvdl::Report report =
        DownloadArchive(m_library, m_object, m_instance, Window(), name.c_str(), false);
    m_downloading = false;
    if (report.outcome == orvdl::Outcome::Done) {
        MarkAgain();
        UpdateButtons();
        CheckForUpdates();
    } else if (!orvdl::ShowsBox(report.outcome)) {
        // The receiving program told the player why itself: the status line keeps the outcome.
        char message[2048];
        orvdl::OutcomeMessage(report.outcome, report.subject, report.detail, message,
                              sizeof message);
        SetDlgItemTextA(Window(), IDC_BROWSER_STATUS, message);
    }
    ShowReport(Window(), report);
}

void BrowserDialog::OnNotify(const NMHDR& header) {
    if (header.idFrom != IDC_BROWSER_FILES)
        return;
    switch (header.code) {
    case LVN_GETDISPINFOA:
        OnDisplayInfo(*reinterpret_cast<NMLVDISPINFOA*>(const_cast<NMHDR*>(&header)));
        break;
    case LVN_ODCACHEHINT: {
        const auto& hint = reinterpret_cast<const NMLVCACHEHINT&>(header);
        // The hint names the range the list view is about to need, so this can ask for a page a
        // little before painting does. With 200 rows held, a range that reaches item 200 triggers
        // it. It shares m_fetchPosted with OnDisplayInfo, so the two do not both post.
        if (static_cast<size_t>(hint.iTo) >= m_rows.size() && !m_next.empty() && !m_fetchPosted)
            m_fetchPosted = PostMessageA(Window(), WM_FETCH_NEXT, 0, 0) != 0;
        break;
    }
    case LVN_ITEMCHANGED: {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // Changes of an item's text or image arrive here too; only a change of state can alter the
        // selection.
        if (change.uChanged & LVIF_STATE) {
            ShowPicture(SelectedItem());
            UpdateButtons();
        }
        break;
    }
    case LVN_COLUMNCLICK:
        OnColumnClick(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
        break;
    case NM_DBLCLK:
        // A double click below the last row gives an item of -1, which DownloadItem ignores.
        DownloadItem(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
        break;
    default:
        break;
    }
}

bool BrowserDialog::OnCommand(WORD id, WORD code) {
    switch (id) {
    case IDOK:
        DownloadItem(SelectedItem());
        return true;
    case IDCANCEL:
        // The size and the column widths are read from the live window, so they are saved before
        // EndDialog.
        SaveLayout();
        m_updateAll.Stop();
        EndDialog(Window(), IDCANCEL);
        return true;
    case IDC_BROWSER_REFRESH:
        // Not while a download runs: its rows are what it marks when it ends.
        if (!m_downloading)
            Refresh();
        return true;
    case IDC_BROWSER_SEARCH:
        if (code == EN_CHANGE) {
            // Each change sets the same timer again, so the search starts only once typing has
            // paused for kSearchDelayMs.
            SetTimer(Window(), kSearchTimer, kSearchDelayMs, nullptr);
            SetDlgItemTextA(Window(), IDC_BROWSER_STATUS, kSearchingText);
        }
        return true;
    case IDC_BROWSER_KIND:
    case IDC_BROWSER_SHOW:
        if (code == CBN_SELCHANGE)
            Research();
        return true;
    case IDC_BROWSER_SORT:
        if (code == CBN_SELCHANGE && !m_downloading)
            OnSortChosen();
        return true;
    case IDC_BROWSER_REMOVE:
        RemoveChosen();
        return true;
    case IDC_BROWSER_UPLOAD:
        StartUploadWizard();
        return true;
    case IDC_BROWSER_UPDATE_ALL:
        UpdateAllFiles();
        return true;
    case IDC_BROWSER_REPORT:
        if (!m_downloading && m_failure.empty())
            ReportFile(m_library, m_object, m_instance, Window(), ChosenName());
        return true;
    case IDC_BROWSER_DETAILS:
        if (!m_downloading && m_failure.empty() &&
            ShowFileDetails(m_library, m_object, m_instance, Window(), ChosenName())) {
            // A version was installed from the details: the marks follow, the choice stays.
            const std::string chosen = ChosenName();
            MarkAgain();
            ListView_SetItemState(m_files, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            Choose(chosen);
            UpdateButtons();
        }
        return true;
    case IDC_BROWSER_SETTINGS:
        if (!m_downloading)
            EditExchangeSettings();
        return true;
    default:
        return false;
    }
}

// Routes the messages to the handlers. TRUE means that the message was dealt with; WM_NOTIFY
// returns FALSE because the handler's answers are written into the structure lParam points to.
INT_PTR BrowserDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NOTIFY:
        OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
        return FALSE;
    case WM_FETCH_NEXT:
        OnFetchNext();
        return TRUE;
    case WM_UPDATES_CHECKED:
        OnUpdatesChecked(wParam);
        return TRUE;
    case WM_THUMBNAIL_READY:
        m_thumbnails.OnReady();
        return TRUE;
    case WM_SIZE:
        FollowTheSize();
        return TRUE;
    case WM_GETMINMAXINFO:
        // This message can come before PrepareLayout has measured the window. The minimum is still
        // 0 then, and the system's own limits are kept.
        if (m_minimum.width > 0) {
            auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
            limits.ptMinTrackSize = {m_minimum.width, m_minimum.height};
            return TRUE;
        }
        return FALSE;
    case WM_TIMER:
        // Both handlers kill their timer, which would otherwise go on firing at its interval.
        if (wParam == kSearchTimer)
            Research();
        else if (wParam == kPictureTimer)
            FetchChosenPicture();
        return TRUE;
    default:
        return FALSE;
    }
}
