// The UserDialog editor met as a user meets it: opened on another thread over an edit
// control holding a macro, driven from the test thread through window messages, mouse
// and keys, closed by Save, Esc or the system close; the macro text is read afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../host/gui_support.h"
#include "../host/help_engine.h"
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
    // A visible dialog of the process with that caption (null: any) other than the editor.
    HWND Box(const wchar_t *caption) const {
        HWND found = Top(caption, editor);
        return found;
    }
    HWND WaitForBox(const wchar_t *caption, DWORD timeoutMs = 5000) const {
        HWND found = nullptr;
        gui::WaitFor([&] { return (found = Box(caption)) != nullptr; }, timeoutMs);
        return found;
    }

    // Closing a window under this display takes up to two seconds each, and a close may
    // end a box, the editor and the host one after another.
    bool Finished(DWORD timeoutMs = 15000) { return gui::WaitFor([this] { return done.load(); }, timeoutMs); }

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
        if (gui::ClassOf(window) != L"#32770" || (s->caption && gui::TextOf(window) != s->caption)) return TRUE;
        s->found = window;
        return FALSE;
    }
    static HWND Top(const wchar_t *caption, HWND except = nullptr) {
        Search search{caption, except, nullptr};
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // A plain frame: a dialog would select the whole edit when it gets the focus back.
    static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    void Run(int caretLine, DWORD areaStyle) {
        RegisterBars();
        static ATOM hostClass = [] {
            WNDCLASSW type = {};
            type.lpfnWndProc = HostProc;
            type.hInstance = GetModuleHandleW(nullptr);
            type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            type.lpszClassName = L"DialogEditorTestHost";
            return RegisterClassW(&type);
        }();
        (void)hostClass;
        host = CreateWindowExW(0, L"DialogEditorTestHost", L"Macro host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 300,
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


// A left click of the mouse itself at a point of the screen.
void Click(POINT screen) {
    SetCursorPos(screen.x, screen.y);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info = {sizeof(info)};
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        if (auto *from = static_cast<const wchar_t *>(GlobalLock(memory))) {
            text = from;
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return text;
}

// The text of a message box: its static that is not the icon.
std::wstring BoxText(HWND box) {
    for (HWND child : gui::Children(box))
        if (gui::ClassOf(child) == L"Static" && !gui::TextOf(child).empty()) return gui::TextOf(child);
    return L"";
}

void SetText(HWND control, const wchar_t *text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 3000, &ignored);
}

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

// Each tool adds its kind in front of the selection with its names, snapped to the grid;
// the new dialog and the two lines that declare and show it go in at the caret line.
TEST(DialogEditorWindow, EveryToolAddsItsKindToANewDialog) {
    Session session(L"Sub Main\r\nEnd Sub\r\n", 2);
    ASSERT_NE(session.editor, nullptr);
    EXPECT_EQ(session.Status(), L"Begin Dialog UserDialog 400,203");
    struct Case {
        int tool;
        const wchar_t *status;
    };
    const Case cases[] = {
        {202, L"0: Text 10,7,90,14,\"Field1\",.Field1"},
        {203, L"1: TextBox 10,28,90,14,.Field2"},
        {204, L"2: GroupBox 10,49,90,14,\"Field3\",.Field3"},
        {205, L"3: CheckBox 10,70,90,14,\"Field4\",.Field4"},
        {206, L"5: OptionButton 10,91,90,14,\"Field5\",.Field5"},
        {207, L"6: ComboBox 10,112,90,14,ListArray(),.Field6"},
        {208, L"7: ListBox 200,7,90,14,ListArray(),.Field7"},
        {209, L"8: DropListBox 200,28,90,14,ListArray(),.Field8"},
        {210, L"9: [1] PushButton 200,49,90,14,\"Field9\",.Field9"},
        {211, L"10: OKButton 200,70,90,14"},
        {212, L"11: CancelButton 200,91,90,14"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        EXPECT_EQ(SendMessageW(session.Tools(), kBarIsEnabled, c.tool, 0), 1);
        int x = n < 6 ? 10 : 200, y = 7 + 21 * (n < 6 ? n : n - 6);
        session.AddItem(c.tool, x, y, 90, 14);
        EXPECT_EQ(session.Status(), c.status);
        // The tool goes back to select, which is shown pressed.
        EXPECT_EQ(SendMessageW(session.Tools(), kBarIsRaised, 201, 0), 0);
        EXPECT_EQ(SendMessageW(session.Tools(), kBarIsRaised, c.tool, 0), 1);
        ++n;
    }
    // One OKButton and one CancelButton at most.
    EXPECT_EQ(SendMessageW(session.Tools(), kBarIsEnabled, 211, 0), 0);
    EXPECT_EQ(SendMessageW(session.Tools(), kBarIsEnabled, 212, 0), 0);
    EXPECT_FALSE(gui::SaveScreenshot(session.editor, "dialog_editor_every_tool").empty());
    ASSERT_TRUE(session.Save());
    std::wstring block = L"\tBegin Dialog UserDialog 400,203\r\n";
    for (const Case &c : cases) {
        std::wstring line = c.status;
        line = line.substr(line.find(L": ") + 2);
        if (line[0] == L'[') line = line.substr(line.find(L"] ") + 2);
        if (c.tool == 206) block += L"\t\tOptionGroup .Group1\r\n\t\t\t" + line + L"\r\n";
        else block += L"\t\t" + line + L"\r\n";
    }
    block += L"\tEnd Dialog\r\n";
    EXPECT_EQ(session.text, L"Sub Main\r\n" + block + L"\tDim dlg As UserDialog\r\n\tDialog dlg\r\nEnd Sub\r\n");
    EXPECT_EQ(session.caretLineAfter, 2 + 1 + 11);  // the CancelButton's line
}

// An unchanged new dialog writes nothing; neither does a block without its End Dialog.
TEST(DialogEditorWindow, NothingIsWrittenWithoutAChangeOrAnEnd) {
    {
        Session session(L"Sub Main\r\nEnd Sub\r\n", 1);
        ASSERT_NE(session.editor, nullptr);
        ASSERT_TRUE(session.Save());
        EXPECT_EQ(session.text, L"Sub Main\r\nEnd Sub\r\n");
    }
    const wchar_t open[] = L"Sub Main\r\n\tBegin Dialog UserDialog 200,100\r\n\t\tOKButton 10,10,60,21\r\n"
                           L"\tDim dlg As UserDialog\r\n\tDialog dlg\r\nEnd Sub\r\n";
    Session session(open, 3);
    ASSERT_NE(session.editor, nullptr);  // the box that says why it does not open
    EXPECT_EQ(BoxText(session.editor), L"The dialog block has no End Dialog line; it is left as it stands.");
    PostMessageW(session.editor, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(session.Finished());
    EXPECT_EQ(session.result, qv::dialog_editor::kNotOpened);
    EXPECT_EQ(session.text, open);
}

// The editor's children, the frames holding the real controls of each kind, and a
// click of the mouse on a control, which selects its item and leaves the focus with
// the mock-up.
TEST(DialogEditorWindow, MockupIsATreeOfFramesHoldingRealControls) {
    Session session(kEveryKind, 2);
    ASSERT_NE(session.editor, nullptr);
    struct Child {
        int id;
        const wchar_t *className;
        bool visible;
    };
    const Child children[] = {
        {QV_DLGEDIT_COMMANDS, L"_QuorvelToolbar", true}, {QV_DLGEDIT_STATUS, L"_QuorvelStatusbar", true},
        {QV_DLGEDIT_TOOLS, L"_QuorvelToolbar", true},    {QV_DLGEDIT_SELECT, L"_QV_MC_Select", true},
        {QV_DLGEDIT_STATIC, L"Static", false},           {QV_DLGEDIT_EDIT, L"Edit", false},
        {QV_DLGEDIT_BUTTON, L"Button", false},           {QV_DLGEDIT_COMBOBOX, L"ComboBox", false},
        {QV_DLGEDIT_LISTBOX, L"ListBox", false},         {IDCANCEL, L"Button", false},
    };
    for (const Child &c : children) {
        HWND child = GetDlgItem(session.editor, c.id);
        ASSERT_NE(child, nullptr) << c.id;
        EXPECT_EQ(gui::ClassOf(child), c.className) << c.id;
        EXPECT_EQ(IsWindowVisible(child) != 0, c.visible) << c.id;
    }
    EXPECT_EQ(gui::Children(session.editor)[0], GetDlgItem(session.editor, QV_DLGEDIT_SELECT)) << "on top";
    RECT commands = gui::ClientRectIn(session.Commands()), tools = gui::ClientRectIn(session.Tools());
    EXPECT_EQ(commands.bottom - commands.top, 28);
    EXPECT_EQ(tools.right - tools.left, 60);
    HWND view = session.View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(gui::ClassOf(view), L"_QV_MC_DialogView");
    EXPECT_EQ(gui::TextOf(view), L"Shipping Options");
    EXPECT_NE(GetWindowLongW(view, GWL_STYLE) & WS_CAPTION, 0);
    struct Item {
        const wchar_t *className;
        const wchar_t *text;
        DWORD buttonStyle;  // BS_ type for buttons
        int entries;        // list entries, -1 for none
    };
    const Item items[] = {
        {L"Static", L"&Customer:", 0, -1},     {L"Edit", L".Customer", 0, -1},
        {L"Button", L"Speed", BS_GROUPBOX, -1}, {L"Button", L"Standard post", BS_RADIOBUTTON, -1},
        {L"Button", L"Courier", BS_RADIOBUTTON, -1}, {L"Button", L"Gift wrap", BS_CHECKBOX, -1},
        {L"ListBox", L"", 0, 19},              {L"ComboBox", L".Carrier", 0, 19},
        {L"ComboBox", L".Zone", 0, 19},         {L"Button", L"&Rates...", BS_PUSHBUTTON, -1},
        {L"Button", L"OK", BS_PUSHBUTTON, -1},  {L"Button", L"Cancel", BS_PUSHBUTTON, -1},
    };
    std::vector<HWND> frames = session.ItemFrames();
    ASSERT_EQ(frames.size(), std::size(items));
    UnitScale scale = session.Scale();
    const qv::dialog_editor::UnitRect rects[] = {
        {20, 10, 90, 14},   {120, 7, 260, 21},  {20, 35, 170, 84}, {30, 56, 140, 14},
        {30, 77, 140, 14},  {30, 98, 140, 14},  {210, 42, 170, 77}, {20, 126, 170, 49},
        {210, 126, 170, 70}, {20, 189, 90, 21}, {190, 189, 90, 21}, {290, 189, 90, 21},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gui::ClassOf(frames[i]), L"_QV_MC_Grab");
        std::vector<HWND> inside = gui::Children(frames[i]);
        ASSERT_EQ(inside.size(), 1u);
        HWND control = inside[0];
        EXPECT_EQ(gui::ClassOf(control), items[i].className);
        if (items[i].className != std::wstring(L"ComboBox") || i == 7)
            EXPECT_EQ(gui::TextOf(control), items[i].text);
        if (items[i].buttonStyle)
            EXPECT_EQ(GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK, items[i].buttonStyle);
        if (items[i].entries > 0) {
            bool list = items[i].className == std::wstring(L"ListBox");
            EXPECT_EQ(SendMessageW(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0), items[i].entries);
            EXPECT_EQ(SendMessageW(control, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0), 0);
        }
        RECT expected = scale.Pixels(rects[i]);
        bool edge = i == 1 || i == 6;
        if (edge) InflateRect(&expected, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
        RECT got = gui::ClientRectIn(frames[i]);
        EXPECT_EQ(got.left, expected.left);
        EXPECT_EQ(got.top, expected.top);
        EXPECT_EQ(got.right, expected.right);
        EXPECT_EQ(got.bottom, expected.bottom);
    }
    // The mouse on the list box's control selects the ListBox; the focus stays with the
    // mock-up, whose caption shows it.
    SetForegroundWindow(session.editor);
    session.Settle();
    RECT list;
    GetWindowRect(gui::Children(frames[6])[0], &list);
    Click({(list.left + list.right) / 2, (list.top + list.bottom) / 2});
    EXPECT_TRUE(gui::WaitFor([&] { return session.Status() == L"7: ListBox 210,42,170,77,Countries(),.Country"; }, 3000))
        << testing::PrintToString(session.Status());
    EXPECT_EQ(FocusOf(session.editor), view);
    EXPECT_EQ(SendMessageW(gui::Children(frames[6])[0], LB_GETCURSEL, 0, 0), 0);
    session.Post(IDCANCEL);
    EXPECT_TRUE(session.Finished());
}

// The mock-up's keys: tab stops (an option group is one), the option buttons of a
// group, first and last, reordering, copy, paste and delete.
TEST(DialogEditorWindow, KeysSelectReorderCopyPasteAndDelete) {
    Session session(kMacro, 2);
    ASSERT_NE(session.editor, nullptr);
    const std::wstring begin = L"Begin Dialog UserDialog 300,140,\"Order\" ' the order form";
    const wchar_t *text = L"0: Text 10,7,80,14,\"Name:\",.Label";
    const wchar_t *post = L"4: OptionButton 10,49,90,14,\"Post\",.Post";
    const wchar_t *courier = L"5: OptionButton 10,63,90,14,\"Courier\",.Courier";
    const wchar_t *ok = L"6: OKButton 100,105,90,21";
    struct Step {
        UINT key;
        std::wstring status;
    };
    const Step steps[] = {
        {VK_TAB, text},
        {VK_TAB, L"1: TextBox 100,7,180,14,.Name"},
        {VK_TAB, L"2: CheckBox 10,28,130,14,\"Gift wrap\",.Gift"},
        {VK_RIGHT, L"2: CheckBox 10,28,130,14,\"Gift wrap\",.Gift"},  // not an option button
        {VK_TAB, post},
        {VK_DOWN, courier},
        {VK_RIGHT, courier},  // the group's last button
        {VK_UP, post},
        {VK_TAB, ok},
        {VK_TAB, begin},
        {VK_END, ok},
        {VK_HOME, text},
    };
    for (const Step &step : steps) {
        session.Key(step.key);
        EXPECT_EQ(session.Status(), step.status) << step.key;
    }
    EXPECT_EQ(SendMessageW(session.Commands(), kBarIsEnabled, 227, 0), 0);  // nothing behind
    EXPECT_EQ(SendMessageW(session.Commands(), kBarIsEnabled, 226, 0), 1);
    // Keys with Ctrl and Shift, typed for real to the editor in front.
    SetForegroundWindow(session.editor);
    session.Settle();
    struct Typed {
        std::initializer_list<WORD> keys;
        std::wstring status;
    };
    const Typed typed[] = {
        {{VK_CONTROL, VK_UP}, L"1: Text 10,7,80,14,\"Name:\",.Label"},  // in front of the TextBox
        {{VK_SHIFT, VK_TAB}, L"0: TextBox 100,7,180,14,.Name"},
        {{VK_CONTROL, 'C'}, L"0: TextBox 100,7,180,14,.Name"},
        {{VK_CONTROL, 'V'}, L"1: TextBox 110,14,180,14,.Name2"},  // moved off the copied one
        {{VK_DELETE}, L"0: TextBox 100,7,180,14,.Name"},
        {{VK_SHIFT, VK_INSERT}, L"1: TextBox 110,14,180,14,.Name2"},
        {{VK_SHIFT, VK_DELETE}, L"0: TextBox 100,7,180,14,.Name"},  // cut
        {{VK_CONTROL, VK_DOWN}, L"0: TextBox 100,7,180,14,.Name"},   // nothing behind it
    };
    for (const Typed &t : typed) {
        gui::PressKeys(t.keys);
        EXPECT_TRUE(gui::WaitFor([&] { return session.Status() == t.status; }, 3000))
            << testing::PrintToString(t.status) << " got " << testing::PrintToString(session.Status());
    }
    EXPECT_EQ(ClipboardText(), L"TextBox 110,14,180,14,.Name2\r\n");
    ASSERT_TRUE(session.Save());
    std::wstring expected = Replaced(3, L"\t\tTextBox 100,7,180,14,.Name\r\n");
    expected = expected.substr(0, expected.find(L"\t\tTextBox 100,7,180,14,.Name\r\n\t\tTextBox")) ;
    std::wstring swapped = kMacro;
    size_t label = swapped.find(L"\t\tText 10");
    size_t box = swapped.find(L"\t\tTextBox");
    size_t check = swapped.find(L"\t\tCheckBox");
    swapped = swapped.substr(0, label) + swapped.substr(box, check - box) + swapped.substr(label, box - label) +
              swapped.substr(check);
    EXPECT_EQ(session.text, swapped);
    EXPECT_EQ(session.caretLineAfter, 3);  // the TextBox, the first item
}

// The properties dialog of an item and of the dialog: which controls show, what a change
// does to the source, Next, and the skeleton of a new dialog function.
TEST(DialogEditorWindow, PropertiesEditItemsAndTheDialog) {
    Session session(kMacro, 5);  // the CheckBox
    ASSERT_NE(session.editor, nullptr);
    session.Key(VK_RETURN);
    HWND box = session.WaitForBox(L"Edit CheckBox Properties");
    ASSERT_NE(box, nullptr);
    struct Shown {
        int id;
        bool visible;
        const wchar_t *text;
    };
    const Shown checkBox[] = {
        {QV_PROP_LEFT, true, L"10"},      {QV_PROP_TOP, true, L"28"},        {QV_PROP_WIDTH, true, L"130"},
        {QV_PROP_HEIGHT, true, L"14"},    {QV_PROP_CAPTION, true, L"Gift wrap"}, {QV_PROP_ARRAY, false, nullptr},
        {QV_PROP_FIELD, true, L"Gift"},   {QV_PROP_FUNCTION, false, nullptr}, {QV_PROP_GROUP, false, nullptr},
        {QV_PROP_TEXTBOX_KIND, false, nullptr}, {QV_PROP_CENTRED, false, nullptr}, {QV_PROP_COMMENT, true, L""},
        {QV_PROP_PREV, false, nullptr},   {QV_PROP_NEXT, false, nullptr},
    };
    for (const Shown &c : checkBox) {
        HWND control = GetDlgItem(box, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(IsWindowVisible(control) != 0, c.visible) << c.id;
        if (c.text) EXPECT_EQ(gui::TextOf(control), c.text) << c.id;
    }
    EXPECT_EQ(gui::TextOf(GetDlgItem(box, QV_PROP_LEFT + QV_PROP_LABEL)), L"&Left");
    EXPECT_FALSE(gui::SaveScreenshot(box, "dialog_editor_properties").empty());
    SetText(GetDlgItem(box, QV_PROP_WIDTH), L"1");
    SetText(GetDlgItem(box, QV_PROP_FIELD), L"1st Name!");
    SetText(GetDlgItem(box, QV_PROP_CAPTION), L"Say \"hi\"");
    SetText(GetDlgItem(box, QV_PROP_COMMENT), L"wrapped");
    PostMessageW(box, WM_COMMAND, QV_PROP_NEXT, 0);  // applies, then shows the next element
    ASSERT_TRUE(gui::WaitFor([&] { return gui::TextOf(box) == L"Edit OptionButton Properties"; }, 3000));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, QV_PROP_GROUP)));
    EXPECT_EQ(gui::TextOf(GetDlgItem(box, QV_PROP_GROUP)), L"Speed");
    // A new group name renames the whole group.
    SetText(GetDlgItem(box, QV_PROP_GROUP), L"Fast");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindow(box); }, 3000));
    session.Settle();
    EXPECT_EQ(session.Status(), L"4: OptionButton 10,49,90,14,\"Post\",.Post");
    // The dialog's own properties, opened with the right button on its empty area.
    UnitScale scale = session.Scale();
    PostMessageW(session.View(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(scale.PixelsX(250), scale.PixelsY(70)));
    box = session.WaitForBox(L"Edit UserDialog Properties");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, QV_PROP_FUNCTION)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, QV_PROP_FIELD)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, QV_PROP_CENTRED)));
    EXPECT_EQ(SendDlgItemMessageW(box, QV_PROP_CENTRED, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(gui::TextOf(GetDlgItem(box, QV_PROP_CAPTION)), L"Order");
    EXPECT_EQ(gui::TextOf(GetDlgItem(box, QV_PROP_COMMENT)), L" the order form");
    SetText(GetDlgItem(box, QV_PROP_FUNCTION), L"Order Func");
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);  // Cancel applies too
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindow(box); }, 3000));
    session.Settle();
    EXPECT_EQ(session.Status(), L"Begin Dialog UserDialog 300,140,\"Order\",.OrderFunc ' the order form");
    session.Post(qv::dialog_editor::kClosedSaved);
    HWND question = session.WaitForBox(L"UserDialog Editor");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(BoxText(question), L"Create the skelton dialog function?");
    PostMessageW(question, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(session.Finished());
    std::wstring expected = kMacro;
    auto replace = [&](const std::wstring &from, const std::wstring &to) {
        size_t at = expected.find(from);
        ASSERT_NE(at, std::wstring::npos) << testing::PrintToString(from);
        expected.replace(at, from.size(), to);
    };
    replace(L"\"Order\" ' the", L"\"Order\",.OrderFunc ' the");
    replace(L"CheckBox 10,28,130,14,\"Gift wrap\",.Gift", L"CheckBox 10,28,10,14,\"Say \"\"hi\"\"\",.stName 'wrapped");
    replace(L"OptionGroup .Speed", L"OptionGroup .Fast");
    expected += L"\r\nRem See DialogFunc help topic for more information.\r\nFunction OrderFunc(";
    EXPECT_EQ(session.text.substr(0, expected.size()), expected);
    EXPECT_NE(session.text.find(L"\t\tRem OrderFunc = True ' Continue getting idle actions\r\n\tEnd Select\r\n"
                                L"End Function\r\n"),
              std::wstring::npos);
}

// Closing: Esc without changes closes at once; with changes it asks, and Cancel keeps
// editing, No leaves the macro as it was, Yes writes it.
TEST(DialogEditorWindow, ClosingWithChangesAsksToSave) {
    {
        Session session(kMacro, 4);
        ASSERT_NE(session.editor, nullptr);
        session.Key(VK_ESCAPE);
        ASSERT_TRUE(session.Finished());
        EXPECT_EQ(session.result, IDCANCEL);
        EXPECT_EQ(session.caretLineAfter, 4);
    }
    struct Case {
        int answer;
        bool written;
    };
    for (const Case &c : {Case{IDNO, false}, Case{IDYES, true}}) {
        SCOPED_TRACE(c.answer);
        Session session(kMacro, 4);  // the TextBox
        ASSERT_NE(session.editor, nullptr);
        session.Key(VK_DELETE);  // selects the Text behind it
        PostMessageW(session.editor, WM_SYSCOMMAND, SC_CLOSE, 0);
        HWND question = session.WaitForBox(L"UserDialog Editor");
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(BoxText(question), L"Save changes?");
        EXPECT_FALSE(gui::SaveScreenshot(question, "dialog_editor_save_changes").empty());
        PostMessageW(question, WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(session.Finished(400)) << "Cancel keeps editing";
        session.Key(VK_ESCAPE);
        question = session.WaitForBox(L"UserDialog Editor");
        ASSERT_NE(question, nullptr);
        PostMessageW(question, WM_COMMAND, c.answer, 0);
        ASSERT_TRUE(session.Finished());
        EXPECT_EQ(session.text, c.written ? Replaced(4, L"") : std::wstring(kMacro));
        EXPECT_EQ(session.caretLineAfter, c.written ? 3 : 4);
    }
}

// The grid dialog shows the grid, limits its steps to 2 to 50 and its settings take
// effect on the next edit.
TEST(DialogEditorWindow, GridSettingsAreLimitedAndUsed) {
    Session session(kMacro, 5);  // the CheckBox
    ASSERT_NE(session.editor, nullptr);
    session.Post(qv::dialog_editor::kGridCommand);
    HWND grid = session.WaitForBox(L"Grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(gui::TextOf(GetDlgItem(grid, QV_GRID_HORIZONTAL)), L"10");
    EXPECT_EQ(gui::TextOf(GetDlgItem(grid, QV_GRID_VERTICAL)), L"7");
    EXPECT_EQ(SendDlgItemMessageW(grid, QV_GRID_SHOW, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageW(grid, QV_GRID_SNAP, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(gui::SaveScreenshot(grid, "dialog_editor_grid").empty());
    SetText(GetDlgItem(grid, QV_GRID_HORIZONTAL), L"1");
    SetText(GetDlgItem(grid, QV_GRID_VERTICAL), L"100");
    PostMessageW(grid, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindow(grid); }, 3000));
    session.Settle();
    session.Post(qv::dialog_editor::kGridCommand);
    grid = session.WaitForBox(L"Grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(gui::TextOf(GetDlgItem(grid, QV_GRID_HORIZONTAL)), L"2");
    EXPECT_EQ(gui::TextOf(GetDlgItem(grid, QV_GRID_VERTICAL)), L"50");
    SendDlgItemMessageW(grid, QV_GRID_SNAP, BM_SETCHECK, BST_UNCHECKED, 0);
    PostMessageW(grid, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindow(grid); }, 3000));
    session.Settle();
    // Without snapping a move keeps the units the mouse gave.
    UnitScale scale = session.Scale();
    session.Drag(100, 35, scale.PixelsX(8), 0);
    std::wstring status = session.Status();
    EXPECT_EQ(status.substr(0, 12), L"2: CheckBox ");
    EXPECT_NE(status, L"2: CheckBox 10,28,130,14,\"Gift wrap\",.Gift");
    EXPECT_NE(status.substr(12, 3), L"20,");
    session.Post(IDCANCEL);
    HWND question = session.WaitForBox(L"UserDialog Editor");
    ASSERT_NE(question, nullptr);
    PostMessageW(question, WM_COMMAND, IDNO, 0);
    EXPECT_TRUE(session.Finished());
}

bool InMenu(HWND window) {
    GUITHREADINFO info = {sizeof(info)};
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return (info.flags & GUI_INMENUMODE) != 0;
}

// The system menu's help texts, as the status bar shows them while an item is highlighted;
// an item of the platform's own without one shows "String not defined.".
std::wstring SystemText(UINT item) {
    static const std::pair<UINT, const wchar_t *> texts[] = {
        {SC_SIZE, L"Changes the window size"},
        {SC_MOVE, L"Changes the window position"},
        {SC_MINIMIZE, L"Reduces the window to an icon"},
        {SC_MAXIMIZE, L"Enlarges the window full size"},
        {SC_CLOSE, L"Quits UserDialog Editor and prompts to save an altered macro"},
        {SC_RESTORE, L"Restores the window to normal size"},
        {SC_TASKLIST, L"Switches to another task"}};
    for (const auto &[number, text] : texts)
        if (number == item) return text;
    return L"String not defined.";
}

// The highlighted item of a menu, or 0.
UINT Highlighted(HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (GetMenuState(menu, i, MF_BYPOSITION) & MF_HILITE) return GetMenuItemID(menu, i);
    return 0;
}

// The system menu opened from the keyboard and walked with the arrow keys: each item
// highlighted shows its text; a selection the menu loop takes passes the message filter
// (also one for a window inside the editor; popups clear the bar, an item without text
// says so); closing the menu gives the bar back to the selection.
TEST(DialogEditorWindow, MenuHelpShowsTheHighlightedItemsText) {
    Session session(kMacro, 4);
    ASSERT_NE(session.editor, nullptr);
    const std::wstring selected = session.Status();
    ASSERT_FALSE(selected.empty());
    PostMessageW(session.editor, WM_SYSCOMMAND, SC_KEYMENU, L' ');
    ASSERT_TRUE(gui::WaitFor([&] { return InMenu(session.editor); }, 5000));
    HMENU menu = GetSystemMenu(session.editor, FALSE);
    std::vector<UINT> seen;
    for (int i = 0; i < 8; ++i) {
        PostMessageW(session.editor, WM_KEYDOWN, VK_DOWN, 0);
        session.Settle();
        UINT item = Highlighted(menu);
        ASSERT_NE(item, 0u);
        EXPECT_EQ(session.Status(), SystemText(item)) << item;
        seen.push_back(item);
    }
    for (UINT wanted : {SC_MOVE, SC_CLOSE}) EXPECT_NE(std::find(seen.begin(), seen.end(), wanted), seen.end());
    EXPECT_FALSE(gui::SaveScreenshot(session.editor, "dialog_editor_menu_help").empty());
    struct Case {
        UINT item, flags;
        const wchar_t *status;
    } const cases[] = {
        {224, MF_STRING, L"Copy the selected item to the clipboard"},
        {0, MF_POPUP, L""},
        {999, MF_STRING, L"String not defined."},
        {SC_CLOSE, MF_STRING | MF_SYSMENU, L"Quits UserDialog Editor and prompts to save an altered macro"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        // Sent to the mock-up, whose own procedure ignores it: only the filter shows it.
        PostMessageW(session.View(), WM_MENUSELECT, MAKEWPARAM(c.item, c.flags), reinterpret_cast<LPARAM>(menu));
        EXPECT_TRUE(gui::WaitFor([&] { return session.Status() == c.status; }, 3000)) << session.Status();
    }
    ASSERT_TRUE(InMenu(session.editor));
    for (int i = 0; i < 3 && InMenu(session.editor); ++i) {
        PostMessageW(session.editor, WM_KEYDOWN, VK_ESCAPE, 0);
        gui::WaitFor([&] { return !InMenu(session.editor); }, 1000);
    }
    ASSERT_FALSE(InMenu(session.editor));
    EXPECT_TRUE(gui::WaitFor([&] { return session.Status() == selected; }, 3000)) << session.Status();
    EXPECT_FALSE(session.Finished(200));
    ASSERT_TRUE(session.Save());
    EXPECT_EQ(session.text, kMacro);
}

std::string OwnHelpFile() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file = path;
    return file.substr(0, file.rfind('.') + 1) + "HLP";
}

// F1 and command 200 ask the help engine for context 1 of the library's help file; F1
// with Ctrl is no help key; a help engine that refuses leaves the editor as it was, and
// closing tells the help engine to quit.
TEST(DialogEditorWindow, F1AsksTheHelpEngineForContextOne) {
    gui::HelpEngine engine;
    {
        Session session(kMacro, 4);
        ASSERT_NE(session.editor, nullptr);
        const std::wstring selected = session.Status();
        SetForegroundWindow(session.editor);
        ASSERT_TRUE(gui::WaitFor([&] { return GetForegroundWindow() == session.editor; }, 3000));
        session.Settle();
        gui::PressKeys({VK_F1});
        ASSERT_TRUE(engine.WaitForCount(1));
        gui::PressKeys({VK_CONTROL, VK_F1});
        session.Settle();
        session.Run(200);
        ASSERT_TRUE(engine.WaitForCount(2));
        gui::WaitFor([] { return false; }, 200);
        std::vector<gui::HelpRequest> asked = engine.Requests();
        ASSERT_EQ(asked.size(), 2u) << "Ctrl+F1 is no help key";
        for (const gui::HelpRequest &r : asked) {
            EXPECT_EQ(r.command, static_cast<UINT>(HELP_CONTEXT));
            EXPECT_EQ(r.data, 1);
            EXPECT_EQ(r.file, OwnHelpFile());
        }
        engine.answer = 0;
        session.Run(200);
        ASSERT_TRUE(engine.WaitForCount(3));
        session.Settle();
        EXPECT_FALSE(session.Finished(200));
        EXPECT_EQ(session.Status(), selected);
        EXPECT_EQ(session.Box(nullptr), nullptr);
        EXPECT_TRUE(IsWindowEnabled(session.editor));
        EXPECT_FALSE(gui::SaveScreenshot(session.editor, "dialog_editor_help").empty());
        engine.answer = 1;
        ASSERT_TRUE(session.Save());
        EXPECT_EQ(session.text, kMacro);
    }
    ASSERT_TRUE(engine.WaitForCount(4));
    EXPECT_EQ(engine.Requests().back().command, static_cast<UINT>(HELP_QUIT));
    EXPECT_EQ(engine.Requests().back().file, OwnHelpFile());
}

}  // namespace
