/*
 * Runs a program in its own process, finds its windows by process id and works them through window
 * messages. ProgramRun keeps the process handle and id, and its waits sleep on that handle, so
 * that the end of the program wakes them early. AnswerBox joins the steps for a message box: wait
 * for it, read it, press a button, wait until it is gone. The enumeration callbacks hand their
 * finds back through a pointer passed as LPARAM. For screenshots, SaveWindowPng takes the pixels
 * from WindowPixels, packs them with zlib and builds the PNG chunks itself.
 */
#include "WindowDriver.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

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
    // The null test has to stand before the comparison, as a std::string cannot be compared with a
    // null pointer.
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
    // Hidden children are passed over, so the result holds what a user could see.
    if (!IsWindowVisible(child))
        return TRUE;
    std::string windowClass = WindowClass(child);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    // Check boxes and group boxes are of class "Button" too, so a dialog that has them lists their
    // ids as well.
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
        // FALSE ends the enumeration, so the first static that is not an icon wins.
        return FALSE;
    }
    return TRUE;
}

// Asks with WM_GETTEXT because GetWindowText does not fetch the text of a control in another
// process. A window that hangs or takes longer than 5 seconds gives an empty string, and text
// beyond 2047 characters is cut.
std::string TextOf(HWND window) {
    char text[2048] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return std::string();
    // The count comes from the other window's answer, so it is bounded by the buffer: an answer of
    // 5000 gives 2047 characters.
    return std::string(text, copied < sizeof text ? copied : sizeof text - 1);
}

} // namespace

ProgramRun::~ProgramRun() {
    Stop();
}

bool ProgramRun::Start(const std::string& program, const std::string& arguments) {
    // An earlier run is ended first, so one object holds at most one process. If the start then
    // fails, the object is left without a process and its waits return at once.
    Stop();
    std::string line = "\"" + program + "\"";
    if (!arguments.empty())
        line += " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return false;
    m_process = StartedProcess(started);
    m_processId = started.dwProcessId;
    return true;
}

bool ProgramRun::IsRunning() const {
    // A wait of 0 ms only asks for the state: WAIT_TIMEOUT means that the process has not ended
    // yet.
    return m_process.process.IsValid() &&
           WaitForSingleObject(m_process.process.Get(), 0) == WAIT_TIMEOUT;
}

std::vector<HWND> ProcessWindows(DWORD processId, const char* windowClass) {
    WindowSearch search = {processId, windowClass, {}};
    // EnumWindows returns only after its last callback, so search can live on the stack.
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ProgramRun::Windows(const char* windowClass) const {
    if (!m_process.process.IsValid())
        return {};
    return ProcessWindows(m_processId, windowClass);
}

HWND ProgramRun::WaitForWindow(const char* windowClass, const char* caption,
                               DWORD timeoutMs) const {
    if (!m_process.process.IsValid())
        return nullptr;
    // The unsigned difference of two tick counts stays right when the counter wraps: from
    // 0xFFFFFFF0 to 0x10 it is 0x20, which is 32 ms.
    DWORD start = GetTickCount();
    for (;;) {
        for (HWND window : Windows(windowClass)) {
            if (IsWindowVisible(window) && (caption == nullptr || WindowCaption(window) == caption))
                return window;
        }
        // Checked after the look at the windows, so a timeout of 0 still looks once.
        if (GetTickCount() - start >= timeoutMs)
            return nullptr;
        // The process's end cuts the poll short: then no window can come any more.
        if (WaitForSingleObject(m_process.process.Get(), kPollMs) == WAIT_OBJECT_0 &&
            Windows(windowClass).empty())
            return nullptr;
    }
}

bool ProgramRun::WaitUntilGone(HWND window, DWORD timeoutMs) const {
    DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (!m_process.process.IsValid() || GetTickCount() - start >= timeoutMs)
            return false;
        // The windows of a process go with it, so its end counts as success without another look
        // at the handle.
        if (WaitForSingleObject(m_process.process.Get(), kPollMs) == WAIT_OBJECT_0)
            return true;
    }
    return true;
}

// Writes exitCode only when it returns true; on false the caller's value stays as it was.
bool ProgramRun::WaitForExit(DWORD* exitCode, DWORD timeoutMs) const {
    if (!m_process.process.IsValid() ||
        WaitForSingleObject(m_process.process.Get(), timeoutMs) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(m_process.process.Get(), &code);
    *exitCode = code;
    return true;
}

void ProgramRun::Stop() {
    if (IsRunning()) {
        TerminateProcess(m_process.process.Get(), 0xDEAD);
        // TerminateProcess only starts the ending, so the wait gives the process time to be really
        // gone before its handle is let go.
        WaitForSingleObject(m_process.process.Get(), kDefaultWaitMs);
    }
    m_process = StartedProcess();
    m_processId = 0;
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

// The message is posted to the dialog as the button's click notification would reach it. Posting
// returns at once, while sending would block until the handler is done, and a handler may open the
// next box. True therefore means queued, not yet handled.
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

// The timeout holds for each of the two waits, so a call can take up to twice timeoutMs.
BoxSeen AnswerBox(const ProgramRun& run, int button, DWORD timeoutMs) {
    BoxSeen seen;
    HWND box = run.WaitForWindow(kDialogClass, nullptr, timeoutMs);
    if (box == nullptr)
        return seen;
    // Read before the button is pressed, since the controls go with the box.
    seen = ReadBox(box);
    if (PressButton(box, button))
        run.WaitUntilGone(box, timeoutMs);
    return seen;
}

std::string ControlText(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? TextOf(control) : std::string();
}

bool SetControlText(HWND dialog, int id, const std::string& text) {
    HWND control = GetDlgItem(dialog, id);
    DWORD_PTR result = 0;
    return control != nullptr &&
           SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                               SMTO_ABORTIFHUNG, 5000, &result) &&
           result != 0;
}

bool IsControlEnabled(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr && IsWindowEnabled(control);
}

namespace {

// PNG stores its numbers with the highest byte first: 0x01020304 is appended as 01 02 03 04.
void AppendBigEndian(std::vector<unsigned char>& out, unsigned long v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// The length counts only data, while the checksum covers the type and data but not the length. An
// empty chunk such as IEND thus takes 12 bytes: 4 each for length, type and checksum.
void AppendPngChunk(std::vector<unsigned char>& out, const char* type,
                    const std::vector<unsigned char>& data) {
    AppendBigEndian(out, static_cast<unsigned long>(data.size()));
    // An offset rather than a pointer, since the inserts below may move the buffer.
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    AppendBigEndian(out, crc);
}

// The window's pixels as top-down BGRA rows; empty when it cannot be drawn.
std::vector<unsigned char> WindowPixels(HWND window, int width, int height) {
    std::vector<unsigned char> pixels;
    WindowDC screen = ClientDC(nullptr);
    MemoryDC memory(CreateCompatibleDC(screen.Get()));
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    BitmapHandle dib(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (memory.IsValid() && dib.IsValid() && bits != nullptr) {
        // Declared after memory and dib and so destroyed before them: a bitmap cannot be deleted
        // while it is selected into a DC.
        SelectedObject selected(memory.Get(), dib.Get());
        // Painted first (by the window's own thread), then copied from the window's pixels;
        // PrintWindow when they cannot be read.
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        bool drawn = false;
        {
            // GetWindowDC covers the frame as well and starts at the window's top left corner,
            // which fits the size SaveWindowPng takes from GetWindowRect.
            WindowDC source(GetWindowDC(window), WindowDCTraits{window});
            drawn = source.IsValid() &&
                    BitBlt(memory.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
        }
        if (!drawn)
            drawn = PrintWindow(window, memory.Get(), 0) != 0;
        // GDI may hold drawing calls back in a batch, so they are flushed before the bitmap memory
        // is read directly.
        GdiFlush();
        if (drawn) {
            const unsigned char* p = static_cast<const unsigned char*>(bits);
            // Copied because the memory behind bits goes with dib. Rows of 32-bit pixels have no
            // padding, so 100 by 50 pixels are exactly 20000 bytes.
            pixels.assign(p, p + static_cast<size_t>(width) * height * 4);
        }
    }
    return pixels;
}

} // namespace

bool SaveWindowPng(HWND window, const char* path) {
    RECT rect;
    if (!IsWindow(window) || !GetWindowRect(window, &rect))
        return false;
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    std::vector<unsigned char> pixels = WindowPixels(window, width, height);
    if (pixels.empty())
        return false;
    // Each row: filter type 0, then R, G, B of each pixel.
    std::vector<unsigned char> rows;
    // One filter byte and three colour bytes per pixel: an image of 2 by 2 pixels takes 2 * (1 +
    // 6) = 14 bytes.
    rows.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        const unsigned char* row = pixels.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            // Turns the bitmap's blue, green, red order round and drops the fourth byte.
            rows.push_back(row[4 * x + 2]);
            rows.push_back(row[4 * x + 1]);
            rows.push_back(row[4 * x]);
        }
    }
    // Room for the worst case. compress2 takes packedSize as the capacity and sets it to the size
    // really used, to which packed is cut afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.resize(packedSize);

    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> png(kSignature, kSignature + sizeof kSignature);
    std::vector<unsigned char> header;
    AppendBigEndian(header, static_cast<unsigned long>(width));
    AppendBigEndian(header, static_cast<unsigned long>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    AppendPngChunk(png, "IHDR", header);
    AppendPngChunk(png, "IDAT", packed);
    AppendPngChunk(png, "IEND", {});

    FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file.Get(), png.data(), static_cast<DWORD>(png.size()), &written, nullptr);
    // Closed before the check, because the file was opened without sharing and could not be
    // deleted while open.
    file.Close();
    // A short write counts as a failure too, and no partial picture is left behind.
    if (!ok || written != png.size()) {
        DeleteFileA(path);
        return false;
    }
    return true;
}

BoxSeen ReadBox(HWND box) {
    BoxSeen seen;
    seen.caption = WindowCaption(box);
    seen.text = MessageBoxText(box);
    BoxParts parts;
    EnumChildWindows(box, CollectBoxPart, reinterpret_cast<LPARAM>(&parts));
    // Sorted so that a test can compare with a fixed list, whatever the order of the controls:
    // Yes, No and Cancel give 2, 6, 7.
    std::sort(parts.buttons.begin(), parts.buttons.end());
    seen.buttons = parts.buttons;
    seen.icon = parts.icon;
    return seen;
}

UniqueHandle<GdiObjectTraits<HFONT>> TemplateFont(HDC dc) {
    LOGFONTA font = {};
    // A negative height asks for the character height without the internal leading. At 96 dpi, 8 *
    // 96 / 72 is 10.67, which MulDiv rounds to 11, so lfHeight is -11.
    font.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    font.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(font.lfFaceName, "MS Sans Serif");
    return UniqueHandle<GdiObjectTraits<HFONT>>(CreateFontIndirectA(&font));
}
