// The edits of the UserDialog editor on its model.
#include "dialog_editor/editor_state.h"

#include <algorithm>

namespace qv::dialog_editor {

namespace {

bool IsOption(const ItemModel &item) { return item.kind == ItemKind::OptionButton; }

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The flag is left alone when the values are equal and is never cleared here, so a row of calls
// can share one flag that ends true when at least one value differed.
template <typename T>
void Set(T &target, const T &value, bool &changed) {
    if (target == value) return;
    target = value;
    changed = true;
}

// A snapped edge pair keeps at least one step between its edges, so a small item
// never collapses to nothing on a coarse grid.
void SnapSpan(int &start, int &size, int step) {
    // Both edges are snapped on their own and the size follows from them. When the two edges of a
    // small item land on 8 with a step of 4, the end is pushed to 12 and the item becomes 4 long.
    // A span of size 0 has one edge twice and stays at size 0.
    int first = SnapToStep(start, step);
    int last = SnapToStep(start + size, step);
    if (last - first < step && size > 0) last = first + step;
    start = first;
    size = last - first;
}

}  // namespace

// A digit or "_" passes only after a letter has been kept, so "1st_Name!" becomes "st_Name".
// Letters outside A to Z are dropped as well, and a text without a letter gives an empty name.
std::wstring CleanName(std::wstring_view typed) {
    std::wstring out;
    for (wchar_t c : typed) {
        // The limit counts kept characters, so dropped ones do not use up the 31 places.
        if (out.size() >= 31) break;
        bool later = !out.empty() && ((c >= L'0' && c <= L'9') || c == L'_');
        if (IsLetter(c) || later) out += c;
    }
    return out;
}

// An index that is no item stands for the dialog. Its rectangle starts at 0, 0 because item
// positions count from the dialog's own corner; the dialog's stored left and top play no part
// here.
UnitRect EditorState::RectOf(int element) const {
    if (!IsItem(element)) return {0, 0, source.dialog.width, source.dialog.height};
    const ItemModel &item = source.items[element];
    return {item.x, item.y, item.width, item.height};
}

std::wstring EditorState::Description(int element) const {
    if (!IsItem(element)) return source.BeginLine();
    std::wstring out = std::to_wstring(source.ItemNumber(element)) + L": ";
    if (source.items[element].kind == ItemKind::PushButton) {
        int number = 0;
        // The count includes the element itself, so the numbers start at 1: with a text first and
        // two push buttons after it, element 2 gets "[2]".
        for (int i = 0; i <= element; ++i) number += source.items[i].kind == ItemKind::PushButton;
        out += L"[" + std::to_wstring(number) + L"] ";
    }
    return out + source.ItemLine(source.items[element]);
}

// Item kinds and add tools share their numbers, so one switch serves both. Commands without a
// case, copy and paste among them, can be chosen at all times. A true answer for the reorder
// commands does not promise a change, since Reorder still stops an option button at its group's
// edge.
bool EditorState::Enabled(int command) const {
    int selected = Selection();
    switch (command) {
    case static_cast<int>(ItemKind::OKButton):
        return source.CountOf(ItemKind::OKButton) == 0;
    case static_cast<int>(ItemKind::CancelButton):
        return source.CountOf(ItemKind::CancelButton) == 0;
    case kDeleteCommand:
    case kCutCommand:
        return IsItem(selected);
    case kInFrontCommand:
        return IsItem(selected) && selected + 1 < Count();
    case kBehindCommand:
        return IsItem(selected) && selected > 0;
    default:
        return true;
    }
}

// The dialog answers with firstLine itself and an item with its number plus one lines further:
// firstLine 10 and item number 2 give 13.
int EditorState::SelectedLine() const {
    int selected = Selection();
    if (!IsItem(selected)) return source.firstLine;
    return source.firstLine + 1 + source.ItemNumber(selected);
}

// An index outside the items selects the dialog. The stepping methods rely on this: they add or
// subtract one without checking for either end of the list.
void EditorState::Select(int element) { source.selection = IsItem(element) ? element : kDialog; }

// Together with the dialog the items form a ring: the last item is followed by the dialog and the
// dialog by item 0. Without items the dialog stays selected.
void EditorState::SelectInFront() {
    int selected = Selection();
    Select(IsItem(selected) ? selected + 1 : 0);
}

void EditorState::SelectBehind() {
    int selected = Selection();
    Select(IsItem(selected) ? selected - 1 : Count() - 1);
}

// An index outside the items answers false, so the loops that walk along a group stop at both ends
// of the list without a check of their own.
bool EditorState::SameGroup(int a, int b) const {
    if (!IsItem(a) || !IsItem(b)) return false;
    const ItemModel &first = source.items[a], &second = source.items[b];
    return IsOption(first) && IsOption(second) && first.optionGroup == second.optionGroup;
}

// A tab stop is an option group's run of buttons or any other single item.
void EditorState::TabStop(bool backwards) {
    // Take a text at 0, a group at 1 to 3 and a button at 4. From 2, forwards gives 4 and
    // backwards gives 0; from 4, backwards gives 1. A group is thus entered at its first button
    // from either side.
    int selected = Selection();
    if (!IsItem(selected)) {
        Select(backwards ? Count() - 1 : 0);
        return;
    }
    int start = selected;
    while (SameGroup(start - 1, start)) --start;
    if (!backwards) {
        int next = selected;
        while (SameGroup(next, next + 1)) ++next;
        Select(next + 1);
        return;
    }
    // Stepping back from the first stop makes this -1, which Select turns into the dialog.
    int previous = start - 1;
    while (SameGroup(previous - 1, previous)) --previous;
    Select(previous);
}

// Moves within one group and stops at its edges without wrapping. With the dialog or another kind
// of item selected nothing happens.
void EditorState::NextOption(bool backwards) {
    int selected = Selection();
    int next = backwards ? selected - 1 : selected + 1;
    if (SameGroup(selected, next)) Select(next);
}

bool EditorState::Delete() {
    int selected = Selection();
    if (!IsItem(selected)) return false;
    source.items.erase(source.items.begin() + selected);
    // The item behind the deleted one is selected next; after deleting item 0 that is the dialog,
    // even when other items remain.
    Select(selected - 1);
    source.changed = true;
    return true;
}

std::wstring EditorState::CopyText() const {
    int selected = Selection();
    if (!IsItem(selected)) return source.WriteBlock();
    return source.ItemLine(source.items[selected]) + L"\r\n";
}

// The views point into the items' own strings, so the list must be used up before an item is
// changed, added or removed. Pass -1 to leave no item out.
std::vector<std::wstring_view> EditorState::FieldsExcept(int element) const {
    std::vector<std::wstring_view> used;
    for (int i = 0; i < Count(); ++i)
        if (i != element && !source.items[i].field.empty()) used.push_back(source.items[i].field);
    return used;
}

void EditorState::GiveUniqueField(ItemModel &item, int except) const {
    if (item.field.empty()) return;
    std::wstring unique = UniqueName(item.field, FieldsExcept(except));
    if (unique == item.field) return;
    // A caption that merely repeats the field name follows it to the new name; a caption of its
    // own stays.
    if (item.caption == item.field) item.caption = unique;
    item.field = unique;
}

int EditorState::Insert(ItemModel item, int at) {
    // Clamping lets callers pass a position just past the selection without checking it; Count()
    // appends. The answer is the index really used.
    at = std::clamp(at, 0, Count());
    source.items.insert(source.items.begin() + at, std::move(item));
    return at;
}

// The target index counts after the item has been taken out: moving item 0 of A B C D to 2 gives B
// C A D. `from` must be an item, as it is not checked here.
void EditorState::MoveItem(int from, int to) {
    ItemModel item = std::move(source.items[from]);
    source.items.erase(source.items.begin() + from);
    Insert(std::move(item), to);
    if (Selection() == from) source.selection = to;
}

bool EditorState::Paste(std::wstring_view text) {
    bool pasted = false;
    int at = Selection();
    source.ResetGroup();
    for (std::wstring_view line : MacroLines(text)) {
        // A Begin line starts a whole new dialog: the present items go, and the item lines after
        // it fill the empty list.
        if (DialogSource::IsBeginLine(line)) {
            // A pasted function name was not in the block when it was read, so saving
            // still offers its skeleton.
            std::wstring function = source.dialog.function;
            bool had = source.dialog.hadFunction;
            source.items.clear();
            source.ParseLine(line);
            source.dialog.hadFunction = had && function == source.dialog.function;
            at = kDialog;
            Select(kDialog);
            pasted = true;
            continue;
        }
        // A line that yields no item is passed over without ending the paste.
        if (source.ParseLine(line) == kDialog) continue;
        ItemModel item = std::move(source.items.back());
        // The parsed item sits at the end of the list and must leave it before the tests below;
        // otherwise it would find its own rectangle taken at each shift and the loop would not
        // end.
        source.items.pop_back();
        if (IsOption(item)) {
            // An option button pasted on or just behind another one joins that button's group: the
            // selected item is looked at first, then the one after it.
            int neighbour = IsItem(at) && IsOption(source.items[at]) ? at : at + 1;
            if (IsItem(neighbour) && IsOption(source.items[neighbour]))
                item.optionGroup = source.items[neighbour].optionGroup;
        }
        UnitRect rect{item.x, item.y, item.width, item.height};
        auto taken = [&] {
            for (int i = 0; i < Count(); ++i)
                if (RectOf(i) == rect) return true;
            return false;
        };
        // Only an identical rectangle counts as taken, an overlap does not. With steps of 8,
        // copies of an item at 10, 10 land at 18, 18 and then 26, 26. The steps must not be zero
        // for this to end.
        while (taken()) {
            rect.x += source.grid.stepX;
            rect.y += source.grid.stepY;
        }
        item.x = rect.x;
        item.y = rect.y;
        GiveUniqueField(item, -1);
        // Each item goes in front of the one pasted before it, so the lines keep their order.
        at = Insert(std::move(item), at + 1);
        Select(at);
        pasted = true;
    }
    if (pasted) source.changed = true;
    return pasted;
}

// Option buttons of one group stay together: inside its group a button passes its
// neighbour, at the group's edge it stops, and any other item passes a whole group.
bool EditorState::Reorder(bool inFront) {
    int selected = Selection();
    int step = inFront ? 1 : -1;
    int next = selected + step;
    if (!IsItem(selected) || !IsItem(next)) return false;
    if (IsOption(source.items[selected])) {
        if (!SameGroup(selected, next)) return false;
        std::swap(source.items[selected], source.items[next]);
        Select(next);
    } else {
        // The far end of the group is the right target both ways, because MoveItem counts after
        // the removal: item 0 passing a group at 1 to 3 goes to 3, and item 4 passing it backwards
        // goes to 1.
        int far = next;
        while (SameGroup(far, far + step)) far += step;
        MoveItem(selected, far);
    }
    source.changed = true;
    return true;
}

int EditorState::Add(ItemKind kind, UnitRect rect) {
    int kindNumber = static_cast<int>(kind);
    // The kind may come straight from the current tool, so the select tool and a second OK or
    // Cancel button are refused here.
    if (kindNumber < kFirstAddTool || kindNumber > kLastAddTool || !Enabled(kindNumber)) return kDialog;
    const ItemKindRow &row = KindRow(kind);
    ItemModel item;
    item.kind = kind;
    rect = Snapped(rect);
    item.x = rect.x;
    item.y = rect.y;
    item.width = rect.width;
    item.height = rect.height;
    if (kind == ItemKind::OKButton) {
        item.caption = L"OK";
    } else if (kind == ItemKind::CancelButton) {
        item.caption = L"Cancel";
    } else {
        item.field = UniqueName(L"Field1", FieldsExcept(-1));
        if (row.captioned) item.caption = item.field;
    }
    if (row.listed) item.arrayName = L"ListArray";
    int behind = Selection();
    if (IsOption(item)) {
        bool joins = IsItem(behind) && IsOption(source.items[behind]);
        // A new option button joins the group of a selected option button and otherwise starts a
        // group of its own.
        item.optionGroup = joins ? source.items[behind].optionGroup : source.NewGroupName();
    }
    Select(Insert(std::move(item), behind + 1));
    source.changed = true;
    tool = kSelectTool;
    return Selection();
}

UnitRect EditorState::Snapped(UnitRect rect) const {
    if (!source.grid.snap) return rect;
    SnapSpan(rect.x, rect.width, source.grid.stepX);
    SnapSpan(rect.y, rect.height, source.grid.stepY);
    return rect;
}

bool EditorState::Place(int element, UnitRect rect) {
    if (!IsItem(element)) {
        // Only the size of the dialog is taken; the rectangle's position is ignored.
        if (source.grid.snap) {
            rect.width = SnapToStep(rect.width, source.grid.stepX);
            rect.height = SnapToStep(rect.height, source.grid.stepY);
        }
        bool changed = false;
        Set(source.dialog.width, std::max(rect.width, 0), changed);
        Set(source.dialog.height, std::max(rect.height, 0), changed);
        source.changed |= changed;
        return changed;
    }
    rect = Snapped(rect);
    // The comparison comes after snapping, so a small drag that snaps back to the old place does
    // not mark the dialog as changed.
    if (rect == RectOf(element)) return false;
    ItemModel &item = source.items[element];
    item.x = rect.x;
    item.y = rect.y;
    item.width = std::max(rect.width, 0);
    item.height = std::max(rect.height, 0);
    source.changed = true;
    return true;
}

UnitRect EditorState::Dragged(int element, UnitRect start, unsigned edges, int dx, int dy) const {
    if (!IsItem(element)) {
        int width = start.width + (edges & kEdgeRight ? dx : 0);
        int height = start.height + (edges & kEdgeBottom ? dy : 0);
        // The dialog cannot shrink past its items: dragging a width of 200 by -80 gives 120, but
        // an item from 100 to 150 raises it to 150.
        for (const ItemModel &item : source.items) {
            width = std::max(width, item.x + item.width);
            height = std::max(height, item.y + item.height);
        }
        return {0, 0, std::max(width, 0), std::max(height, 0)};
    }
    return DraggedItem(start, edges, dx, dy);
}

UnitRect EditorState::DraggedItem(UnitRect start, unsigned edges, int dx, int dy) const {
    int dialogWidth = source.dialog.width, dialogHeight = source.dialog.height;
    if (edges == kEdgeMove) {
        // The outer max keeps the clamp's range valid when the item is larger than the dialog;
        // such an item is held at 0. In a dialog 200 wide, an item 50 wide can move as far as 150.
        start.x = std::clamp(start.x + dx, 0, std::max(dialogWidth - start.width, 0));
        start.y = std::clamp(start.y + dy, 0, std::max(dialogHeight - start.height, 0));
        return start;
    }
    int left = start.x, top = start.y, right = start.Right(), bottom = start.Bottom();
    // The opposite edge stays put. An item from 10 to 30 whose left edge is dragged by 40 stops at
    // 25 and is 5 wide.
    if (edges & kEdgeLeft) left = std::clamp(left + dx, 0, std::max(right - kLeastSize, 0));
    // The least size is applied after the dialog's limit and so wins over it. This also gives a
    // new item 5 units at once, although its drag starts from an empty corner.
    if (edges & kEdgeRight) right = std::max(std::min(right + dx, dialogWidth), left + kLeastSize);
    if (edges & kEdgeTop) top = std::clamp(top + dy, 0, std::max(bottom - kLeastSize, 0));
    if (edges & kEdgeBottom) bottom = std::max(std::min(bottom + dy, dialogHeight), top + kLeastSize);
    return {left, top, right - left, bottom - top};
}

std::wstring EditorState::ProspectiveLine(int element, UnitRect rect, ItemKind kind) const {
    if (element == kDialog) {
        DialogSource resized;
        resized.dialog = source.dialog;
        resized.dialog.width = rect.width;
        resized.dialog.height = rect.height;
        return resized.BeginLine();
    }
    ItemModel item;
    if (IsItem(element)) item = source.items[element];
    else item.kind = kind;
    item.x = rect.x;
    item.y = rect.y;
    item.width = rect.width;
    item.height = rect.height;
    return source.ItemLine(item);
}

ElementProperties EditorState::PropertiesOf(int element) const {
    ElementProperties p;
    if (!IsItem(element)) {
        const DialogModel &d = source.dialog;
        // The values are given by position, so their order must match the fields of
        // ElementProperties; several neighbours are strings, and a swap would still compile.
        p = {d.left, d.top, d.width, d.height, d.caption, {}, d.function, {}, TextBoxKind::Single,
             d.centred, d.beginComment};
        return p;
    }
    const ItemModel &item = source.items[element];
    p = {item.x, item.y, item.width, item.height, item.caption, item.arrayName, item.field,
         item.optionGroup, item.textBoxKind, false, item.comment};
    return p;
}

bool EditorState::Apply(int element, const ElementProperties &p) {
    bool changed = false;
    int left = std::max(p.left, 0), top = std::max(p.top, 0);
    // A size is at least one grid step, even when snapping is off.
    int width = std::max(p.width, source.grid.stepX), height = std::max(p.height, source.grid.stepY);
    if (!IsItem(element)) {
        DialogModel &d = source.dialog;
        // Centring is stored first because the next two lines read it: a centred dialog keeps 0
        // for left and top whatever was entered.
        Set(d.centred, p.centred, changed);
        Set(d.left, d.centred ? 0 : left, changed);
        Set(d.top, d.centred ? 0 : top, changed);
        Set(d.width, width, changed);
        Set(d.height, height, changed);
        Set(d.caption, p.caption, changed);
        Set(d.function, CleanName(p.field), changed);
        Set(d.beginComment, p.comment, changed);
        source.changed |= changed;
        return changed;
    }
    ItemModel &item = source.items[element];
    const ItemKindRow &row = KindRow(item.kind);
    Set(item.x, left, changed);
    Set(item.y, top, changed);
    Set(item.width, width, changed);
    Set(item.height, height, changed);
    if (row.writesCaption) Set(item.caption, p.caption, changed);
    if (row.listed) Set(item.arrayName, p.arrayName, changed);
    if (item.kind == ItemKind::TextBox) Set(item.textBoxKind, p.textBoxKind, changed);
    Set(item.field, CleanName(p.field), changed);
    Set(item.comment, p.comment, changed);
    std::wstring group = CleanName(p.optionGroup);
    if (IsOption(item) && !group.empty() && group != item.optionGroup) {
        // The group comes last because ApplyGroup can move the item within the list, after which
        // `item` may refer to another element.
        ApplyGroup(element, group);
        changed = true;
    }
    source.changed |= changed;
    return changed;
}

// A name another button already has moves this button next to that group; a new name
// renames the button's whole group.
void EditorState::ApplyGroup(int element, const std::wstring &name) {
    int last = -1;
    for (int i = 0; i < Count(); ++i)
        if (i != element && IsOption(source.items[i]) && source.items[i].optionGroup == name) last = i;
    std::wstring old = source.items[element].optionGroup;
    // The old name is saved before this line, since the renaming below finds the rest of the group
    // by it.
    source.items[element].optionGroup = name;
    if (last < 0) {
        for (ItemModel &item : source.items)
            if (IsOption(item) && item.optionGroup == old) item.optionGroup = name;
        return;
    }
    if (element > last)
        MoveItem(element, last + 1);
    else
        MoveItem(element, last - 1);
}

std::vector<std::wstring> EditorState::OptionGroups() const {
    std::vector<std::wstring> groups;
    for (const ItemModel &item : source.items)
        if (IsOption(item) && std::find(groups.begin(), groups.end(), item.optionGroup) == groups.end())
            groups.push_back(item.optionGroup);
    return groups;
}

void EditorState::SetGrid(const Grid &grid) {
    source.grid = grid;
    // EditGrid hands its steps over unclamped. A step of 0 would keep the loops that paint the
    // grid and place pasted items from advancing. The changed flag is untouched, so a new grid
    // alone does not lead to the question about saving.
    source.grid.stepX = std::clamp(grid.stepX, 2, 50);
    source.grid.stepY = std::clamp(grid.stepY, 2, 50);
}

}  // namespace qv::dialog_editor
