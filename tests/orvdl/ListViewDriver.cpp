/*
 * Reads and drives a list-view control that lives in another process, using window messages alone.
 * Where a message takes a pointer, the address must be valid in the control's process, so the
 * structure is written to memory allocated there, the message is sent with that remote address,
 * and the answer is copied back. Messages that carry only numbers skip that memory. Every call
 * makes its own allocation and keeps no state for the next one, and a step that fails ends the
 * call with an empty result, false or -1.
 */
#include "ListViewDriver.h"

#include "Win32Owners.h"

#include <commctrl.h>

namespace {

// The longest wait for one message, in milliseconds; a control that stops answering then fails the
// call instead of blocking the test.
constexpr DWORD kAnswerMs = 5000;

// Memory in the process that owns a window, freed when it goes.
class RemoteMemory {
public:
    // Either step can fail, and both failures leave m_address null, which is what IsValid tests.
    RemoteMemory(HWND window, size_t size) : m_size(size) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        m_process.Reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE,
                                    FALSE, processId));
        if (m_process.IsValid())
            m_address = VirtualAllocEx(m_process.Get(), nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    // Runs before m_process is destroyed, so the handle is still open for the release. MEM_RELEASE
    // requires a size of 0 and frees the whole allocation.
    ~RemoteMemory() {
        if (m_address != nullptr)
            VirtualFreeEx(m_process.Get(), m_address, 0, MEM_RELEASE);
    }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    bool IsValid() const { return m_address != nullptr; }
    // The address has meaning only in the other process: pass it in messages or to Read and Write,
    // but don't dereference it here.
    char* At(size_t offset) const { return static_cast<char*>(m_address) + offset; }
    // Refuses a range that passes the end of the allocation, and counts a partial copy as a
    // failure.
    bool Write(size_t offset, const void* data, size_t size) const {
        SIZE_T done = 0;
        return offset + size <= m_size &&
               WriteProcessMemory(m_process.Get(), At(offset), data, size, &done) && done == size;
    }
    bool Read(size_t offset, void* data, size_t size) const {
        SIZE_T done = 0;
        return offset + size <= m_size &&
               ReadProcessMemory(m_process.Get(), At(offset), data, size, &done) && done == size;
    }

private:
    ProcessHandle m_process;
    void* m_address = nullptr;
    size_t m_size;
};

// The return value says only that the control answered in time. What it answered is in *result,
// which callers check separately where 0 means refusal.
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
    return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerMs,
                               result) != 0;
}

// One allocation holds both parts of a text query: the LVITEMA at offset 0 and the text buffer
// from 256 up to 1280. The offset must stay at least sizeof(LVITEMA), or the text would overwrite
// the structure.
constexpr size_t kTextOffset = 256;
constexpr size_t kTextSize = 1024;

} // namespace

std::vector<std::vector<std::string>> ListViewRows(HWND listView, int columns) {
    std::vector<std::vector<std::string>> rows;
    DWORD_PTR count = 0;
    RemoteMemory remote(listView, kTextOffset + kTextSize);
    if (!remote.IsValid() || !Send(listView, LVM_GETITEMCOUNT, 0, 0, &count))
        return rows;
    for (DWORD_PTR item = 0; item < count; ++item) {
        std::vector<std::string> row;
        for (int column = 0; column < columns; ++column) {
            LVITEMA query = {};
            // Only the column goes in the structure; LVM_GETITEMTEXTA takes the item's index in
            // wParam.
            query.iSubItem = column;
            query.pszText = remote.At(kTextOffset);
            query.cchTextMax = static_cast<int>(kTextSize);
            char text[kTextSize] = {};
            DWORD_PTR length = 0;
            // The query is written afresh for each cell. A failure in any cell discards the rows
            // read so far, so a caller gets no partial table.
            if (!remote.Write(0, &query, sizeof query) ||
                !Send(listView, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(remote.At(0)),
                      &length) ||
                !remote.Read(kTextOffset, text, sizeof text))
                return {};
            // Ends the text inside the buffer whatever was copied back, so a cell gives at most
            // 1023 characters.
            text[kTextSize - 1] = '\0';
            row.push_back(text);
        }
        rows.push_back(row);
    }
    return rows;
}

bool SelectListViewItem(HWND listView, int index) {
    RemoteMemory remote(listView, sizeof(LVITEMA));
    if (!remote.IsValid())
        return false;
    DWORD_PTR result = 0;
    // The mask names the bits to change and the state gives their new values: with state 0 this
    // clears both bits, while chosen below sets the same two. Send waits for the control's answer,
    // so the same remote memory can then be reused for the second structure. Only the second
    // answer decides the result.
    LVITEMA none = {};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    LVITEMA chosen = none;
    chosen.state = LVIS_SELECTED | LVIS_FOCUSED;
    // Item -1 stands for every item.
    return remote.Write(0, &none, sizeof none) &&
           Send(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(remote.At(0)), &result) &&
           remote.Write(0, &chosen, sizeof chosen) &&
           Send(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(remote.At(0)), &result) &&
           result != 0;
}

bool DoubleClickListViewItem(HWND listView, int index) {
    RemoteMemory remote(listView, sizeof(RECT));
    RECT rect = {};
    // LVM_GETITEMRECT reads from left which part of the item is wanted, then overwrites the whole
    // structure with that part's rectangle.
    rect.left = LVIR_LABEL;
    DWORD_PTR result = 0;
    if (!remote.IsValid() || !remote.Write(0, &rect, sizeof rect) ||
        !Send(listView, LVM_GETITEMRECT, static_cast<WPARAM>(index),
              reinterpret_cast<LPARAM>(remote.At(0)), &result) ||
        result == 0 || !remote.Read(0, &rect, sizeof rect))
        return false;
    // The middle of the label, in the list's client coordinates: a rectangle from (20, 40) to
    // (120, 56) gives (70, 48). The message is posted, so the call returns before the list has
    // handled it, and callers must wait for the effect.
    LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return PostMessageA(listView, WM_LBUTTONDBLCLK, MK_LBUTTON, at) != 0;
}

bool ClickListViewColumn(HWND listView, int column) {
    DWORD_PTR header = 0;
    if (!Send(listView, LVM_GETHEADER, 0, 0, &header) || header == 0)
        return false;
    // The header is a window of its own, so the rectangle and the click below are in its client
    // coordinates, and the remote memory is allocated for its process.
    HWND control = reinterpret_cast<HWND>(header);
    RemoteMemory remote(control, sizeof(RECT));
    RECT rect = {};
    DWORD_PTR result = 0;
    if (!remote.IsValid() ||
        !Send(control, HDM_GETITEMRECT, static_cast<WPARAM>(column),
              reinterpret_cast<LPARAM>(remote.At(0)), &result) ||
        result == 0 || !remote.Read(0, &rect, sizeof rect))
        return false;
    // Sent, not posted: the click has been handled, the list sorted, when the call returns.
    LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return Send(control, WM_LBUTTONDOWN, MK_LBUTTON, at, &result) &&
           Send(control, WM_LBUTTONUP, 0, at, &result);
}

bool ScrollListViewTo(HWND listView, int index) {
    DWORD_PTR result = 0;
    // FALSE asks for the whole item to be in view, not just a part of it.
    return Send(listView, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE, &result) &&
           result != 0;
}

int ListViewItemCount(HWND listView) {
    DWORD_PTR count = 0;
    // Keeps an empty list (0) apart from one that did not answer (-1).
    return Send(listView, LVM_GETITEMCOUNT, 0, 0, &count) ? static_cast<int>(count) : -1;
}

bool CheckListViewItem(HWND listView, int index, bool checked) {
    RemoteMemory remote(listView, sizeof(LVITEMA));
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    // A check box is a state image: 1 is the empty box and 2 the ticked one. The macro shifts the
    // number into bits 12 to 15, giving 0x1000 or 0x2000, and the mask keeps the selection and
    // focus bits unchanged.
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    DWORD_PTR result = 0;
    return remote.IsValid() && remote.Write(0, &item, sizeof item) &&
           Send(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(remote.At(0)), &result) &&
           result != 0;
}

bool IsListViewItemChecked(HWND listView, int index) {
    DWORD_PTR state = 0;
    // No answer also gives false, so false alone does not prove that the box is clear.
    return Send(listView, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK,
                &state) &&
           (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

int ListViewItemImage(HWND listView, int index) {
    RemoteMemory remote(listView, sizeof(LVITEMA));
    LVITEMA query = {};
    query.mask = LVIF_IMAGE;
    // Unlike LVM_GETITEMTEXTA, LVM_GETITEMA takes the item's index from the structure, and wParam
    // stays 0.
    query.iItem = index;
    query.iImage = -1;
    DWORD_PTR result = 0;
    if (!remote.IsValid() || !remote.Write(0, &query, sizeof query) ||
        !Send(listView, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote.At(0)), &result) ||
        result == 0 || !remote.Read(0, &query, sizeof query))
        return -1;
    return query.iImage;
}
