// The object browser dialog: the type list (each entry referencing its type
// information), the member list read through OA_GetTypeDescA, the details of the
// selected member and following a member's value or result type.
#include "editor/browser/object_browser.h"

#include <string>
#include <vector>

#include "core/library_instance.h"
#include "editor/browser/browser_ids.h"
#include "editor/browser/member_text.h"
#include "editor/browser/type_list.h"
#include "editor/centre_on_screen.h"

namespace qv::browser {

const char kNoTypesMessage[] = "No specialized object data types to browse.";
const char kNoMembersMessage[] = "Object doesn't support browsing.";
const char kBrowserTitle[] = "Object Browser";

namespace {

constexpr size_t kMaxExpression = 78;
constexpr int kNameTabStop = 1000;  // dialog units: only the names are visible

struct Browser {
    CODEUNIT unit = nullptr;
    std::string expression;
    long depth = 0;
    TypeList types;
    int shownType = -1;
    std::vector<MemberText> members;  // in the order of the member list
    int followType = -1;
    StartPoint start;
    std::string paste;
    HWND window = nullptr;
};

void SetText(HWND dialog, int id, const std::string &text) {
    SetDlgItemTextA(dialog, id, text.c_str());
}

void Show(HWND dialog, int id, bool shown) {
    ShowWindow(GetDlgItem(dialog, id), shown ? SW_SHOWNA : SW_HIDE);
}

void ClearDetails(HWND dialog) {
    for (int id : {QV_BROWSER_KIND, QV_BROWSER_NAME, QV_BROWSER_TYPE_NAME, QV_BROWSER_ID,
                   QV_BROWSER_HELP_STRING, QV_BROWSER_HELP_HOLDER})
        SetText(dialog, id, "");
    SendDlgItemMessageA(dialog, QV_BROWSER_PARAMS, LB_RESETCONTENT, 0, 0);
    for (int id : {QV_BROWSER_FOLLOW, QV_BROWSER_TYPE_LABEL, QV_BROWSER_PARAMS_LABEL,
                   QV_BROWSER_PARAMS, QV_BROWSER_ID_LABEL})
        Show(dialog, id, false);
    EnableWindow(GetDlgItem(dialog, QV_BROWSER_HELP), FALSE);
    SetWindowLongPtrA(GetDlgItem(dialog, QV_BROWSER_HELP_HOLDER), GWLP_USERDATA, 0);
}

void SelectMember(Browser &b, int index) {
    HWND dialog = b.window;
    ClearDetails(dialog);
    b.followType = -1;
    if (index < 0 || index >= static_cast<int>(b.members.size())) return;
    SendDlgItemMessageA(dialog, QV_BROWSER_MEMBERS, LB_SETCURSEL, index, 0);
    const MemberText &m = b.members[index];
    Show(dialog, QV_BROWSER_ID_LABEL, true);
    SetText(dialog, QV_BROWSER_ID, DispatchIdText(m.id));
    SetText(dialog, QV_BROWSER_NAME, m.name);
    std::vector<std::string> parameters = SplitParameters(m.parameters);
    for (const std::string &p : parameters)
        SendDlgItemMessageA(dialog, QV_BROWSER_PARAMS, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(p.c_str()));
    Show(dialog, QV_BROWSER_PARAMS_LABEL, !parameters.empty());
    Show(dialog, QV_BROWSER_PARAMS, !parameters.empty());
    SetText(dialog, QV_BROWSER_KIND, KindLabel(m.kind));
    if (m.kind != MemberKind::Sub) {
        bool value = FollowsValue(m.kind);
        SetText(dialog, QV_BROWSER_FOLLOW, value ? "&Follow Value" : "&Follow Result");
        SetText(dialog, QV_BROWSER_TYPE_LABEL, value ? "Value:" : "Result:");
        SetText(dialog, QV_BROWSER_TYPE_NAME, m.typeName);
        b.followType = b.types.Followed(m.typeName);
        Show(dialog, QV_BROWSER_FOLLOW, b.followType >= 0);
        Show(dialog, QV_BROWSER_TYPE_LABEL, b.followType < 0);
    }
    ITypeInfo *type = b.types.At(b.shownType).type;
    DWORD context = 0;
    BSTRA helpString = nullptr;
    std::string file = Take(OA_GetTypeHelpFileA(type, m.id, &context, &helpString));
    SetText(dialog, QV_BROWSER_HELP_STRING, Take(helpString));
    SetText(dialog, QV_BROWSER_HELP_HOLDER, file);
    SetWindowLongPtrA(GetDlgItem(dialog, QV_BROWSER_HELP_HOLDER), GWLP_USERDATA, context);
    EnableWindow(GetDlgItem(dialog, QV_BROWSER_HELP), !file.empty());
}

void ShowType(Browser &b, int index) {
    HWND dialog = b.window;
    SendDlgItemMessageA(dialog, QV_BROWSER_MEMBERS, LB_RESETCONTENT, 0, 0);
    ClearDetails(dialog);
    b.members.clear();
    b.followType = -1;
    b.shownType = index;
    if (index < 0 || index >= b.types.Count()) return;
    SendDlgItemMessageA(dialog, QV_BROWSER_TYPES, CB_SETCURSEL, index, 0);
    ITypeInfo *type = b.types.At(index).type;
    if (!type) return;
    bool none = true;
    b.members = ReadMembers(type, &none);
    for (const MemberText &m : b.members) {
        std::string entry = m.name + "\t" + m.rest;
        LRESULT at = SendDlgItemMessageA(dialog, QV_BROWSER_MEMBERS, LB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(entry.c_str()));
        SendDlgItemMessageA(dialog, QV_BROWSER_MEMBERS, LB_SETITEMDATA, at, m.id);
    }
    if (none) MessageBoxA(dialog, kNoMembersMessage, kBrowserTitle, MB_OK | MB_ICONINFORMATION);
}

// While a macro is active: the object the expression evaluates to becomes an entry.
void AddEvaluated(Browser &b) {
    OA_InvokeErrorSilent();
    IDispatch *object = CU_EvaluateObject(b.unit, b.expression.c_str(), b.depth);
    ITypeInfo *type = nullptr;
    std::string name = "<Nothing>";
    if (object) {
        type = OA_GetDispatchType(object);
        name = type ? TypeName(type) : "<No typeinfo>";
        if (name.empty()) name = "<No typename>";
        object->Release();
    }
    b.types.Add(name + " (" + b.expression + ")", type);
    b.start = {b.types.Count() - 1, -1};
}

void OpenHelp(Browser &b) {
    HWND holder = GetDlgItem(b.window, QV_BROWSER_HELP_HOLDER);
    char file[MAX_PATH] = "";
    GetWindowTextA(holder, file, MAX_PATH);
    DWORD context = static_cast<DWORD>(GetWindowLongPtrA(holder, GWLP_USERDATA));
    if (!*file) return;
    if (GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES ||
        !WinHelpA(b.window, file, HELP_CONTEXT, context)) {
        std::string text = std::string("Help file ") + file + " not found.";
        MessageBoxA(b.window, text.c_str(), kBrowserTitle, MB_OK | MB_ICONEXCLAMATION);
    }
}

void Initialise(Browser &b, HWND dialog) {
    b.window = dialog;
    qv::editor::CentreOnScreen(dialog);
    int stop = kNameTabStop;
    SendDlgItemMessageA(dialog, QV_BROWSER_MEMBERS, LB_SETTABSTOPS, 1,
                        reinterpret_cast<LPARAM>(&stop));
    for (int i = 0; i < b.types.Count(); ++i)
        SendDlgItemMessageA(dialog, QV_BROWSER_TYPES, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(b.types.At(i).name.c_str()));
    ShowType(b, b.start.type);
    SelectMember(b, b.start.member);
}

void Command(Browser &b, int id, int code) {
    HWND dialog = b.window;
    switch (id) {
    case QV_BROWSER_TYPES:
        if (code == CBN_SELCHANGE)
            ShowType(b, static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)));
        break;
    case QV_BROWSER_MEMBERS:
        if (code == LBN_SELCHANGE)
            SelectMember(b, static_cast<int>(SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0)));
        else if (code == LBN_DBLCLK && IsWindowVisible(GetDlgItem(dialog, QV_BROWSER_FOLLOW)))
            Command(b, QV_BROWSER_FOLLOW, BN_CLICKED);
        break;
    case QV_BROWSER_FOLLOW:
        if (b.followType >= 0) ShowType(b, b.followType);
        break;
    case QV_BROWSER_HELP:
        OpenHelp(b);
        break;
    case IDOK: {
        int member = static_cast<int>(SendDlgItemMessageA(dialog, QV_BROWSER_MEMBERS,
                                                          LB_GETCURSEL, 0, 0));
        if (member >= 0 && member < static_cast<int>(b.members.size()) && b.shownType >= 0)
            b.paste = PasteText(b.types.At(b.shownType).name, b.members[member].name);
        EndDialog(dialog, IDOK);
        break;
    }
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        break;
    }
}

INT_PTR CALLBACK BrowserDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        Initialise(*reinterpret_cast<Browser *>(lParam), dialog);
        return TRUE;
    }
    auto *b = reinterpret_cast<Browser *>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!b) return FALSE;
    if (message == WM_COMMAND) {
        Command(*b, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void SendOwnerMessage(HWND owner, const char *text) {
    if (!owner) return;
    if (IsWindowUnicode(owner)) {
        wchar_t wide[128];
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 128);
        SendMessageW(owner, BEM_MESSAGE, 0, reinterpret_cast<LPARAM>(wide));
    } else {
        SendMessageA(owner, BEM_MESSAGE, 0, reinterpret_cast<LPARAM>(text));
    }
}

}  // namespace

std::string BrowseObjects(CODEUNIT unit, const char *expression, long depth, HWND owner) {
    if (!unit) return std::string();
    Browser b;
    b.unit = unit;
    b.expression = expression ? expression : "";
    if (b.expression.size() > kMaxExpression) b.expression.resize(kMaxExpression);
    b.depth = depth;
    b.types.AddExtensionTypes(unit);
    OA_InvokeErrorSilent();
    if (CU_IsIdle(unit) == 0) {
        AddEvaluated(b);
    } else {
        if (b.types.Count() == 0) {
            SendOwnerMessage(owner, kNoTypesMessage);
            return std::string();
        }
        b.start = b.types.Locate(b.expression);
    }
    DialogBoxParamA(LibraryInstance(), MAKEINTRESOURCEA(QV_BROWSER_DIALOG), owner,
                    BrowserDlgProc, reinterpret_cast<LPARAM>(&b));
    return b.paste;
}

}  // namespace qv::browser
