// What a page of the upload wizard reaches of the wizard: the kind chosen, the file chosen on the
// file page, the text file that the attachment page shows, and the frame's controls. The wizard
// holds it and reads back what the pages handed over; a page knows nothing else of the wizard.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Private messages of the frame, sent by the page host and by the wizard.
constexpr UINT WZ_ENABLE_CONTROL = WM_USER + 1;  // wParam: a frame control id
constexpr UINT WZ_DISABLE_CONTROL = WM_USER + 2; // wParam: a frame control id
constexpr UINT WZ_RETRY_LOGIN = WM_USER + 4;     // runs the sign-in again

// What the host keeps of the chosen file's name and of the text file's path.
constexpr size_t kFileNameChars = 31;
constexpr size_t kTextFileChars = 255;

class WizardPageHost {
public:
    // frame: the wizard's frame, which owns the pages and handles the frame messages.
    WizardPageHost(HWND frame, int32_t kind) : m_frame(frame), m_kind(kind) {}
    WizardPageHost(const WizardPageHost&) = delete;
    WizardPageHost& operator=(const WizardPageHost&) = delete;

    // The kind chosen on the kind page (a kind button id).
    int32_t Kind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }

    // The file chosen on the file page: its full path and its name without folder (at most 31
    // characters kept).
    void SetChosenFile(const char* path, const char* name);
    const char* FilePath() const { return m_filePath; }
    const char* FileName() const { return m_fileName; }
    // Forgets the chosen file's path; its name stays.
    void ForgetFilePath() { m_filePath[0] = '\0'; }

    // The text file that the attachment page shows: a full path or "(none)", at most 255
    // characters kept.
    void SetTextFile(const char* path);
    const char* TextFile() const { return m_textFile; }

    // Enables or disables the frame control id.
    void SetFrameControl(int id, bool enabled);

private:
    HWND m_frame;
    int32_t m_kind;
    char m_filePath[260] = {};
    char m_fileName[260] = {};
    char m_textFile[260] = {};
};
