// Installer: the one object of a Quillop run. It lives inside the handling of the start message
// and carries everything the installation and the setup dialog share: the two folders, the ids
// of the build, the embedded archive, the install log's path and the queued install commands.
#pragma once

#include "FileSystem.h"
#include "InstallLogWriter.h"
#include "OrvZipFile.h"
#include "core/MemberTags.h"
#include "core/TestStop.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

// Texts loaded from the string table hold at most 255 characters.
constexpr size_t kAppStringCapacity = 256;
// Paths and ids hold at most 259 characters.
constexpr size_t kInstallerTextCapacity = 260;
// How many install commands one installation queues at most; later ones are dropped.
constexpr unsigned long kMaxInstallCommands = 20;
// The main window's start message, posted to itself when it is created.
constexpr UINT WM_QUILLOP_START = WM_USER + 10;

class Installer {
public:
    // Registers the object as the current installer (GetCurrentInstaller) until it goes.
    Installer(HWND parent, HINSTANCE instance);
    ~Installer();
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // Copies the folders and ids in, each cut to 259 characters.
    void SetFolders(const char* productFolder, const char* receiverFolder);
    void SetIds(const char* receiverId, const char* displayName, const char* productId,
                const char* productFullName);

    // The installation without the dialog: the log, the members, then the registry. 1 when it
    // succeeded, 2 when the log could not be started or a member failed.
    int InstallSilently();
    // The setup dialog (template 130), modal, owned by the main window; returns when it ended.
    void RunDialog();

    // --- Embedded archive and members ---
    // True when the archive object is open on the archive that ends the file at path.
    bool OpenOwnArchive(const char* path);
    void CloseArchive();
    // Extracts every member to the destination its tags select (see MemberTags.h), recording
    // in the log what is new. interactive: progress text and bar, messages pumped after every
    // member. True when every member was extracted; a failing member does not stop the others.
    bool InstallMembers(bool interactive);
    // Appends command to the install commands; dropped when kMaxInstallCommands are queued.
    void QueueInstallCommand(const char* command);
    // The setup dialog's progress line (nothing without the dialog).
    void SetProgressText(const char* text);
    // Stores the counters, repaints the dialog and pumps messages for 20 ms.
    void UpdateProgress(unsigned long done, unsigned long total);

    // --- Install log ---
    // Sets the log path to folder\TrazzleInstall.inf and creates folder, recording what it
    // created. True when the folder exists afterwards; false, and nothing made, when the log's
    // path would be longer than 259 characters. A log started before is written out first.
    bool StartLog(const char* folder);
    // Writes the log started last and removes its journal.
    void FinishLog() { m_log.Finish(); }
    // Ends the process at once when the test's stop point is point (after member members).
    void StopHereForTest(StopPoint::Kind point, unsigned long members) const;

    // --- Registry ---
    // The setup keys and both uninstall entries (logged), the "Dependents" entry; then the log
    // is written and the queued install commands start, hidden, in queue order.
    void RegisterProducts();

    // --- Setup dialog (SetupDialog.cpp) ---
    void OnInitDialog();
    // True when id is one of the dialog's commands (Cancel, Browse, Next, Back).
    bool OnCommand(WORD id);
    void PaintProgress();
    void ShowDestinationPage();
    void ShowConfirmPage();
    void ShowCopyingPage();
    void ShowCompletePage();
    void GoBack();
    void GoNext();
    void ConfirmCancel();
    void OnBrowse();
    // The string id's text with every "<DISP NAME>" replaced by the display name, into text
    // (capacity cap, cut to fit; empty when the string is missing).
    void LoadText(UINT id, char* text, size_t cap);
    // Control 1025 := the texts of the non-zero ids, separated by an empty line.
    void SetInstructions(UINT id1, UINT id2 = 0, UINT id3 = 0, UINT id4 = 0, UINT id5 = 0,
                         UINT id6 = 0, UINT id7 = 0, UINT id8 = 0, UINT id9 = 0);
    void ShowFolderControls(bool show);
    void ShowProgressText(bool show);
    void PositionPicture();

    // --- Read access for the dialog and the program ---
    HINSTANCE Instance() const { return m_instance; }
    HWND DialogWindow() const { return m_dialogWindow; }
    void SetDialogWindow(HWND dialog) { m_dialogWindow = dialog; }
    const char* ProductFolder() const { return m_productFolder; }
    const char* ReceiverFolder() const { return m_receiverFolder; }
    const char* DisplayName() const { return m_displayName; }
    const char* LogPath() const { return m_logPath; }
    unsigned long BytesDone() const { return m_bytesDone; }
    unsigned long BytesTotal() const { return m_bytesTotal; }
    unsigned long InstallCommandCount() const { return m_installCommandCount; }
    const char* InstallCommand(unsigned long index) const;

    // ===== Setup dialog additions (appended by the dialog's code) =====
    // Sets the controls, title and instructions of page (see core/SetupPages.h) and stores it as
    // the page state.
    void ShowPage(int page);
    // Whether the command of control id may run now: the control is shown and enabled, as a
    // user could press it.
    bool CommandAvailable(WORD id) const;
    // Enables Back, Next and Cancel.
    void EnableNavigation();
    // A message box owned by the dialog with the text of string textId (its "%s" filled with
    // argument, when not null) and the caption of string captionId; the box's answer.
    int ShowTextBox(UINT textId, const char* argument, UINT captionId, UINT type);
    // ===== end of setup dialog additions =====

private:
    // One member: tags resolved, folders created, extracted or version-checked, logged.
    // knownFolder (capacity knownFolderCap) holds the folder that the member before found or
    // made, empty for none; it is updated for the next member.
    bool InstallMember(unsigned long index, bool interactive, char* knownFolder,
                       size_t knownFolderCap);
    // True when destination may hold a file already: it lies in a folder that this
    // installation did not make, or an earlier member went to the same place.
    bool MayExist(const char* folder, const char* destination) const;
    // An existing destination: the member goes to a "WI" temporary file first and replaces
    // the destination only when that is not newer.
    bool ReplaceExisting(const char* name, const char* destination);

    HINSTANCE m_instance;
    HWND m_parentWindow;
    HWND m_dialogWindow;
    int m_pageState; // 0 before the dialog, then 1 to 4
    unsigned long m_bytesDone;
    unsigned long m_bytesTotal;
    char m_productFolder[kInstallerTextCapacity];
    char m_receiverFolder[kInstallerTextCapacity];
    char m_receiverId[kInstallerTextCapacity];
    char m_displayName[kInstallerTextCapacity];
    char m_productId[kInstallerTextCapacity];
    char m_productFullName[kInstallerTextCapacity];
    OrvZipFile m_archive;
    char m_logPath[kInstallerTextCapacity];
    InstallLogWriter m_log;
    // Lower case: the folders this installation made, and the destinations of its members.
    std::unordered_set<std::string> m_madeFolders;
    std::unordered_set<std::string> m_destinations;
    StopPoint m_testStop;
    unsigned long m_installCommandCount;
    char m_installCommands[kMaxInstallCommands][kInstallerTextCapacity];
};

// The live Installer, or null outside its lifetime.
Installer* GetCurrentInstaller();

// The setup dialog's procedure (dialog 130); handles nothing without a current installer.
INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Moves window to the middle of the primary screen.
void CentreWindow(HWND window);

// The string resource id of instance into text (capacity cap, at most kAppStringCapacity);
// empty when it is missing.
void LoadAppString(HINSTANCE instance, UINT id, char* text, size_t cap);

// Wait cursor on and off, nesting-counted.
void BeginBusy();
void EndBusy();
// Dispatches every pending message of the thread without waiting.
void PumpMessages();
