// The items of a displayed user dialog: names, values and texts by kind, list filling,
// and the copies between the dialog variable and the controls.
#include <wchar.h>
#include <wctype.h>

#include "core/current.h"
#include "core/raise.h"
#include "values/value_stack.h"
#include "userdialog/user_dialog.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

using K = DialogItemKind;

namespace {

constexpr int kMaxCaptionName = 31;

bool IsList(K kind) { return kind == K::ListBox || kind == K::ComboBox || kind == K::DropListBox; }
bool IsListBox(K kind) { return kind == K::ListBox; }
bool IsChecked(K kind) { return kind == K::CheckBox || kind == K::OptionButton; }

// List messages of the two list classes, in the order used below.
struct ListMessages {
    UINT reset, add, getSelection, setSelection, findExact, getText, getTextLength, count;
};
constexpr ListMessages kListBox = {LB_RESETCONTENT, LB_ADDSTRING, LB_GETCURSEL, LB_SETCURSEL,
                                   LB_FINDSTRINGEXACT, LB_GETTEXT, LB_GETTEXTLEN, LB_GETCOUNT};
constexpr ListMessages kComboBox = {CB_RESETCONTENT, CB_ADDSTRING, CB_GETCURSEL, CB_SETCURSEL,
                                    CB_FINDSTRINGEXACT, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETCOUNT};

const ListMessages &MessagesOf(K kind) { return IsListBox(kind) ? kListBox : kComboBox; }

BSTR WindowText(HWND window) {
    int length = window ? GetWindowTextLengthW(window) : 0;
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (!text) return nullptr;
    if (length) GetWindowTextW(window, text, length + 1);
    return text;
}

BSTR ListEntryText(HWND list, const ListMessages &m, int entry) {
    LRESULT length = SendMessageW(list, m.getTextLength, static_cast<WPARAM>(entry), 0);
    if (length < 0) return SysAllocString(L"");
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (text) SendMessageW(list, m.getText, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text));
    return text;
}

unsigned char *Field(UserDialog &dialog, int index) {
    const DialogItemDefinition &definition = *dialog.Item(index).definition;
    const UserTypeDefinition *type = dialog.description.type->definition;
    if (definition.element < 0 || !dialog.variable) return nullptr;
    return static_cast<unsigned char *>(dialog.variable) + type->elements[definition.element].offset;
}

// The group's buttons and the index of the checked one (-1 for none).
int CheckedButton(UserDialog &dialog, int group) {
    std::vector<int> buttons = dialog.WindowsOf(group);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (SendMessageW(dialog.Control(buttons[i]), BM_GETCHECK, 0, 0) == BST_CHECKED)
            return static_cast<int>(i);
    return -1;
}

void CheckButton(UserDialog &dialog, int group, int value) {
    std::vector<int> buttons = dialog.WindowsOf(group);
    for (size_t i = 0; i < buttons.size(); ++i)
        SendMessageW(dialog.Control(buttons[i]), BM_SETCHECK,
                     static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The list array of the item, as a Variant; false after raising.
bool ListArray(UserDialog &dialog, int index, VARIANT *out) {
    ExprNode *array = dialog.Item(index).definition->array;
    if (!array) return false;
    uint32_t depth = current::valueStack->Depth();
    bool done = array->Execute();
    if (done && !ErrorPending()) StackTop()->GetVariant(out);
    if (current::valueStack->Depth() > depth) current::valueStack->PopTo(depth);
    return done && !ErrorPending();
}

}  // namespace

int UserDialog::ItemOfIdentifier(int identifier) const {
    for (int i = 0; i < Count(); ++i)
        if (Item(i).definition->identifier == identifier) return i;
    return -1;
}

int UserDialog::ItemOfWindow(HWND window) const {
    for (int i = 0; window && i < Count(); ++i)
        if (Control(i) && (Control(i) == window || IsChild(Control(i), window))) return i;
    return -1;
}

int UserDialog::ItemOfName(const wchar_t *name) const {
    for (int i = 0; name && i < Count(); ++i) {
        BSTR own = NameOf(i);
        bool same = own && _wcsicmp(own, name) == 0;
        SysFreeString(own);
        if (same) return i;
    }
    return -1;
}

BSTR UserDialog::NameOf(int index) const {
    const DialogItem &item = Item(index);
    if (item.definition->name) return SysAllocString(item.definition->name);
    wchar_t name[kMaxCaptionName + 1];
    int length = 0, blanks = 0;
    for (const wchar_t *c = item.text ? item.text : L""; *c && length < kMaxCaptionName; ++c) {
        if (*c == L' ' && ++blanks == 2) break;
        if (iswalnum(*c)) name[length++] = *c;
    }
    return SysAllocStringLen(name, static_cast<UINT>(length));
}

std::vector<int> UserDialog::WindowsOf(int index) const {
    std::vector<int> windows;
    if (KindOf(index) != K::OptionGroup) {
        windows.push_back(index);
        return windows;
    }
    for (int i = index + 1; i < Count(); ++i)
        if (Item(i).definition->group == index) windows.push_back(i);
    return windows;
}

short ItemValue(UserDialog &dialog, int index) {
    K kind = dialog.KindOf(index);
    HWND control = dialog.Control(index);
    if (kind == K::OptionGroup) return static_cast<short>(CheckedButton(dialog, index));
    if (IsChecked(kind)) return static_cast<short>(SendMessageW(control, BM_GETCHECK, 0, 0));
    if (IsList(kind)) return static_cast<short>(SendMessageW(control, MessagesOf(kind).getSelection, 0, 0));
    RaiseError(ErrorCode::TypeMismatch);
    return 0;
}

void SetItemValue(UserDialog &dialog, int index, short value) {
    K kind = dialog.KindOf(index);
    HWND control = dialog.Control(index);
    if (kind == K::OptionGroup) return CheckButton(dialog, index, value);
    if (IsChecked(kind)) {
        SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
        return;
    }
    if (IsList(kind)) {
        SendMessageW(control, MessagesOf(kind).setSelection, static_cast<WPARAM>(value), 0);
        return;
    }
    RaiseError(ErrorCode::TypeMismatch);
}

BSTR ItemText(UserDialog &dialog, int index) {
    K kind = dialog.KindOf(index);
    HWND control = dialog.Control(index);
    if (kind == K::OptionGroup) {
        RaiseError(ErrorCode::TypeMismatch);
        return nullptr;
    }
    BSTR text = nullptr;
    if (kind == K::ListBox || kind == K::DropListBox) {
        const ListMessages &m = MessagesOf(kind);
        LRESULT selected = SendMessageW(control, m.getSelection, 0, 0);
        text = selected < 0 ? SysAllocString(L"") : ListEntryText(control, m, static_cast<int>(selected));
    } else {
        text = WindowText(control);
    }
    if (!text) RaiseError(ErrorCode::OutOfMemory);
    return text;
}

void SetItemText(UserDialog &dialog, int index, const wchar_t *text) {
    K kind = dialog.KindOf(index);
    HWND control = dialog.Control(index);
    if (kind == K::OptionGroup) return RaiseError(ErrorCode::TypeMismatch);
    if (kind == K::ListBox || kind == K::DropListBox) {
        const ListMessages &m = MessagesOf(kind);
        LRESULT found = SendMessageW(control, m.findExact, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text));
        SendMessageW(control, m.setSelection, static_cast<WPARAM>(found), 0);
        return;
    }
    SetWindowTextW(control, text);
}

int FillList(UserDialog &dialog, int index, const VARIANT &array) {
    K kind = dialog.KindOf(index);
    if (!IsList(kind)) {
        RaiseError(ErrorCode::TypeMismatch);
        return 0;
    }
    const VARIANT *v = &array;
    while (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    if (!(v->vt & VT_ARRAY)) {
        RaiseError(ErrorCode::TypeMismatch);
        return 0;
    }
    SAFEARRAY *elements = (v->vt & VT_BYREF) ? *v->pparray : v->parray;
    const ListMessages &m = MessagesOf(kind);
    HWND control = dialog.Control(index);
    SendMessageW(control, m.reset, 0, 0);
    LONG lower = 0, upper = -1;
    if (elements && SafeArrayGetDim(elements) == 1) {
        SafeArrayGetLBound(elements, 1, &lower);
        SafeArrayGetUBound(elements, 1, &upper);
    }
    VARTYPE type = VT_EMPTY;
    if (elements) SafeArrayGetVartype(elements, &type);
    for (LONG i = lower; i <= upper; ++i) {
        VARIANT element;
        VariantInit(&element);
        if (type == VT_BSTR) {
            BSTR text = nullptr;
            SafeArrayGetElement(elements, &i, &text);
            element.vt = VT_BSTR;
            element.bstrVal = text;
        } else if (type == VT_VARIANT) {
            SafeArrayGetElement(elements, &i, &element);
        }
        VARIANT shown;
        VariantInit(&shown);
        if (FAILED(VariantChangeType(&shown, &element, 0, VT_BSTR))) shown.vt = VT_EMPTY;
        SendMessageW(control, m.add, 0,
                     reinterpret_cast<LPARAM>(shown.vt == VT_BSTR && shown.bstrVal ? shown.bstrVal : L""));
        VariantClear(&shown);
        VariantClear(&element);
    }
    return upper >= lower ? static_cast<int>(upper - lower + 1) : 0;
}

void CopyIntoControls(UserDialog &dialog) {
    for (int i = 0; i < dialog.Count() && !ErrorPending(); ++i) {
        unsigned char *field = Field(dialog, i);
        K kind = dialog.KindOf(i);
        if (!field) continue;
        if (IsList(kind)) {
            VARIANT array;
            VariantInit(&array);
            if (ListArray(dialog, i, &array)) FillList(dialog, i, array);
            VariantClear(&array);
            if (ErrorPending()) return;
        }
        if (kind == K::TextBox || kind == K::ComboBox) {
            BSTR text = *reinterpret_cast<BSTR *>(field);
            SetWindowTextW(dialog.Control(i), text ? text : L"");
        } else {
            SetItemValue(dialog, i, *reinterpret_cast<short *>(field));
        }
    }
}

void CopyFromControls(UserDialog &dialog) {
    for (int i = 0; i < dialog.Count(); ++i) {
        unsigned char *field = Field(dialog, i);
        K kind = dialog.KindOf(i);
        if (!field) continue;
        if (kind == K::TextBox || kind == K::ComboBox) {
            BSTR text = WindowText(dialog.Control(i));
            if (!text) return RaiseError(ErrorCode::OutOfMemory);
            BSTR *target = reinterpret_cast<BSTR *>(field);
            SysFreeString(*target);
            *target = text;
        } else {
            *reinterpret_cast<short *>(field) = ItemValue(dialog, i);
        }
    }
}

}  // namespace qv
