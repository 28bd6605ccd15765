// Quillop.exe: the self-extracting installer's entry, its invisible main window and the run of
// one installation on the window's start message.
#include "AppStrings.h"
#include "BoundWindow.h"
#include "BoundedText.h"
#include "InstallProgress.h"
#include "Installer.h"
#include "SetupDialog.h"
#include "SystemSettings.h"
#include "core/BuildSettings.h"
#include "core/LogEntries.h"
#include "core/SwitchGrammar.h"
#include "res/resource.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The main window's start message, posted to itself when it is created.
constexpr UINT WM_QUILLOP_START = WM_USER + 10;

// Libraries are looked up in the system folder only, never beside the program. The function is
// resolved at run time because the headers of the targeted Windows version do not declare it.
void RestrictLibrarySearch() {
    using SetDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    constexpr DWORD kSearchSystem32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr)
        return;
    auto setDirectories = reinterpret_cast<SetDirectoriesFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDirectories != nullptr)
        setDirectories(kSearchSystem32);
}

bool EndsWith(const char* text, const char* tail) {
    size_t length = std::strlen(text);
    size_t tailLength = std::strlen(tail);
    return length >= tailLength && std::strcmp(text + length - tailLength, tail) == 0;
}

void ShowDependencyMessage(HWND window, HINSTANCE instance) {
    char format[kAppStringCapacity];
    char caption[kAppStringCapacity];
    LoadAppString(instance, IDS_DEPENDENCY_MESSAGE, format, sizeof format);
    LoadAppString(instance, IDS_DEPENDENCY_CAPTION, caption, sizeof caption);
    char text[1024];
    std::snprintf(text, sizeof text, format, kSetupDisplayName, kDependencyName, kDependencyName,
                  kSetupDisplayName);
    MessageBoxA(window, text, caption, MB_OK | MB_ICONSTOP);
}

// The invalid-folder message for a folder (or a command line) that is refused because it does
// not fit or cannot be logged: shown in silent mode too, as a folder that cannot be created is.
void ShowFolderRefused(HWND window, HINSTANCE instance, const char* folder) {
    char format[kAppStringCapacity];
    char caption[kAppStringCapacity];
    LoadAppString(instance, IDS_CREATE_FOLDER_FAILED, format, sizeof format);
    LoadAppString(instance, IDS_CREATE_FOLDER_FAILED_CAPTION, caption, sizeof caption);
    char text[1024]; // the text is only shown: a long folder may be cut here
    std::snprintf(text, sizeof text, format, folder);
    MessageBoxA(window, text, caption, MB_OK | MB_ICONSTOP);
}

// The invisible main window, whose start message runs the installer's whole work once.
class MainWindow final : public BoundWindow {
public:
    // switches: what the command line asked for; the folders are completed by RunInstaller.
    MainWindow(HINSTANCE instance, const InstallerSwitches& switches)
        : m_instance(instance), m_switches(switches) {}

    HWND Make(const char* className, const char* title) {
        return Create(0, className, title, WS_POPUP, 0, 0, 0, 0, nullptr, m_instance);
    }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_CREATE:
            PostMessageA(Window(), WM_QUILLOP_START, 0, 0);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_QUILLOP_START:
            RunInstaller();
            return 0;
        default:
            return BoundWindow::OnMessage(message, wParam, lParam);
        }
    }

    void RunInstaller();

    HINSTANCE m_instance;
    InstallerSwitches m_switches;
};

void MainWindow::RunInstaller() {
    char* productFolder = m_switches.productFolder;
    char* receiverFolder = m_switches.receiverFolder;
    if (productFolder[0] == '\0')
        GetDefaultProductFolder(productFolder, sizeof m_switches.productFolder);
    if (receiverFolder[0] == '\0')
        FindGameFolder(receiverFolder, sizeof m_switches.receiverFolder);
    if (kDependencyKeyCount > 0 && receiverFolder[0] == '\0') {
        ShowDependencyMessage(Window(), m_instance);
        PostQuitMessage(-1);
        return;
    }
    for (const char* folder : {productFolder, receiverFolder}) {
        if (!IsLoggableFolder(folder)) {
            ShowFolderRefused(Window(), m_instance, folder);
            PostQuitMessage(-1);
            return;
        }
    }
    RemoveTrailingBackslash(productFolder);
    RemoveTrailingBackslash(receiverFolder);
    if (!EndsWith(receiverFolder, kReceiverSubfolder)) {
        char given[sizeof m_switches.receiverFolder];
        CopyWhole(given, m_switches.receiverFolder);
        if (!AppendText(receiverFolder, sizeof m_switches.receiverFolder, kReceiverSubfolder)) {
            ShowFolderRefused(Window(), m_instance, given);
            PostQuitMessage(-1);
            return;
        }
    }

    Installer installer;
    installer.SetFolders(productFolder, receiverFolder);
    installer.SetIds(kReceiverId, kSetupDisplayName, kProductId, kProductFullName);
    int exitCode = 0;
    if (m_switches.silent) {
        // Shown in no dialog: only a member that could not be copied over its file is reported.
        InstallProgress progress(m_instance);
        exitCode = installer.InstallSilently(progress);
    } else {
        SetupDialog dialog(installer, m_instance, Window());
        dialog.RunDialog();
    }
    PostQuitMessage(exitCode);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int showState) {
    RestrictLibrarySearch();
    InstallerSwitches switches = {};
    if (!ParseCommandLine(arguments ? arguments : "", &switches)) {
        ShowFolderRefused(nullptr, instance, arguments);
        return -1;
    }

    char title[kAppStringCapacity];
    char className[kAppStringCapacity];
    LoadAppString(instance, IDS_APP_TITLE, title, sizeof title);
    LoadAppString(instance, IDS_WINDOW_CLASS, className, sizeof className);
    if (className[0] == '\0')
        CopyWhole(className, "QUILLOP");

    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = BoundWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_QUILLOP));
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_QUILLOP_SMALL));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className;
    RegisterClassExA(&windowClass);

    MainWindow mainWindow(instance, switches);
    HWND window = mainWindow.Make(className, title);
    if (window == nullptr)
        return 0;
    ShowWindow(window, switches.silent ? SW_HIDE : showState);
    UpdateWindow(window);

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
