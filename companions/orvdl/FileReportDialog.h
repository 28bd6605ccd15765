// Reporting a file of the exchange to its moderators: the report dialog (a reason from
// orvdl::kReportReasons, a text of at most orvdl::kMaxReportTextLength characters, Send and
// Cancel), the sign-in when the transfer object has none, the report sent through the library's
// FO_ReportFile and its answer in one box.
#pragma once

#include "BoundWindow.h"
#include "TransferLibrary.h"

#include <windows.h>

#include <string>

class FileReportDialog final : public BoundDialog {
public:
    // name: the file, as the exchange names it.
    FileReportDialog(HINSTANCE instance, const std::string& name)
        : m_instance(instance), m_name(name) {}

    // Runs the dialog owned by owner; true when Send was pressed, Reason() and Text() then
    // holding what was chosen and typed.
    bool Run(HWND owner);
    const char* Reason() const { return m_reason; }
    const std::string& Text() const { return m_text; }

private:
    INT_PTR OnInitDialog() override;
    bool OnCommand(WORD id, WORD code) override;
    // The index of the reason chosen; -1 when none is.
    int ChosenReason() const;

    HINSTANCE m_instance;
    std::string m_name;
    const char* m_reason = nullptr;
    std::string m_text;
};

// Reports the file name (as the exchange names it) from owner: on an exchange folder a box says
// that it takes no reports; else the report dialog, the sign-in when needed (again once when the
// session ended meanwhile), and a box with the answer. Cancel in either dialog sends nothing and
// shows no box.
void ReportFile(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance, HWND owner,
                const std::string& name);
