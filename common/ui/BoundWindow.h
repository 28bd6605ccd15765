// One way to bind a window or a dialog to the object that handles its messages. The object is
// stored in its window when the window is created (the creation parameter, or the open-file
// dialog's custom data for a hook), every later message goes to the object's named handlers, and
// the binding ends when the window ends or when the object goes first, whichever comes first.
// Nothing about a window is kept in a global.
//
// The object is kept in a window property rather than the window's user data: the system's own
// dialogs, extended by a hook, keep their user data for themselves.
#pragma once

#include <windows.h>

#include <commdlg.h>

// A dialog from a template (modal or modeless), or the system's open-file dialog extended by this
// object as its hook.
class BoundDialog {
public:
    BoundDialog(const BoundDialog&) = delete;
    BoundDialog& operator=(const BoundDialog&) = delete;
    // A dialog that is still there when its object goes is unbound: its messages are then left
    // unhandled. The dialog itself is not ended here.
    virtual ~BoundDialog();

    // The dialog while it is bound: from its initialisation to its end, else null.
    HWND Window() const { return m_window; }

protected:
    BoundDialog() = default;

    // The modal dialog of template templateId of instance, owned by owner, until it ends: the
    // value given to EndDialog (as DialogBoxParamA answers it: -1 or 0 when it cannot be made).
    INT_PTR RunModal(HINSTANCE instance, int templateId, HWND owner);
    // The same as a Unicode dialog, whose edits hold any character typed into them whatever the
    // ANSI code page (read them with GetDlgItemTextW).
    INT_PTR RunModalUnicode(HINSTANCE instance, int templateId, HWND owner);
    // The modeless dialog of template templateId, owned by (or, for a child template, placed in)
    // owner; bound before its initialisation handler runs. Null when it cannot be made.
    HWND CreateModeless(HINSTANCE instance, int templateId, HWND owner);
    // The system's old-style open-file dialog described by dialog, with this object as its hook
    // (its hook procedure and custom data are set here): GetOpenFileNameA's answer.
    bool RunOpenFileDialog(OPENFILENAMEA& dialog);

    // The handlers; each returns what the dialog procedure answers for its message.
    // Initialisation: TRUE lets the system give the focus to the first control.
    virtual INT_PTR OnInitDialog() { return TRUE; }
    // A command: id and notification code from the message's first parameter; true when handled.
    virtual bool OnCommand(WORD id, WORD code);
    // Every other message while the dialog is bound; nonzero when handled.
    virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A handler left by an exception (nothing may leave a dialog procedure that way): the
    // default ends the dialog with IDCANCEL.
    virtual void OnHandlerFailed();

private:
    static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    static UINT_PTR CALLBACK HookProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Binds at initialisation (object taken from there), dispatches while bound, unbinds at the
    // window's last message.
    static INT_PTR Dispatch(BoundDialog* starting, HWND dialog, UINT message, WPARAM wParam,
                            LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Unbind();

    HWND m_window = nullptr;
};

// A window of a class registered with BoundWindow::Procedure as its window procedure.
class BoundWindow {
public:
    BoundWindow(const BoundWindow&) = delete;
    BoundWindow& operator=(const BoundWindow&) = delete;
    // A window that is still there when its object goes is unbound: it then gets the system's
    // default processing only. The window itself is not destroyed here.
    virtual ~BoundWindow();

    // The window procedure of every class whose windows are made by Create.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The window while it is bound: from its creation to its end, else null.
    HWND Window() const { return m_window; }

protected:
    BoundWindow() = default;

    // CreateWindowExA with this object as the creation parameter; bound from the window's first
    // creation message on. Null when the window cannot be made.
    HWND Create(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                int width, int height, HWND owner, HINSTANCE instance);

    // Every message while the window is bound; the default is the system's default processing.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Unbind();

    HWND m_window = nullptr;
};
