// The wizard's kind page and the file kind table agree: the page's template, read from the
// built program, has one automatic radio button per kind, with the kind's id and label, and no
// other. A kind added to the table without its button (or the other way round) fails here.
#include "FileKindTable.h"
#include "ResourceIds.h"
#include "Win32Owners.h"
#include "ZendrelFixture.h"

#include <map>

namespace {

INT_PTR CALLBACK NoHandling(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// The program's file loaded as data, freed when the owner goes.
class ProgramResources {
public:
    explicit ProgramResources(const std::string& path)
        : m_module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}

    // The dialog template id, or null.
    const DLGTEMPLATE* Dialog(int id) const {
        if (!m_module.IsValid())
            return nullptr;
        HRSRC found = FindResourceA(m_module.Get(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));
        HGLOBAL loaded = found != nullptr ? LoadResource(m_module.Get(), found) : nullptr;
        return loaded != nullptr ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
    }

private:
    ModuleHandle m_module;
};

struct Buttons {
    HWND page = nullptr;
    std::map<int, std::string> radios; // id -> text of every automatic radio button
};

BOOL CALLBACK CollectRadio(HWND child, LPARAM context) {
    Buttons& buttons = *reinterpret_cast<Buttons*>(context);
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (lstrcmpiA(className, "Button") == 0 && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        buttons.radios[GetDlgCtrlID(child)] = ControlText(buttons.page, GetDlgCtrlID(child));
    return TRUE;
}

TEST(KindPage, OneButtonPerKindWithTheKindsIdAndLabel) {
    ProgramResources program(ZendrelPath());
    const DLGTEMPLATE* kindPage = program.Dialog(IDD_PAGE_KIND);
    ASSERT_NE(kindPage, nullptr) << ZendrelPath();
    // The page is a child window: it is made inside a hidden window of the test's own.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    HWND page = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), kindPage, parent,
                                           NoHandling, 0);
    ASSERT_NE(page, nullptr);
    Buttons buttons;
    buttons.page = page;
    EnumChildWindows(page, CollectRadio, reinterpret_cast<LPARAM>(&buttons));
    DestroyWindow(page);
    DestroyWindow(parent);

    EXPECT_EQ(buttons.radios.size(), kFileKindCount);
    for (const FileKindRow& kind : kFileKinds) {
        SCOPED_TRACE(kind.label);
        auto button = buttons.radios.find(kind.id);
        ASSERT_NE(button, buttons.radios.end());
        EXPECT_EQ(button->second, kind.label);
    }
}

} // namespace
