// Update all, the browser's button and what it starts: the count of installed files with an
// update (looked up off the window's thread, UpdateCheck.h), the confirmation (a list of those
// files with check boxes, all ticked at first: name, installed on, the new version's time and
// what it changes; Update naming how many are ticked, Cancel, and Ignore this update for the
// chosen file, remembered in Ignored.txt), then each ticked file downloaded and installed in
// turn through DownloadArchive until the player cancels, and one box at the end.
#pragma once

#include "BoundWindow.h"
#include "InstalledFiles.h"
#include "TransferLibrary.h"
#include "UpdateCheck.h"
#include "Updates.h"

#include <windows.h>

#include <string>
#include <vector>

// The confirmation, owned by the browser.
class UpdateAllDialog final : public BoundDialog {
public:
    UpdateAllDialog(HINSTANCE instance, std::vector<orvdl::PendingUpdate> updates)
        : m_instance(instance), m_updates(std::move(updates)) {}

    // Runs the dialog owned by owner; true when Update was pressed, Ticked() then holding the
    // files ticked in their order.
    bool Run(HWND owner);
    const std::vector<orvdl::PendingUpdate>& Ticked() const { return m_ticked; }
    // Whether Ignore this update remembered a file's update (whatever the dialog's end).
    bool IgnoredAny() const { return m_ignoredAny; }

private:
    INT_PTR OnInitDialog() override;
    bool OnCommand(WORD id, WORD code) override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Update's text and state, and Ignore's, for the files ticked and chosen.
    void UpdateButtons();
    // Remembers the chosen file's update as ignored and takes it off the list; a box says why
    // when it cannot be remembered.
    void IgnoreChosen();
    int ChosenItem() const;

    HINSTANCE m_instance;
    std::vector<orvdl::PendingUpdate> m_updates; // the list's rows, in its order
    std::vector<orvdl::PendingUpdate> m_ticked;
    HWND m_files = nullptr;
    bool m_ignoredAny = false;
    bool m_filling = false; // the rows are being put in: their check boxes' changes do not count
};

// The browser's part of Update all: its button, the check and what a press starts.
class UpdateAll {
public:
    UpdateAll(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance)
        : m_library(library), m_object(object), m_instance(instance), m_check(library) {}

    // The updates ignored, as last read (LoadIgnored).
    const orvdl::InstalledFiles& Ignored() const { return m_ignored; }
    void LoadIgnored();

    // Starts a new look-up of the files installed remembers, its end posted to browser as
    // message; without reachable (the exchange's files cannot be listed) none, and nothing found
    // is kept. What the last check found counts meanwhile.
    void Check(HWND browser, UINT message, const orvdl::InstalledFiles& installed, bool reachable);
    // Ends the checks (the browser closes).
    void Stop() { m_check.Stop(); }
    // A check's end posted with number: true when it is the last check's, what it found then
    // being held (Versions()).
    bool OnChecked(WPARAM number);
    // What the last check found on the exchange.
    const std::vector<orvdl::ExchangeVersion>& Versions() const { return m_versions; }

    // Gives browser's button its text and state for the files installed remembers.
    void ShowButton(HWND browser, const orvdl::InstalledFiles& installed) const;

    // The button pressed: the confirmation, then the updates ticked and the box at their end.
    // True when anything was installed or ignored (the browser then marks its rows anew).
    bool Run(HWND browser, const orvdl::InstalledFiles& installed);

private:
    const TransferLibrary& m_library;
    FO_OBJECT m_object;
    HINSTANCE m_instance;
    UpdateCheck m_check;
    orvdl::InstalledFiles m_ignored;
    std::vector<orvdl::ExchangeVersion> m_versions;
};
