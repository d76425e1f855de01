// The item kinds' table, grid snapping and unique names.
#include "dialog_editor/source/dialog_model.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

namespace qv::dialog_editor {

namespace {

// In tool order, which is also the order of the kinds' buttons.
constexpr ItemKindRow kKinds[] = {
    {ItemKind::Text, L"Text", true, true, false},
    {ItemKind::TextBox, L"TextBox", false, false, false},
    {ItemKind::GroupBox, L"GroupBox", true, true, false},
    {ItemKind::CheckBox, L"CheckBox", true, true, false},
    {ItemKind::OptionButton, L"OptionButton", true, true, false},
    {ItemKind::ComboBox, L"ComboBox", false, false, true},
    {ItemKind::ListBox, L"ListBox", false, false, true},
    {ItemKind::DropListBox, L"DropListBox", false, false, true},
    {ItemKind::PushButton, L"PushButton", true, true, false},
    {ItemKind::OKButton, L"OKButton", true, false, false},
    {ItemKind::CancelButton, L"CancelButton", true, false, false},
    {ItemKind::OptionGroup, L"OptionGroup", false, false, false},
};

static_assert(static_cast<int>(kKinds[0].kind) == 202 &&
                  static_cast<int>(kKinds[std::size(kKinds) - 1].kind) == 213,
              "rows follow the tool numbers");

bool SameText(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (towlower(a[i]) != towlower(b[i])) return false;
    return true;
}

}  // namespace

const ItemKindRow *FindItemKind(std::wstring_view keyword) {
    for (const ItemKindRow &row : kKinds)
        if (SameText(row.keyword, keyword)) return &row;
    return nullptr;
}

const ItemKindRow &KindRow(ItemKind kind) { return kKinds[static_cast<int>(kind) - 202]; }

int SnapToStep(int value, int step) { return step > 0 ? step * ((value + step / 2) / step) : value; }

std::wstring UniqueName(std::wstring name, const std::vector<std::wstring_view> &used) {
    auto taken = [&](const std::wstring &candidate) {
        return std::find(used.begin(), used.end(), std::wstring_view(candidate)) != used.end();
    };
    while (taken(name)) {
        size_t digits = name.size();
        while (digits > 0 && iswdigit(name[digits - 1])) --digits;
        // A number too long to count on is left as it is and a new one starts after it.
        bool numbered = digits < name.size() && name.size() - digits <= 9;
        unsigned long number = numbered ? std::stoul(name.substr(digits)) : 0;
        name = name.substr(0, numbered ? digits : name.size()) +
               std::to_wstring(numbered ? number + 1 : 2);
    }
    return name;
}

}  // namespace qv::dialog_editor
