// The browser dialog, OrvDL's modal browser of the exchange's files: a search box (name, author,
// description, uploader), a kind filter, a sort box (the exchange service's orders, served a page
// at a time; an exchange folder lists by name alone), a filter of what is installed ("All files", "Installed",
// "Updates") and Exchange settings above a virtual list view (name with its thumbnail, kind,
// author, description, size, uploader, installed) whose pages, and thumbnails (ThumbnailStrip.h),
// are fetched as they come into view, a click on a column
// header sorting by it (the sort box then back at "Name"); beside the list the picture of the chosen file (fetched when it is
// chosen, the recent ones kept), below it the status line's count (the exchange's total when it tells one), Upload, Remove, Refresh (F5
// too), Download and Close. The Name column shows names without their ".ozf". Download, Enter
// and a double-click download the chosen file; the outcome of each download is shown in its
// message box and the dialog stays. Files this machine installed through the downloader are
// marked, and those whose archive on the exchange changed since as "update available"; Remove
// takes the chosen one out of the game again; Update all updates every one with an update
// (UpdateAllDialog.h). Upload starts the upload wizard; Report reports the chosen file to the
// exchange's moderators (FileReportDialog.h); Details... shows its details, its rating and its
// versions, any of which may be installed (FileDetailsDialog.h).
#pragma once

#include "BackgroundSearch.h"
#include "BoundWindow.h"
#include "Browse.h"
#include "BrowserLayout.h"
#include "Outcome.h"
#include "Picture.h"
#include "PictureFetch.h"
#include "ThumbnailStrip.h"
#include "TransferLibrary.h"
#include "UpdateAllDialog.h"

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Files asked of the exchange per page, and the most the browser holds (for an order other than
// the exchange's own it takes every matching file first).
constexpr size_t kBrowsePageSize = 100;
constexpr size_t kMaxBrowseFiles = 100000;
// Pictures kept, and the wait after the last key in the search box before the search starts.
constexpr size_t kPictureCacheSize = 8;
constexpr UINT kSearchDelayMs = 300;
// The wait after the choice of a file before its picture is fetched.
constexpr UINT kPictureDelayMs = 200;

class BrowserDialog final : public BoundDialog {
public:
    BrowserDialog(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance)
        : m_library(library), m_object(object), m_instance(instance) {}

    // Fetches the first page of the exchange's files and runs the window until it is closed;
    // when that page cannot be had the window lists what this machine installed instead, and its
    // status line says why. Done.
    orvdl::Report Run();

private:
    // The first page of a new search, with the search box's text and the kind chosen; the rows
    // held so far are dropped. False, with text holding why, when the page cannot be had.
    bool StartSearch(std::string& text);
    // Drops the rows held, the cursor, the total and the failure, for a new search.
    void ClearRows();
    // What follows a new search's first page: every other page when the order or the installed
    // filter needs them, and the order of the rows; false, with text holding why, when a page
    // cannot be had.
    bool FinishSearch(std::string& text);
    // The query of the next page (of the search under way, after the cursor held) into query;
    // false, with text holding why, when no record can be had.
    bool PageQuery(RecordHandle& query, std::string& text) const;
    // The next page appended to the rows; false, with text holding why, when it cannot be had.
    bool FetchPage(std::string& text);
    // The page FO_Search answered with status into list for query, appended to the rows; false,
    // with text holding why, when it failed.
    bool TakePage(FO_STATUS status, const RecordHandle& query, const RecordListHandle& list,
                  std::string& text);
    // Waits for the first page, asked for while the window is made, and lists it as StartSearch
    // would (what is installed instead when it cannot be had).
    void TakeFirstPage();
    // Shows what this machine installed in place of the exchange's files, text saying why they
    // cannot be listed; Download then waits for a Refresh that lists them.
    void ListInstalledInstead(const std::string& text);
    // Every remaining page, up to kMaxBrowseFiles rows.
    bool FetchAll(std::string& text);
    orvdl::BrowseRow RowOf(FFTP_META record) const;

    INT_PTR OnInitDialog() override;
    // Refresh, Download (OK) and Close (Cancel), the search box and the kind filter.
    bool OnCommand(WORD id, WORD code) override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnNotify(const NMHDR& header);
    void OnDisplayInfo(NMLVDISPINFOA& info);
    void OnColumnClick(int column);
    void OnFetchNext();
    void Research();
    // Lists the search under way again from the exchange, from the top, the file chosen staying
    // chosen when it is still listed.
    void Refresh();

    // Fills the sort box with the orders the exchange serves: every one of orvdl::kListOrders
    // when servesOrders, else "Name" alone; the order chosen stays chosen when it is offered.
    void OfferOrders(bool servesOrders);
    // The sort box's choice taken: a search from the top in that order.
    void OnSortChosen();
    // Shows the rows held: the item count (one row more for the page still to come), the header's
    // sort mark and the status line's count; text (when not empty) replaces the count.
    void ShowRows(const std::string& text = std::string());
    // Widens each column that is narrower than its title with the sort mark beside it.
    void FitColumnsToTheirTitles();
    // Sorts the rows held by the column chosen, the file chosen staying chosen when it is still
    // listed, and shows them from the top.
    void SortAndShow();
    // The name of the file chosen; empty when none is.
    std::string ChosenName() const;
    // Chooses the row of the file name (none when it is not listed) and shows its picture.
    void Choose(const std::string& name);
    // Scrolls the list to its first row.
    void ShowFromTheTop();
    // Shows the picture of row item (-1: none): a kept one at once, else after kPictureDelayMs.
    void ShowPicture(int item);
    void FetchChosenPicture();
    void Show(const std::shared_ptr<FetchedPicture>& picture, const std::string& key,
              const char* caption);
    void DownloadItem(int item);
    // Marks the rows held anew from what is remembered as installed, dropping those that the
    // installed filter no longer shows.
    void MarkAgain();
    // MarkAgain, the file chosen staying chosen when it is still listed.
    void MarkAgainKeepingTheChoice();
    // Looks the installed files up anew for Update all (none while the exchange's files cannot be
    // listed), and what the look-up finds once it ends.
    void CheckForUpdates();
    void OnUpdatesChecked(WPARAM number);
    // Update all pressed.
    void UpdateAllFiles();
    // Removes the chosen file, when it is installed, after a question.
    void RemoveChosen();
    // Starts the upload wizard with an empty command line; a box says why when it cannot.
    void StartUploadWizard();
    // Edits the exchange's address; a new one is listed at once.
    void EditExchangeSettings();
    // Enables Download and Remove for the file chosen.
    void UpdateButtons();
    int SelectedItem() const;
    // Notes where the template put each control that follows the window's size, takes the
    // template's size as the least, and gives the window the size remembered when it is sane.
    void PrepareLayout();
    // Moves the controls that follow the window's size to its client area.
    void FollowTheSize();
    // Remembers the window's size (restored, when it is maximized) and the column widths.
    void SaveLayout() const;

    // Presses Refresh for F5 in any control of the dialog, while it runs.
    struct MessageHookTraits {
        using Handle = HHOOK;
        static Handle Invalid() { return nullptr; }
        static bool IsValid(Handle hook) { return hook != nullptr; }
        static void Close(Handle hook) { UnhookWindowsHookEx(hook); }
    };
    UniqueHandle<MessageHookTraits> m_refreshKey;
    const TransferLibrary& m_library;
    FO_OBJECT m_object;
    HINSTANCE m_instance;
    HWND m_files = nullptr;
    struct PlacedControl {
        int id;
        unsigned anchor; // orvdl::Anchor flags
        orvdl::Box box;  // where the template put it
    };
    std::vector<PlacedControl> m_placed;
    orvdl::WindowSize m_templateClient; // the client area the template made
    orvdl::WindowSize m_minimum;        // the window's size as the template made it
    std::vector<orvdl::BrowseRow> m_rows;
    std::string m_dataType; // of the search under way (empty: every kind)
    orvdl::ShownFiles m_showing = orvdl::ShownFiles::All; // of the search under way
    std::string m_text;     // of the search under way
    std::string m_next;     // the cursor of the next page; empty once every page is held
    bool m_fetchPosted = false;
    std::string m_failure; // why the exchange's files are not listed; empty while they are
    size_t m_sortColumn = orvdl::kNameColumn;
    bool m_ascending = true;
    size_t m_order = 0;          // the sort box's choice, an index into orvdl::kListOrders
    bool m_servesOrders = false; // the exchange serves every order of the sort box
    bool m_offered = false;      // the sort box was filled
    struct Total {
        uint64_t count = 0;
        bool estimate = false;
    };
    std::optional<Total> m_total; // the exchange's count of the search under way, when it tells it
    orvdl::InstalledFiles m_installed;
    orvdl::RecentCache<std::shared_ptr<FetchedPicture>> m_pictures{kPictureCacheSize};
    std::shared_ptr<FetchedPicture> m_shown; // the picture on show, kept while it is
    std::string m_shownKey;
    bool m_downloading =
        false;          // a download runs (its progress window pumps this window's messages)
    std::string m_cell; // the text handed to the list view for its last request
    UpdateAll m_updateAll{m_library, m_object, m_instance};
    ThumbnailStrip m_thumbnails{m_library};  // the Name column's pictures
    BackgroundSearch m_firstPage{m_library}; // the first page, asked for while the window is made
};
