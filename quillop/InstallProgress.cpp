/*
 * Counts installed bytes and shows the progress in the setup dialog, if there is one. Start resets
 * the counters, then each member is named by MemberStarting and counted by MemberDone, which also
 * lets the dialog repaint.
 */
#include "InstallProgress.h"

#include "AppStrings.h"
#include "InstallTarget.h"
#include "res/resource.h"

#include <cstdio>
#include <string>

namespace {

// After each member the dialog handles its messages for this long.
constexpr DWORD kPumpMilliseconds = 20;

} // namespace

void InstallProgress::Start(unsigned long bytesTotal) {
    m_bytesTotal = bytesTotal;
    m_bytesDone = 0;
}

void InstallProgress::MemberStarting(const char* storedName) {
    if (m_dialog == nullptr)
        return;
    char format[kAppStringCapacity];
    LoadAppString(m_instance, IDS_EXTRACTING_MEMBER, format, sizeof format);
    char text[kAppStringCapacity + kInstallerTextCapacity];
    // The loaded string is the format itself, so it has to suit exactly one string argument.
    std::snprintf(text, sizeof text, format, storedName);
    SetDlgItemTextA(m_dialog, IDC_PROGRESS_TEXT, text);
}

void InstallProgress::MemberDone(unsigned long bytes) {
    // Counted before the dialog check, so a silent run keeps its counters too.
    m_bytesDone += bytes;
    if (m_dialog == nullptr)
        return;
    m_busy.EndBusy();
    // This only marks the dialog for repainting; the paint message is handled in the pump below,
    // with the busy cursor off meanwhile.
    InvalidateRect(m_dialog, nullptr, FALSE);
    PumpMessagesFor(kPumpMilliseconds);
    m_busy.BeginBusy();
}

void InstallProgress::CopyFailed(const char* destination) {
    char text[64 + kInstallerTextCapacity];
    std::snprintf(text, sizeof text, "Unable to copy file: %s", destination);
    MessageBoxA(m_dialog, text, "Installation Error", MB_OK | MB_ICONSTOP);
}

void InstallProgress::CommandsNotRun(const char* list) {
    if (m_dialog == nullptr)
        return;
    std::string text = "These install commands were not carried out:";
    text += list;
    text += "\n\nThe rest of the installation is complete.";
    MessageBoxA(m_dialog, text.c_str(), "Installation Warning", MB_OK | MB_ICONWARNING);
}
