/*
 * Routes the messages of windows and dialogs to C++ objects. The object's pointer travels through
 * the creation call, is stored as a window property at WM_INITDIALOG or WM_NCCREATE, and is looked
 * up again for each later message. While no object is found, a dialog message is reported as
 * unhandled and a window message gets default processing. Property and m_window are set together
 * and cleared together by Unbind, which runs at WM_NCDESTROY, in the destructor and after the
 * open-file dialog.
 */
#include "BoundWindow.h"

#include <exception>

namespace {

// The properties that hold a window's object, one for each kind of binding.
constexpr char kDialogObject[] = "TrazzleBoundDialog";
// GetPropA returns an untyped pointer, so the property's name is all that tells which type it
// holds. The two kinds must not share a name.
constexpr char kWindowObject[] = "TrazzleBoundWindow";

// Null when the window has no such property. Object must be the exact type that was stored, the
// base class and not a derived one, because the pointer passes through void* unchecked.
template <class Object> Object* BoundObject(HWND window, const char* property) {
    return static_cast<Object*>(GetPropA(window, property));
}

} // namespace

BoundDialog::~BoundDialog() {
    Unbind();
}

INT_PTR BoundDialog::RunModal(HINSTANCE instance, int templateId, HWND owner) {
    // Returns only after the dialog has ended. The pointer comes back as lParam of WM_INITDIALOG,
    // where it is read as BoundDialog*, the type that this has here.
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), owner, DialogProcedure,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR BoundDialog::RunModalUnicode(HINSTANCE instance, int templateId, HWND owner) {
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), owner, DialogProcedure,
                           reinterpret_cast<LPARAM>(this));
}

HWND BoundDialog::CreateModeless(HINSTANCE instance, int templateId, HWND owner) {
    // The system sends WM_INITDIALOG during this call, so OnInitDialog has already run when the
    // window handle is returned.
    return CreateDialogParamA(instance, MAKEINTRESOURCEA(templateId), owner, DialogProcedure,
                              reinterpret_cast<LPARAM>(this));
}

bool BoundDialog::RunOpenFileDialog(OPENFILENAMEA& dialog) {
    // Added to the caller's flags; without it the system ignores lpfnHook.
    dialog.Flags |= OFN_ENABLEHOOK;
    dialog.lpfnHook = HookProcedure;
    dialog.lCustData = reinterpret_cast<LPARAM>(this);
    // False covers both a cancelled dialog and one that failed.
    bool chosen = GetOpenFileNameA(&dialog) != FALSE;
    // The system's dialog is gone, whether or not its hook saw its last message.
    Unbind();
    return chosen;
}

bool BoundDialog::OnCommand(WORD, WORD) {
    return false;
}

INT_PTR BoundDialog::OnMessage(UINT, WPARAM, LPARAM) {
    return FALSE;
}

void BoundDialog::OnHandlerFailed() {
    // A modal run then answers IDCANCEL, just as it would for a dialog the user cancelled.
    EndDialog(m_window, IDCANCEL);
}

INT_PTR CALLBACK BoundDialog::DialogProcedure(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    // Only WM_INITDIALOG carries the object in lParam. Messages that come before it, such as
    // WM_SETFONT, find no binding and are left unhandled.
    BoundDialog* starting =
        message == WM_INITDIALOG ? reinterpret_cast<BoundDialog*>(lParam) : nullptr;
    return Dispatch(starting, dialog, message, wParam, lParam);
}

UINT_PTR CALLBACK BoundDialog::HookProcedure(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    BoundDialog* starting = nullptr;
    // For a hook, lParam points to the OPENFILENAMEA given to the system, and the object is in its
    // custom data.
    if (message == WM_INITDIALOG && lParam != 0)
        starting = reinterpret_cast<BoundDialog*>(
            reinterpret_cast<const OPENFILENAMEA*>(lParam)->lCustData);
    return static_cast<UINT_PTR>(Dispatch(starting, dialog, message, wParam, lParam));
}

INT_PTR BoundDialog::Dispatch(BoundDialog* starting, HWND dialog, UINT message, WPARAM wParam,
                              LPARAM lParam) {
    // m_window is set only if the property could be stored. Otherwise the dialog runs on without
    // an object and Window() stays null.
    if (starting != nullptr && SetPropA(dialog, kDialogObject, starting))
        starting->m_window = dialog;
    BoundDialog* self = BoundObject<BoundDialog>(dialog, kDialogObject);
    if (self == nullptr)
        return FALSE;
    INT_PTR result = FALSE;
    try {
        // self is used again below after an exception and at WM_NCDESTROY, so a handler must not
        // delete its own object in those cases.
        result = self->Handle(message, wParam, lParam);
    } catch (const std::exception&) {
        self->OnHandlerFailed();
        result = TRUE;
    }
    // Unbinds after the handler, so that the last message still reaches the object with Window()
    // set.
    if (message == WM_NCDESTROY)
        self->Unbind();
    return result;
}

INT_PTR BoundDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    default:
        return OnMessage(message, wParam, lParam);
    }
}

void BoundDialog::Unbind() {
    // The property is removed only if it still holds this object, so another object's binding is
    // left alone. A repeated call finds m_window null and does nothing, which lets the destructor
    // follow an earlier unbinding.
    if (m_window != nullptr && BoundObject<BoundDialog>(m_window, kDialogObject) == this)
        RemovePropA(m_window, kDialogObject);
    m_window = nullptr;
}

BoundWindow::~BoundWindow() {
    Unbind();
}

HWND BoundWindow::Create(DWORD exStyle, const char* className, const char* title, DWORD style,
                         int x, int y, int width, int height, HWND owner, HINSTANCE instance) {
    // Comes back as lpCreateParams in WM_NCCREATE. This binds only if className was registered
    // with Procedure.
    return CreateWindowExA(exStyle, className, title, style, x, y, width, height, owner, nullptr,
                           instance, this);
}

LRESULT BoundWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(m_window, message, wParam, lParam);
}

LRESULT CALLBACK BoundWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window may get messages such as WM_GETMINMAXINFO even before this one; they find no object
    // and get default processing.
    if (message == WM_NCCREATE) {
        auto* starting = static_cast<BoundWindow*>(
            reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
        // The parameter is null for a window of such a class that was made without an object.
        if (starting != nullptr && SetPropA(window, kWindowObject, starting))
            starting->m_window = window;
    }
    BoundWindow* self = BoundObject<BoundWindow>(window, kWindowObject);
    if (self == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = self->OnMessage(message, wParam, lParam);
    // The result is already in hand, so unbinding here does not change the answer to the last
    // message.
    if (message == WM_NCDESTROY)
        self->Unbind();
    return result;
}

void BoundWindow::Unbind() {
    if (m_window != nullptr && BoundObject<BoundWindow>(m_window, kWindowObject) == this)
        RemovePropA(m_window, kWindowObject);
    m_window = nullptr;
}
