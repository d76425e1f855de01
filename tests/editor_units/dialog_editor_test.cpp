// The UserDialog editor met as a user meets it: opened on another thread over an edit
// control holding a macro, driven from the test thread through window messages, mouse
// and keys, closed by Save, Esc or the system close; the macro text is read afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "../host/gui_support.h"
#include "dialog_editor/dialog_editor.h"
#include "dialog_editor/dialog_editor_ids.h"
#include "dialog_editor/mockup_geometry.h"
#include "editor/basic_editor.h"

namespace {

using qv::dialog_editor::UnitScale;

constexpr UINT kBarIsEnabled = WM_USER + 1;
constexpr UINT kBarIsRaised = WM_USER + 2;

void RegisterBars() {
    static bool registered = qv::editor::RegisterEditorClasses(GetModuleHandleW(nullptr));
    (void)registered;
}

// A top-level window with a multi-line edit holding the macro, on a thread of its own
// that opens the dialog editor on the caret's line and keeps what it left behind.
class Session {
public:
    Session(std::wstring macro, int caretLine, DWORD areaStyle = 0)
        : text(std::move(macro)), ready(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          worker([this, caretLine, areaStyle] { Run(caretLine, areaStyle); }) {
        WaitForSingleObject(ready, 10000);
        editor = FindEditor(8000);
    }
    ~Session() {
        // A test that failed half-way leaves the editor open: close it without saving.
        for (int i = 0; i < 3 && !Finished(200); ++i) {
            if (HWND box = Box(L"UserDialog Editor")) PostMessageW(box, WM_COMMAND, IDNO, 0);
            else if (IsWindow(editor)) PostMessageW(editor, WM_COMMAND, IDCANCEL, 0);
        }
        worker.Join(10000);
        CloseHandle(ready);
    }

    // The editor window: a dialog captioned "UserDialog Editor" of this process.
    static HWND FindEditor(DWORD timeoutMs) {
        HWND found = nullptr;
        gui::WaitFor([&] { return (found = Top(L"UserDialog Editor")) != nullptr; }, timeoutMs);
        return found;
    }
    // A visible dialog of the process with that caption other than the editor.
    HWND Box(const wchar_t *caption) const {
        HWND found = Top(caption, editor);
        return found;
    }
    HWND WaitForBox(const wchar_t *caption, DWORD timeoutMs = 5000) const {
        HWND found = nullptr;
        gui::WaitFor([&] { return (found = Box(caption)) != nullptr; }, timeoutMs);
        return found;
    }

    bool Finished(DWORD timeoutMs = 5000) { return gui::WaitFor([this] { return done.load(); }, timeoutMs); }

    void Post(int command) const { PostMessageW(editor, WM_COMMAND, command, 0); }
    void Settle() const {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(editor, WM_NULL, 0, 0, SMTO_NORMAL, 3000, &ignored);
        gui::WaitFor([] { return false; }, 60);
        SendMessageTimeoutW(editor, WM_NULL, 0, 0, SMTO_NORMAL, 3000, &ignored);
    }
    void Run(int command) const {
        Post(command);
        Settle();
    }
    std::wstring Status() const { return gui::TextOf(GetDlgItem(editor, QV_DLGEDIT_STATUS)); }
    HWND Tools() const { return GetDlgItem(editor, QV_DLGEDIT_TOOLS); }
    HWND Commands() const { return GetDlgItem(editor, QV_DLGEDIT_COMMANDS); }

    HWND DialogFrame() const {
        for (HWND child : gui::Children(editor))
            if (gui::ClassOf(child) == L"_QV_MC_Grab") return child;
        return nullptr;
    }
    HWND View() const {
        std::vector<HWND> children = gui::Children(DialogFrame());
        return children.empty() ? nullptr : children[0];
    }
    // The item frames in item order (the last created lies on top).
    std::vector<HWND> ItemFrames() const {
        std::vector<HWND> frames = gui::Children(View());
        std::reverse(frames.begin(), frames.end());
        return frames;
    }
    UnitScale Scale() const {
        RECT base{0, 0, 4, 8};
        MapDialogRect(editor, &base);
        return UnitScale(base.right, base.bottom);
    }
    // A key as the mock-up receives it (without Shift or Ctrl).
    void Key(UINT key) const {
        PostMessageW(View(), WM_KEYDOWN, key, 0);
        Settle();
    }
    // A press at a point of the dialog in units, dragged by pixels, then released; the
    // messages go where the mouse would send them, the mock-up's dialog view.
    void Drag(int ux, int uy, int dx, int dy) const {
        UnitScale scale = Scale();
        DragPixels(scale.PixelsX(ux), scale.PixelsY(uy), dx, dy);
    }
    // The same from a point in the dialog view's client pixels.
    void DragPixels(int x, int y, int dx, int dy) const {
        HWND view = View();
        PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageW(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx / 2, y + dy / 2));
        PostMessageW(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y + dy));
        PostMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y + dy));
        Settle();
        // A later press on the same element must not count as the second of a double click.
        gui::WaitFor([] { return false; }, 650);
    }
    // Chooses a tool and drags a new item from unit corner (ux, uy) by (uw, uh) units.
    void AddItem(int tool, int ux, int uy, int uw, int uh) const {
        Run(tool);
        UnitScale scale = Scale();
        Drag(ux, uy, scale.PixelsX(ux + uw) - scale.PixelsX(ux), scale.PixelsY(uy + uh) - scale.PixelsY(uy));
    }
    // Saves and waits for the editor to close; true when it did.
    bool Save() {
        Post(qv::dialog_editor::kClosedSaved);
        return Finished();
    }

    HWND editor = nullptr;
    HWND area = nullptr;
    std::wstring text;
    std::atomic<bool> done{false};
    std::atomic<int> result{-1};
    int caretLineAfter = 0;

private:
    struct Search {
        const wchar_t *caption;
        HWND except;
        HWND found;
    };
    static BOOL CALLBACK Visit(HWND window, LPARAM data) {
        auto *s = reinterpret_cast<Search *>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != GetCurrentProcessId() || window == s->except || !IsWindowVisible(window)) return TRUE;
        if (gui::ClassOf(window) != L"#32770" || gui::TextOf(window) != s->caption) return TRUE;
        s->found = window;
        return FALSE;
    }
    static HWND Top(const wchar_t *caption, HWND except = nullptr) {
        Search search{caption, except, nullptr};
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    void Run(int caretLine, DWORD areaStyle) {
        RegisterBars();
        host = CreateWindowExW(0, L"#32770", L"Macro host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 300,
                               nullptr, nullptr, nullptr, nullptr);
        area = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(),
                               WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL |
                                   areaStyle,
                               0, 0, 480, 260, host, nullptr, nullptr, nullptr);
        LRESULT at = SendMessageW(area, EM_LINEINDEX, caretLine - 1, 0);
        SendMessageW(area, EM_SETSEL, at, at);
        SetEvent(ready);
        result = qv::dialog_editor::RunDialogEditor(area);
        text = gui::TextOf(area);
        DWORD start = 0, end = 0;
        SendMessageW(area, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        caretLineAfter = static_cast<int>(SendMessageW(area, EM_LINEFROMCHAR, start, 0)) + 1;
        DestroyWindow(host);
        done = true;
    }

    HWND host = nullptr;
    HANDLE ready;
    gui::Worker worker;
};

// A macro around one dialog in the editor's own form.
const wchar_t kMacro[] =
    L"Sub Main\r\n"
    L"\tBegin Dialog UserDialog 300,140,\"Order\" ' the order form\r\n"
    L"\t\tText 10,7,80,14,\"Name:\",.Label\r\n"
    L"\t\tTextBox 100,7,180,14,.Name\r\n"
    L"\t\tCheckBox 10,28,130,14,\"Gift wrap\",.Gift\r\n"
    L"\t\tOptionGroup .Speed\r\n"
    L"\t\t\tOptionButton 10,49,90,14,\"Post\",.Post\r\n"
    L"\t\t\tOptionButton 10,63,90,14,\"Courier\",.Courier\r\n"
    L"\t\tOKButton 100,105,90,21\r\n"
    L"\tEnd Dialog\r\n"
    L"\tDim dlg As UserDialog\r\n"
    L"\tDialog dlg\r\n"
    L"End Sub\r\n";

// kMacro with one line replaced (1-based line of the macro).
std::wstring Replaced(int line, const std::wstring &with) {
    std::wstring macro = kMacro;
    size_t at = 0;
    for (int n = 1; n < line; ++n) at = macro.find(L"\r\n", at) + 2;
    size_t end = macro.find(L"\r\n", at) + 2;
    return macro.substr(0, at) + with + macro.substr(end);
}

TEST(DialogEditorWindow, RoundTripsOfATableOfEdits) {
    struct Case {
        const char *name;
        std::wstring macro;
        int caret;
        std::function<void(Session &)> edit;
        std::wstring expected;
    };
    const std::wstring loose =
        L"Begin Dialog UserDialog 200 , 100\r\n  ListBox 10,10,80,50, ListArray$(), .Items\r\nEnd Dialog\r\n";
    const Case cases[] = {
        {"unchanged", kMacro, 3, [](Session &) {}, kMacro},
        // An unchanged block is not rewritten, whatever its spacing.
        {"unchanged loose", loose, 2, [](Session &) {}, loose},
        {"moved", kMacro, 2,
         [](Session &s) {
             UnitScale scale = s.Scale();
             s.Drag(100, 35, scale.PixelsX(50), scale.PixelsY(14));  // the CheckBox
         },
         Replaced(5, L"\t\tCheckBox 60,42,130,14,\"Gift wrap\",.Gift\r\n")},
        {"resized", kMacro, 9,  // the OKButton selected from the caret line
         [](Session &s) {
             UnitScale scale = s.Scale();
             RECT ok = scale.Pixels({100, 105, 90, 21});  // its bottom-right handle
             s.DragPixels(ok.right + 2, ok.bottom + 2, scale.PixelsX(20), scale.PixelsY(7));
         },
         Replaced(9, L"\t\tOKButton 100,105,110,28\r\n")},
        {"deleted", kMacro, 2,
         [](Session &s) {
             s.Key(VK_TAB);     // the Text
             s.Key(VK_TAB);     // the TextBox
             s.Key(VK_DELETE);  // selects the Text behind it
         },
         Replaced(4, L"")},
        {"loose made canonical", loose, 2,
         [](Session &s) {
             s.Key(VK_END);
             s.Run(qv::dialog_editor::kBehindCommand);  // nothing behind: no change
             s.AddItem(static_cast<int>(qv::dialog_editor::ItemKind::OKButton), 100, 70, 60, 21);
         },
         L"\tBegin Dialog UserDialog 200,100\r\n\t\tListBox 10,10,80,50,ListArray(),.Items\r\n"
         L"\t\tOKButton 100,70,60,21\r\n\tEnd Dialog\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session session(c.macro, c.caret);
        ASSERT_NE(session.editor, nullptr);
        c.edit(session);
        ASSERT_TRUE(session.Save());
        EXPECT_EQ(session.result, qv::dialog_editor::kClosedSaved);
        EXPECT_EQ(session.text, c.expected);
    }
}

// Every kind of item in one dialog, as the editor shows it.
const wchar_t kEveryKind[] =
    L"Sub Main\r\n"
    L"\tBegin Dialog UserDialog 400,217,\"Shipping Options\",.ShipFunc\r\n"
    L"\t\tText 20,10,90,14,\"&Customer:\",.CustomerLabel\r\n"
    L"\t\tTextBox 120,7,260,21,.Customer\r\n"
    L"\t\tGroupBox 20,35,170,84,\"Speed\",.SpeedBox\r\n"
    L"\t\tOptionGroup .Speed\r\n"
    L"\t\t\tOptionButton 30,56,140,14,\"Standard post\",.Standard\r\n"
    L"\t\t\tOptionButton 30,77,140,14,\"Courier\",.Courier\r\n"
    L"\t\tCheckBox 30,98,140,14,\"Gift wrap\",.Gift\r\n"
    L"\t\tListBox 210,42,170,77,Countries(),.Country\r\n"
    L"\t\tComboBox 20,126,170,49,Carriers(),.Carrier\r\n"
    L"\t\tDropListBox 210,126,170,70,Zones(),.Zone\r\n"
    L"\t\tPushButton 20,189,90,21,\"&Rates...\",.Rates\r\n"
    L"\t\tOKButton 190,189,90,21\r\n"
    L"\t\tCancelButton 290,189,90,21\r\n"
    L"\tEnd Dialog\r\n"
    L"End Sub\r\n";

TEST(DialogEditorWindow, ShowsEveryKindAsAFinishedTool) {
    Session session(kEveryKind, 4);  // the TextBox selected
    ASSERT_NE(session.editor, nullptr);
    session.Settle();
    EXPECT_EQ(session.Status(), L"1: TextBox 120,7,260,21,.Customer");
    EXPECT_FALSE(gui::SaveScreenshot(session.editor, "dialog_editor_every_kind").empty());
    session.Run(qv::dialog_editor::kSelectTool + 5);  // the OptionButton tool
    EXPECT_FALSE(gui::SaveScreenshot(session.editor, "dialog_editor_add_tool").empty());
    session.Post(IDCANCEL);
    EXPECT_TRUE(session.Finished());
    EXPECT_EQ(session.text, kEveryKind);
}

}  // namespace
