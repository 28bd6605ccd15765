// Drives a real program as its user would: starts it with a command line, finds its top-level
// windows (a message box or dialog is of class "#32770"), reads their caption and text, presses
// their buttons, and waits for it to end. Every wait is a short poll on the process with a
// deadline; none is a fixed sleep.
#pragma once

#include "Win32Owners.h"

#include <windows.h>

#include <string>
#include <vector>

// How long a wait for a window or for the end of the process may take.
constexpr DWORD kDefaultWaitMs = 30000;

// Polls condition until it holds; false at the deadline.
template <class Condition> bool WaitUntil(Condition condition, DWORD timeoutMs = kDefaultWaitMs) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

// The dialog class of message boxes and dialogs.
constexpr const char* kDialogClass = "#32770";

class ProgramRun {
public:
    ProgramRun() = default;
    // A program still running at the end is terminated.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Starts program with arguments after its quoted path, so that arguments is the command line
    // the program sees. False when it cannot be started.
    bool Start(const std::string& program, const std::string& arguments);

    bool IsRunning() const;

    // The process's top-level windows of windowClass (null: any class).
    std::vector<HWND> Windows(const char* windowClass) const;

    // Waits for a visible top-level window of windowClass (and, when not null, with that
    // caption): what the user would see. Null when the process ends first or the deadline passes.
    HWND WaitForWindow(const char* windowClass, const char* caption = nullptr,
                       DWORD timeoutMs = kDefaultWaitMs) const;

    // Waits until window is gone (or the process has ended); false at the deadline.
    bool WaitUntilGone(HWND window, DWORD timeoutMs = kDefaultWaitMs) const;

    // Waits for the process to end and gives its exit code. False when it is still running at
    // the deadline.
    bool WaitForExit(DWORD* exitCode, DWORD timeoutMs = kDefaultWaitMs) const;

private:
    void Stop();

    StartedProcess m_process;
    DWORD m_processId = 0;
};

// The top-level windows of the process processId of windowClass (null: any class).
std::vector<HWND> ProcessWindows(DWORD processId, const char* windowClass);

std::string WindowCaption(HWND window);
std::string WindowClass(HWND window);
// The text of a message box: its static text control (not the icon).
std::string MessageBoxText(HWND box);
// Presses the button id (IDOK, IDYES, IDNO, IDCANCEL...) of a dialog; false when the dialog has
// no such button.
bool PressButton(HWND dialog, int id);
// Sends the close request of the caption's close box.
void RequestClose(HWND window);

// What a message box showed.
struct BoxSeen {
    std::string caption;
    std::string text;
    std::vector<int> buttons; // ids of its visible push buttons, in increasing order
    bool icon = false;        // whether it shows an icon
};

// Waits for the next message box of run, reads it, presses button and waits until the box is
// gone. A box with an empty caption and text when none appeared.
BoxSeen AnswerBox(const ProgramRun& run, int button, DWORD timeoutMs = kDefaultWaitMs);

// The text of the control id of a dialog; empty when there is no such control.
std::string ControlText(HWND dialog, int id);
// Puts text into the control id (an edit, as if typed); false when there is no such control or
// its window does not answer.
bool SetControlText(HWND dialog, int id, const std::string& text);
// Whether the control id of a dialog exists and is enabled.
bool IsControlEnabled(HWND dialog, int id);
// Draws window (frame included) into a bitmap and writes it to path as a PNG file (24-bit RGB).
// False when the window cannot be drawn or the file cannot be written.
bool SaveWindowPng(HWND window, const char* path);

// The font of the programs' dialog templates, "MS Sans Serif" of 8 points, made for dc (another
// process's font cannot be read from a test).
UniqueHandle<GdiObjectTraits<HFONT>> TemplateFont(HDC dc);

// Reads a message box (caption, text, visible buttons, icon) without answering it.
BoxSeen ReadBox(HWND box);
