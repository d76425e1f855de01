// User dialogs met as a user meets them: a macro shows its dialog on a worker thread;
// the test finds the window, checks every control against its definition line, clicks,
// types and selects through window messages, and reads back what the macro printed:
// its dialog function's calls (action, item, SuppValue) and the fields afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../unit/fake_callback.h"
#include "gui_support.h"
#include "quorvel.h"

namespace {

// A macro run on its own thread, from unit creation to release.
class DialogMacro {
public:
    explicit DialogMacro(std::wstring text)
        : text_(std::move(text)), worker_([this] { Run(); }) {}
    bool Join() { return worker_.Join(20000); }
    // Halts everything from the test's thread, as a host's Stop button does; the unit is
    // reachable while its dialog is open since the dialog's loop runs without the lock.
    bool HaltAll() {
        VARIANT_BOOL halted = 0;
        return unit_ && unit_->HaltAll(&halted) == S_OK;
    }
    long error = -1;
    std::vector<std::wstring> printed;
    std::vector<int> notifications;

private:
    void Run() {
        FakeCallBack callback;
        CODEUNIT created = QV_CreateCodeUnit();
        if (!created) return;
        auto *unit = static_cast<ICodeUnit *>(created);
        unit->SetCallBack(&callback);
        unit_ = unit;
        callback.macros[L"C:\\M\\dialog.qvb"] = text_;
        BSTR name = SysAllocString(L"C:\\M\\dialog.qvb");
        VARIANT_BOOL ok = 0;
        unit->Start(name, &ok);
        SysFreeString(name);
        VARIANT_BOOL active = 0;
        if (ok) unit->Run(0, &active);
        error = QV_ErrorNumber(unit);
        VARIANT_BOOL halted = 0;
        if (error) unit->HaltAll(&halted);
        unit_ = nullptr;
        unit->Release();
        notifications = callback.notifications;
        // Each Debug.Print line arrives with its line end.
        for (std::wstring line : callback.printed) {
            while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
            printed.push_back(line);
        }
    }

    std::wstring text_;
    ICodeUnit *volatile unit_ = nullptr;   // set while the worker's unit lives
    gui::Worker worker_;                   // last: it starts running at once
};

// Lines ended by CR LF, as the engine reads macros.
std::wstring Macro(std::initializer_list<const wchar_t *> lines) {
    std::wstring text;
    for (const wchar_t *line : lines) text.append(line).append(L"\r\n");
    return text;
}

HWND Control(HWND dialog, int identifier) { return GetDlgItem(dialog, identifier); }

void Click(HWND dialog, int identifier) { SendMessageW(Control(dialog, identifier), BM_CLICK, 0, 0); }

// The pixel rectangle the dialog gives an item: (x, 2y, w, 2h) mapped, halved
// horizontally, divided by 3 vertically, inflated by the kind's inflation.
RECT Expected(HWND dialog, int x, int y, int w, int h, int inflation) {
    RECT r = {x, 2 * y, x + w, 2 * (y + h)};
    MapDialogRect(dialog, &r);
    r.left /= 2;
    r.right /= 2;
    r.top /= 3;
    r.bottom /= 3;
    InflateRect(&r, inflation, inflation);
    return r;
}

std::wstring Joined(const std::vector<std::wstring> &lines) {
    std::wstring all;
    for (const std::wstring &line : lines) all.append(line).append(L"|");
    return all;
}

struct ControlRow {
    int identifier;
    const wchar_t *className;
    DWORD style;     // besides child and visible
    const wchar_t *text;
    int x, y, w, h, inflation;
};

}  // namespace

// Every kind of item: class, identifier, style bits, text and pixel rectangle as its
// definition line gives them, the default button, then OK copies the values back.
TEST(UserDialogWindow, ItemsAreCreatedAsDefinedAndOKCopiesTheValuesBack) {
    DialogMacro macro(Macro({
        L"Sub Main",
        L"    Dim fruits$(2)",
        L"    fruits(0) = \"Apple\": fruits(1) = \"Pear\": fruits(2) = \"Plum\"",
        L"    Begin Dialog UserDialog 20, 30, 300, 210, \"All items\"",
        L"        Text 10, 6, 80, 12, \"Your name:\", .Label",
        L"        TextBox 10, 20, 120, 14, .Who",
        L"        GroupBox 150, 6, 140, 60, \"Choose\"",
        L"        CheckBox 160, 18, 100, 14, \"Remember\", .Keep",
        L"        OptionGroup .Size",
        L"            OptionButton 160, 34, 60, 12, \"Small\"",
        L"            OptionButton 220, 34, 60, 12, \"Large\"",
        L"        ListBox 10, 40, 120, 50, fruits(), .Fruit",
        L"        DropListBox 10, 100, 120, 60, fruits(), .Pick",
        L"        ComboBox 150, 72, 120, 50, fruits(), .Typed",
        L"        TextBox 10, 120, 120, 14, .Secret, -1",
        L"        PushButton 10, 180, 60, 16, \"Apply\"",
        L"        OKButton 150, 180, 60, 16",
        L"        CancelButton 220, 180, 60, 16",
        L"    End Dialog",
        L"    Dim dlg As UserDialog",
        L"    dlg.Who = \"Ann\": dlg.Keep = 1: dlg.Size = 1: dlg.Fruit = 2: dlg.Pick = 1",
        L"    dlg.Typed = \"Fig\": dlg.Secret = \"pw\"",
        L"    Debug.Print Dialog(dlg)",
        L"    Debug.Print dlg.Who & \",\" & CStr(dlg.Keep) & \",\" & CStr(dlg.Size) & \",\" & CStr(dlg.Fruit) & \",\" & CStr(dlg.Pick) & \",\" & dlg.Typed",
        L"End Sub",
    }));
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"All items", 10000);
    ASSERT_NE(dialog, nullptr);

    const ControlRow rows[] = {
        {1001, L"Static", 0, L"Your name:", 10, 6, 80, 12, 0},
        {1002, L"Edit", 0x830080, L"Ann", 10, 20, 120, 14, 1},
        {1003, L"Button", 0x20007, L"Choose", 150, 6, 140, 60, 0},
        {1004, L"Button", 0x30003, L"Remember", 160, 18, 100, 14, 0},
        // The first button of a group starts it; the tab stop goes with the checked one.
        {1006, L"Button", 0x20009, L"Small", 160, 34, 60, 12, 0},
        {1007, L"Button", 0x10009, L"Large", 220, 34, 60, 12, 0},
        {1008, L"ListBox", 0xA30001, L"", 10, 40, 120, 50, 1},
        // A combo box keeps its border and scroll bar for its list, not for itself.
        {1009, L"ComboBox", 0x30003, L"Pear", 10, 100, 120, 60, 0},
        {1010, L"ComboBox", 0x30001, L"Fig", 150, 72, 120, 50, 0},
        {1011, L"Edit", 0x8300A0, L"pw", 10, 120, 120, 14, 1},
        // The first button in item order is the default push button.
        {1012, L"Button", 0x30001, L"Apply", 10, 180, 60, 16, 0},
        {1, L"Button", 0x30000, L"OK", 150, 180, 60, 16, 0},
        {2, L"Button", 0x30000, L"Cancel", 220, 180, 60, 16, 0},
    };
    for (const ControlRow &row : rows) {
        SCOPED_TRACE(row.identifier);
        HWND control = Control(dialog, row.identifier);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(_wcsicmp(gui::ClassOf(control).c_str(), row.className), 0) << gui::ClassOf(control).c_str();
        DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
        EXPECT_EQ(style & row.style, row.style) << std::hex << style;
        EXPECT_TRUE(style & WS_CHILD);
        EXPECT_TRUE(style & WS_VISIBLE);
        if (row.style & WS_BORDER)
            EXPECT_TRUE(GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        EXPECT_EQ(gui::TextOf(control), row.text);
        RECT at = gui::ClientRectIn(control);
        RECT expected = Expected(dialog, row.x, row.y, row.w, row.h, row.inflation);
        EXPECT_EQ(at.left, expected.left);
        EXPECT_EQ(at.top, expected.top);
        EXPECT_EQ(at.right - at.left, expected.right - expected.left);
        // Lists round their height to whole entries.
        if (_wcsicmp(row.className, L"ComboBox") != 0 && _wcsicmp(row.className, L"ListBox") != 0)
            EXPECT_EQ(at.bottom - at.top, expected.bottom - expected.top);
    }
    // The option group checks its value's button; the list boxes show the array.
    EXPECT_EQ(SendMessageW(Control(dialog, 1007), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Control(dialog, 1004), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Control(dialog, 1008), LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(Control(dialog, 1008), LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), 1012);
    // The client area is the definition's size mapped; not centred, since x and y are given.
    RECT client;
    GetClientRect(dialog, &client);
    RECT size = Expected(dialog, 0, 0, 300, 210, 0);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    gui::SaveScreenshot(dialog, "user_dialog_items");

    SetWindowTextW(Control(dialog, 1002), L"Bob");
    Click(dialog, 1006);
    Click(dialog, 1004);
    SetWindowTextW(Control(dialog, 1010), L"Kiwi");
    Click(dialog, IDOK);
    ASSERT_TRUE(macro.Join());
    EXPECT_EQ(macro.error, 0);
    ASSERT_EQ(macro.printed.size(), 2u) << Joined(macro.printed).c_str();
    EXPECT_EQ(macro.printed[0], L"-1%");
    EXPECT_EQ(macro.printed[1], L"Bob,0,0,2,1,Kiwi");
}

namespace {

// A dialog function that prints every call and keeps OK disabled until the text box
// has text; "Stay" keeps the dialog open.
std::wstring ProtocolMacro() {
    return Macro({
        L"Function Watch(item As String, action As Integer, supp As Integer) As Boolean",
        L"    Debug.Print \"call \" & CStr(action) & \" \" & item & \" \" & CStr(supp)",
        L"    If action = 1 Then DlgEnable \"OK\", False: DlgValue \"Keep\", 1",
        L"    If action = 3 Then DlgEnable \"OK\", Len(DlgText(\"Who\")) > 0",
        L"    If action = 2 And item = \"Stay\" Then Watch = True",
        L"End Function",
        L"",
        L"Sub Main",
        L"    Dim fruits$(1)",
        L"    fruits(0) = \"Apple\": fruits(1) = \"Pear\"",
        L"    Begin Dialog UserDialog 200, 150, \"Protocol\", .Watch",
        L"        TextBox 10, 10, 100, 14, .Who",
        L"        CheckBox 10, 30, 100, 14, \"Keep it\", .Keep",
        L"        ListBox 10, 50, 100, 40, fruits(), .Fruit",
        L"        PushButton 120, 10, 60, 16, \"Stay\"",
        L"        PushButton 120, 30, 60, 16, \"Leave\"",
        L"        OKButton 120, 50, 60, 16",
        L"        CancelButton 120, 70, 60, 16",
        L"    End Dialog",
        L"    Dim dlg As UserDialog",
        L"    dlg.Fruit = -1",
        L"    Debug.Print \"result \" & CStr(Dialog(dlg, -1))",
        L"    Debug.Print dlg.Who & \",\" & CStr(dlg.Keep) & \",\" & CStr(dlg.Fruit)",
        L"End Sub",
    });
}

}  // namespace

TEST(UserDialogWindow, TheDialogFunctionSeesEveryEventWithItsItemAndValue) {
    DialogMacro macro(ProtocolMacro());
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"Protocol", 10000);
    ASSERT_NE(dialog, nullptr);
    // Action 1 ran before the dialog was shown: OK disabled, the box checked.
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindowEnabled(Control(dialog, IDOK)); }, 3000));
    EXPECT_EQ(SendMessageW(Control(dialog, 1002), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDOK);

    // Typing calls nothing until the focus leaves the text box: then action 3 with the
    // text's length, and OK is enabled.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(dialog, 1001)), TRUE);
    for (wchar_t c : std::wstring(L"Zoe")) SendMessageW(Control(dialog, 1001), WM_CHAR, c, 1);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(dialog, 1002)), TRUE);
    ASSERT_TRUE(gui::WaitFor([&] { return IsWindowEnabled(Control(dialog, IDOK)) != 0; }, 3000));
    Click(dialog, 1002);

    // A click on the second entry of the list.
    HWND list = Control(dialog, 1003);
    RECT entry = {};
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&entry));
    LPARAM point = MAKELPARAM(entry.left + 2, entry.top + 2);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(list, WM_LBUTTONUP, 0, point);
    gui::SaveScreenshot(dialog, "user_dialog_protocol");

    Click(dialog, 1004);   // Stay: the function answers True
    ASSERT_TRUE(IsWindow(dialog));
    Click(dialog, IDOK);
    ASSERT_TRUE(macro.Join());
    EXPECT_EQ(macro.error, 0);
    std::wstring calls = Joined(macro.printed);
    EXPECT_NE(calls.find(L"call 1  0|"), std::wstring::npos) << calls.c_str();
    EXPECT_NE(calls.find(L"call 4 Who -1|"), std::wstring::npos) << calls.c_str();
    // A button's focus notification is posted, so it may come after the click.
    EXPECT_NE(calls.find(L"call 3 Who 3|"), std::wstring::npos) << calls.c_str();
    EXPECT_NE(calls.find(L"call 4 Keep 0|"), std::wstring::npos) << calls.c_str();
    EXPECT_NE(calls.find(L"call 2 Keep 0|"), std::wstring::npos) << calls.c_str();
    EXPECT_NE(calls.find(L"call 2 Fruit 1|"), std::wstring::npos) << calls.c_str();
    EXPECT_NE(calls.find(L"call 2 Stay 1004|"), std::wstring::npos) << calls.c_str();
    EXPECT_NE(calls.find(L"call 2 OK 1|result -1|Zoe,0,1|"), std::wstring::npos) << calls.c_str();
}

TEST(UserDialogWindow, APushButtonAnswersItsIndexAndCancelLeavesTheVariable) {
    DialogMacro leave(ProtocolMacro());
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"Protocol", 10000);
    ASSERT_NE(dialog, nullptr);
    SetWindowTextW(Control(dialog, 1001), L"Changed");
    Click(dialog, 1005);
    ASSERT_TRUE(leave.Join());
    ASSERT_GE(leave.printed.size(), 2u);
    EXPECT_EQ(leave.printed[leave.printed.size() - 2], L"result 2");
    EXPECT_EQ(leave.printed.back(), L"Changed,1,-1");

    DialogMacro cancel(Macro({
        L"Sub Main",
        L"    Begin Dialog UserDialog 160, 60, \"Cancelled\"",
        L"        TextBox 10, 10, 100, 14, .Who",
        L"        OKButton 10, 30, 60, 16",
        L"        CancelButton 80, 30, 60, 16",
        L"    End Dialog",
        L"    Dim dlg As UserDialog",
        L"    dlg.Who = \"kept\"",
        L"    On Error Resume Next",
        L"    Dialog dlg",
        L"    Debug.Print CStr(Err) & \" \" & dlg.Who",
        L"End Sub",
    }));
    dialog = gui::WaitForTopWindow(L"#32770", L"Cancelled", 10000);
    ASSERT_NE(dialog, nullptr);
    // With only width and height the dialog is centred on the screen.
    RECT frame;
    GetWindowRect(dialog, &frame);
    EXPECT_LE(abs((frame.left + frame.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2), 1);
    EXPECT_LE(abs((frame.top + frame.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2), 1);
    SetWindowTextW(Control(dialog, 1001), L"lost");
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(cancel.Join());
    ASSERT_EQ(cancel.printed.size(), 1u);
    EXPECT_EQ(cancel.printed[0], L"10031 kept");
}

// Idle actions come while the function answers True for them; an error in the function
// shows its box, OK there keeps the dialog, Cancel ends it with 10031.
TEST(UserDialogWindow, IdleActionsAndTheDialogFunctionErrorBox) {
    DialogMacro macro(Macro({
        L"Dim ticks As Integer",
        L"Function Idle(item As String, action As Integer, supp As Integer) As Integer",
        L"    If action = 5 Then ticks = ticks + 1: Debug.Print \"tick\": DlgText 2, CStr(ticks): Idle = ticks < 3",
        L"    If action = 2 And item = \"Fail\" Then Error 11",
        L"End Function",
        L"",
        L"Sub Main",
        L"    Begin Dialog UserDialog 160, 60, \"Idle\", .Idle",
        L"        PushButton 10, 10, 60, 16, \"Fail\"",
        L"        OKButton 80, 10, 60, 16",
        L"        Text 10, 30, 60, 12, \"0\"",
        L"    End Dialog",
        L"    Dim dlg As UserDialog",
        L"    Dialog dlg",
        L"End Sub",
    }));
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"Idle", 10000);
    ASSERT_NE(dialog, nullptr);
    // Idle actions stop after the third; none comes while the error box is open.
    ASSERT_TRUE(gui::WaitFor([&] { return gui::TextOf(Control(dialog, 1003)) == L"3"; }, 5000));
    PostMessageW(Control(dialog, 1001), BM_CLICK, 0, 0);
    HWND box = gui::WaitForTopWindow(nullptr, L"Dialog Function Error", 5000);
    ASSERT_NE(box, nullptr);
    gui::SaveScreenshot(box, "user_dialog_error_box");
    HWND text = nullptr;
    for (HWND child : gui::Children(box))
        if (gui::TextOf(child).find(L"Press Cancel") != std::wstring::npos) text = child;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(gui::TextOf(text),
              L"If action = 2% And item = \"Fail\" Then Error 11%\n"
              L"Application specific error #11.\nPress Cancel to terminate the dialog.");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindow(box); }, 3000));
    EXPECT_TRUE(IsWindow(dialog));
    PostMessageW(Control(dialog, 1001), BM_CLICK, 0, 0);
    box = gui::WaitForTopWindow(nullptr, L"Dialog Function Error", 5000);
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(macro.Join());
    EXPECT_EQ(macro.error, 10031);
    EXPECT_EQ(macro.printed.size(), 3u) << Joined(macro.printed).c_str();
}

namespace {

std::wstring ReadExample(const char *name) {
    std::string path = __FILE__;
    path = path.substr(0, path.rfind("tests")) + "examples/" + name;
    FILE *file = std::fopen(path.c_str(), "rb");
    std::wstring text;
    if (!file) return text;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n' && (text.empty() || text.back() != L'\r')) text += L'\r';
        text += static_cast<wchar_t>(c);
    }
    std::fclose(file);
    return text;
}

}  // namespace

// The example form: OK is enabled once a name was typed and the focus moved on.
TEST(UserDialogWindow, TheExampleFormEnablesOKOnceANameIsTyped) {
    std::wstring text = ReadExample("dialog.qvb");
    ASSERT_FALSE(text.empty());
    DialogMacro macro(text);
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"Your order", 10000);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(gui::WaitFor([&] { return !IsWindowEnabled(Control(dialog, IDOK)); }, 3000));
    HWND name = Control(dialog, 1002);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(name), TRUE);
    for (wchar_t c : std::wstring(L"Kim")) SendMessageW(name, WM_CHAR, c, 1);
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(dialog, 1003)), TRUE);
    ASSERT_TRUE(gui::WaitFor([&] { return IsWindowEnabled(Control(dialog, IDOK)) != 0; }, 3000));
    Click(dialog, 1003);
    Click(dialog, 1007);
    gui::SaveScreenshot(dialog, "user_dialog_example");
    Click(dialog, IDOK);
    ASSERT_TRUE(macro.Join());
    EXPECT_EQ(macro.error, 0);
    EXPECT_EQ(Joined(macro.printed), L"Name: Kim|Size: Large|Colour: Red|Remember: yes|");
}

// The Dlg functions inside the dialog function: counting, naming, numbering and typing
// items, the focus after the user moved it to OK, and the errors of a wrong item or of an
// operation the kind does not have; a halt-all from the host closes the dialog.
TEST(UserDialogWindow, DlgFunctionsInspectTheDialogAndHaltClosesIt) {
    DialogMacro macro(Macro({
        L"Function Look(item As String, action As Integer, supp As Integer) As Boolean",
        L"    On Error Resume Next",
        L"    If action = 1 Then",
        L"        Debug.Print CStr(DlgCount()) & \" \" & DlgText(0) & \" \" & DlgName(1) & \" \" & DlgType(2) & \" \" & DlgType(1)",
        L"        Debug.Print CStr(DlgNumber(\"ok\")) & \" \" & CStr(DlgControlId(\"OK\")) & \" \" & CStr(DlgControlId(4)) & \" \" & CStr(DlgValue(\"Pick\"))",
        L"        Debug.Print DlgText(\"Nothing\")",
        L"        Debug.Print \"err \" & CStr(Err)",
        L"        Debug.Print DlgText(9)",
        L"        Debug.Print \"err \" & CStr(Err)",
        L"        Debug.Print DlgValue(\"Saveas\")",
        L"        Debug.Print \"err \" & CStr(Err)",
        L"        DlgVisible \"Pick\", False",
        L"        Debug.Print CStr(DlgVisible(\"Pick\")) & \" \" & CStr(DlgEnable(\"Pick\"))",
        L"        DlgValue \"Pick\", 1",
        L"        Debug.Print CStr(DlgValue(\"Pick\"))",
        L"        Debug.Print DlgListBoxArray(\"Pick\", other)",
        L"        Debug.Print \"err \" & CStr(Err)",
        L"    End If",
        L"    If action = 4 Then Debug.Print \"focus \" & DlgFocus(): DlgText 0, \"focus \" & DlgFocus()",
        L"End Function",
        L"",
        L"Dim other$(3)",
        L"Sub Main",
        L"    Begin Dialog UserDialog 200, 100, \"Look\", .Look",
        L"        Text 10, 10, 100, 12, \"Save as: all files\"",
        L"        OptionGroup .Pick",
        L"            OptionButton 10, 30, 60, 12, \"A\"",
        L"            OptionButton 80, 30, 60, 12, \"B\"",
        L"        OKButton 10, 60, 60, 16",
        L"    End Dialog",
        L"    Dim dlg As UserDialog",
        L"    dlg.Pick = -1",
        L"    Dialog dlg",
        L"    Debug.Print \"not reached\"",
        L"End Sub",
    }));
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"Look", 10000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowVisible(Control(dialog, 1003)));
    EXPECT_EQ(SendMessageW(Control(dialog, 1004), BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(dialog, IDOK)), TRUE);
    // The focus notification is posted; the dialog function shows what it saw.
    EXPECT_TRUE(gui::WaitFor([&] { return gui::TextOf(Control(dialog, 1001)) == L"focus OK"; }, 3000));
    gui::SaveScreenshot(dialog, "user_dialog_look");
    EXPECT_TRUE(macro.HaltAll());
    ASSERT_TRUE(macro.Join());
    EXPECT_EQ(macro.error, 0);   // halted, not cancelled
    // A failing Debug.Print is skipped by Resume Next; Booleans convert to -1 and 0.
    EXPECT_EQ(Joined(macro.printed),
              L"5 Save as: all files Pick OptionButton OptionGroup|4 1 1 -1|"
              L"err 10528|err 10023|err 10080|0 -1|1|err 10080|focus OK|");
    // The dialog was a modal record: 6 when it opened, 7 when it closed.
    auto opened = std::find(macro.notifications.begin(), macro.notifications.end(), 6);
    ASSERT_NE(opened, macro.notifications.end());
    EXPECT_NE(std::find(opened, macro.notifications.end(), 7), macro.notifications.end());
}

// The combo kinds: a drop-down list reports its new selection as a value change; a
// simple combo box marks its typed text and commits it when the focus leaves.
TEST(UserDialogWindow, ComboBoxesReportSelectionsAndCommittedText) {
    DialogMacro macro(Macro({
        L"Function Combo(item As String, action As Integer, supp As Integer) As Boolean",
        L"    If action = 2 Or action = 3 Then Debug.Print CStr(action) & \" \" & item & \" \" & CStr(supp)",
        L"End Function",
        L"",
        L"Sub Main",
        L"    Dim sizes$(2)",
        L"    sizes(0) = \"S\": sizes(1) = \"M\": sizes(2) = \"L\"",
        L"    Begin Dialog UserDialog 200, 120, \"Combos\", .Combo",
        L"        DropListBox 10, 10, 80, 60, sizes(), .Size",
        L"        ComboBox 100, 10, 80, 60, sizes(), .Other",
        L"        OKButton 10, 90, 60, 16",
        L"    End Dialog",
        L"    Dim dlg As UserDialog",
        L"    dlg.Other = \"M\"",
        L"    Dialog dlg",
        L"    Debug.Print CStr(dlg.Size) & \" \" & dlg.Other",
        L"End Sub",
    }));
    HWND dialog = gui::WaitForTopWindow(L"#32770", L"Combos", 10000);
    ASSERT_NE(dialog, nullptr);
    HWND drop = Control(dialog, 1001);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(drop), TRUE);
    SendMessageW(drop, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(drop, WM_KEYUP, VK_DOWN, 0);
    HWND combo = Control(dialog, 1002);
    HWND edit = GetWindow(combo, GW_CHILD);
    while (edit && _wcsicmp(gui::ClassOf(edit).c_str(), L"Edit") != 0) edit = GetWindow(edit, GW_HWNDNEXT);
    ASSERT_NE(edit, nullptr);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(combo), TRUE);
    SendMessageW(edit, WM_CHAR, L'X', 1);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(dialog, IDOK)), TRUE);
    gui::SaveScreenshot(dialog, "user_dialog_combos");
    Click(dialog, IDOK);
    ASSERT_TRUE(macro.Join());
    EXPECT_EQ(macro.error, 0);
    std::wstring calls = Joined(macro.printed);
    // Down moves from S to M; the typed X replaced the selected M.
    EXPECT_EQ(calls, L"2 Size 1|3 Other 1|2 OK 1|1 X|");
}
