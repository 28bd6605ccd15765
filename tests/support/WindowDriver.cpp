#include "WindowDriver.h"

#include <algorithm>

namespace {

// The poll interval of every wait: a wait on the process, so that its end cuts it short.
constexpr DWORD kPollMs = 20;

struct WindowSearch {
    DWORD processId;
    const char* windowClass;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId &&
        (search->windowClass == nullptr || WindowClass(window) == search->windowClass))
        search->found.push_back(window);
    return TRUE;
}

struct BoxParts {
    std::vector<int> buttons;
    bool icon = false;
};

BOOL CALLBACK CollectBoxPart(HWND child, LPARAM parameter) {
    auto* parts = reinterpret_cast<BoxParts*>(parameter);
    if (!IsWindowVisible(child))
        return TRUE;
    std::string windowClass = WindowClass(child);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    if (windowClass == "Button")
        parts->buttons.push_back(GetDlgCtrlID(child));
    else if (windowClass == "Static" && (style & SS_TYPEMASK) == SS_ICON)
        parts->icon = parts->icon || SendMessageA(child, STM_GETICON, 0, 0) != 0;
    return TRUE;
}

BOOL CALLBACK FindTextStatic(HWND child, LPARAM parameter) {
    auto* text = reinterpret_cast<HWND*>(parameter);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    if (WindowClass(child) == "Static" && (style & SS_TYPEMASK) != SS_ICON) {
        *text = child;
        return FALSE;
    }
    return TRUE;
}

std::string TextOf(HWND window) {
    char text[2048] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return std::string();
    return std::string(text, copied < sizeof text ? copied : sizeof text - 1);
}

} // namespace

ProgramRun::~ProgramRun() {
    Stop();
}

bool ProgramRun::Start(const std::string& program, const std::string& arguments) {
    Stop();
    std::string line = "\"" + program + "\"";
    if (!arguments.empty())
        line += " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &m_process)) {
        m_process = {};
        return false;
    }
    return true;
}

bool ProgramRun::IsRunning() const {
    return m_process.hProcess != nullptr &&
           WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

std::vector<HWND> ProcessWindows(DWORD processId, const char* windowClass) {
    WindowSearch search = {processId, windowClass, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ProgramRun::Windows(const char* windowClass) const {
    if (m_process.hProcess == nullptr)
        return {};
    return ProcessWindows(m_process.dwProcessId, windowClass);
}

HWND ProgramRun::WaitForWindow(const char* windowClass, const char* caption,
                               DWORD timeoutMs) const {
    if (m_process.hProcess == nullptr)
        return nullptr;
    DWORD start = GetTickCount();
    for (;;) {
        for (HWND window : Windows(windowClass)) {
            if (IsWindowVisible(window) && (caption == nullptr || WindowCaption(window) == caption))
                return window;
        }
        if (GetTickCount() - start >= timeoutMs)
            return nullptr;
        // The process's end cuts the poll short: then no window can come any more.
        if (WaitForSingleObject(m_process.hProcess, kPollMs) == WAIT_OBJECT_0 &&
            Windows(windowClass).empty())
            return nullptr;
    }
}

bool ProgramRun::WaitUntilGone(HWND window, DWORD timeoutMs) const {
    DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (m_process.hProcess == nullptr || GetTickCount() - start >= timeoutMs)
            return false;
        if (WaitForSingleObject(m_process.hProcess, kPollMs) == WAIT_OBJECT_0)
            return true;
    }
    return true;
}

bool ProgramRun::WaitForExit(DWORD* exitCode, DWORD timeoutMs) const {
    if (m_process.hProcess == nullptr ||
        WaitForSingleObject(m_process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    *exitCode = code;
    return true;
}

void ProgramRun::Stop() {
    if (m_process.hProcess != nullptr) {
        if (IsRunning()) {
            TerminateProcess(m_process.hProcess, 0xDEAD);
            WaitForSingleObject(m_process.hProcess, kDefaultWaitMs);
        }
        CloseHandle(m_process.hProcess);
    }
    if (m_process.hThread != nullptr)
        CloseHandle(m_process.hThread);
    m_process = {};
}

std::string WindowCaption(HWND window) {
    return TextOf(window);
}

std::string WindowClass(HWND window) {
    char name[256] = {};
    int length = GetClassNameA(window, name, sizeof name);
    return std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string MessageBoxText(HWND box) {
    HWND text = nullptr;
    EnumChildWindows(box, FindTextStatic, reinterpret_cast<LPARAM>(&text));
    return text != nullptr ? TextOf(text) : std::string();
}

bool PressButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button == nullptr)
        return false;
    return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(button)) != 0;
}

void RequestClose(HWND window) {
    PostMessageA(window, WM_CLOSE, 0, 0);
}

BoxSeen AnswerBox(const ProgramRun& run, int button, DWORD timeoutMs) {
    BoxSeen seen;
    HWND box = run.WaitForWindow(kDialogClass, nullptr, timeoutMs);
    if (box == nullptr)
        return seen;
    seen.caption = WindowCaption(box);
    seen.text = MessageBoxText(box);
    BoxParts parts;
    EnumChildWindows(box, CollectBoxPart, reinterpret_cast<LPARAM>(&parts));
    std::sort(parts.buttons.begin(), parts.buttons.end());
    seen.buttons = parts.buttons;
    seen.icon = parts.icon;
    if (PressButton(box, button))
        run.WaitUntilGone(box, timeoutMs);
    return seen;
}
