// The list window: the exchange's files in a report-view list (name, kind, author, description,
// size, uploader), with Download and Close. Download, Enter and a double-click download the chosen
// file; the outcome of each download is shown in its message box and the window stays.
#pragma once

#include "BoundWindow.h"
#include "Outcome.h"
#include "TransferLibrary.h"

#include <windows.h>

#include <string>
#include <vector>

class ListWindow final : public BoundDialog {
public:
    ListWindow(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance)
        : m_library(library), m_object(object), m_instance(instance) {}

    // Lists the exchange's files and runs the window until it is closed. ListFailed when the
    // list cannot be had (the window is then not shown), else Done.
    orvdl::Report Run();

private:
    struct Row {
        std::string name; // the archive's name on the exchange
        std::vector<std::string> cells;
    };

    orvdl::Report ReadList();
    INT_PTR OnInitDialog() override;
    // Download (OK) and Close (Cancel).
    bool OnCommand(WORD id, WORD code) override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnNotify(const NMHDR& header);
    void DownloadItem(int item);
    void UpdateDownloadButton();
    int SelectedItem() const;

    const TransferLibrary& m_library;
    FO_OBJECT m_object;
    HINSTANCE m_instance;
    HWND m_files = nullptr;
    std::vector<Row> m_rows;
    bool m_downloading =
        false; // a download runs (its progress window pumps this window's messages)
};
