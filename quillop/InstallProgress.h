// The progress of an installation's members as the user sees it: the byte counters, which the
// setup dialog's bar reads when it paints; the dialog's progress line, naming the member being
// extracted; and the message of a member that could not be copied over its file. The installer
// reports to it; it calls nothing of the installer or of the dialog.
#pragma once

#include "UiHelpers.h"

#include <windows.h>

class InstallProgress {
public:
    // instance: the program's resources. No dialog is shown in yet (the silent run): nothing is
    // shown then but the copy failure, in a box without owner, on purpose: the user must learn
    // that a file is old.
    explicit InstallProgress(HINSTANCE instance) : m_instance(instance) {}
    InstallProgress(const InstallProgress&) = delete;
    InstallProgress& operator=(const InstallProgress&) = delete;

    // The setup dialog whose progress line and bar show the progress from now on.
    void ShowIn(HWND dialog) { m_dialog = dialog; }
    // The busy cursor, for the dialog while it installs.
    void BeginBusy() { m_busy.BeginBusy(); }
    void EndBusy() { m_busy.EndBusy(); }

    // The members about to be installed hold bytesTotal bytes; none is done yet.
    void Start(unsigned long bytesTotal);
    // Member storedName (as stored, tags included) is about to be installed.
    void MemberStarting(const char* storedName);
    // A member of bytes bytes is done (installed, kept or failed): it is counted, and the dialog
    // is repainted and handles its messages for 20 ms.
    void MemberDone(unsigned long bytes);
    // The newer member could not be copied over the existing file destination.
    void CopyFailed(const char* destination);
    // Install commands were not carried out: list names each on a line of its own, with why.
    // Shown in the setup dialog; the silent run tells it by its exit code and the log.
    void CommandsNotRun(const char* list);

    // The counters of the last installation; they stay after it.
    unsigned long BytesDone() const { return m_bytesDone; }
    unsigned long BytesTotal() const { return m_bytesTotal; }

private:
    HINSTANCE m_instance;
    HWND m_dialog = nullptr;
    BusyCursor m_busy;
    unsigned long m_bytesDone = 0;
    unsigned long m_bytesTotal = 0;
};
