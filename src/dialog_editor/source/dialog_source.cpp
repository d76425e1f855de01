// The dialog block's reader and writer.
#include "dialog_editor/source/dialog_source.h"

#include "dialog_editor/source/source_tokens.h"

namespace qv::dialog_editor {

namespace {

using Kind = SourceToken::Kind;

std::wstring Quoted(std::wstring_view text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        out += c;
        if (c == L'"') out += L'"';
    }
    return out + L'"';
}

void AppendNumbers(std::wstring &out, std::initializer_list<int> numbers) {
    bool first = true;
    for (int n : numbers) {
        if (!first) out += L',';
        out += std::to_wstring(n);
        first = false;
    }
}

// "End" followed by "Dialog": the block's end. Any other End line is a statement of
// the macro (End Sub, End If) and is never taken into a block.
bool IsEndDialog(SourceTokens &tokens) {
    return tokens.Take().IsName(L"End") && tokens.Take().IsName(L"Dialog");
}

// The comment after the first apostrophe among the remaining tokens; tokens the
// grammar does not expect before it are passed over so the comment is not lost.
std::wstring_view CommentAfter(SourceTokens &tokens) {
    for (SourceToken token = tokens.Take(); token.kind != Kind::None; token = tokens.Take())
        if (token.Is(L'\'')) return tokens.Rest();
    return {};
}

}  // namespace

std::vector<std::wstring_view> MacroLines(std::wstring_view text) {
    std::vector<std::wstring_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\r' && text[i] != L'\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

void DialogSource::StartNew(int caretLine) {
    dialog = DialogModel();
    dialog.width = SnapToStep(400, grid.stepX);
    dialog.height = SnapToStep(200, grid.stepY);
    items.clear();
    firstLine = caretLine;
    lastLine = caretLine - 1;
    isNew = true;
    complete = true;
    selection = kDialogSelected;
}

void DialogSource::ReadBlock(const std::vector<std::wstring_view> &lines, int caretLine) {
    int count = static_cast<int>(lines.size());
    if (caretLine < 1) caretLine = 1;
    StartNew(caretLine);
    currentGroup.clear();
    int begin = 0;
    for (int line = caretLine < count ? caretLine : count; line >= 1 && !begin; --line) {
        SourceTokens tokens(lines[line - 1]);
        SourceToken first = tokens.Take();
        if (first.IsName(L"End") && line < caretLine) break;
        if (!first.IsName(L"Begin")) continue;
        if (!tokens.Take().IsName(L"Dialog") || !tokens.Take().IsName(L"UserDialog")) break;
        begin = line;
    }
    if (begin) {
        isNew = false;
        complete = false;
        firstLine = lastLine = begin;
        ParseLine(lines[begin - 1]);
        for (int line = begin + 1; line <= count; ++line) {
            SourceTokens tokens(lines[line - 1]);
            if (tokens.Peek().IsName(L"End")) {
                if (!IsEndDialog(tokens)) break;
                lastLine = line;
                complete = true;
                dialog.endComment = CommentAfter(tokens);
                break;
            }
            // A line that cannot be read stays in the block's range, so writing the block
            // replaces it rather than leaving a second copy of the dialog behind.
            lastLine = line;
            int added = ParseLine(lines[line - 1]);
            if (added != kDialogSelected && line == caretLine) selection = added;
        }
    }
    changed = false;
}

void DialogSource::ParseBegin(SourceTokens &tokens) {
    int first = tokens.Number();
    int second = tokens.Number();
    const SourceToken &next = tokens.Peek();
    dialog.centred = next.kind == Kind::None || next.kind == Kind::String || next.Is(L'.') ||
                     next.Is(L'\'');
    if (dialog.centred) {
        dialog.width = first;
        dialog.height = second;
        dialog.left = dialog.top = 0;
    } else {
        dialog.left = first;
        dialog.top = second;
        dialog.width = tokens.Number();
        dialog.height = tokens.Number();
    }
    dialog.caption.clear();
    dialog.function.clear();
    dialog.hadFunction = false;
    dialog.beginComment.clear();
    if (tokens.Peek().kind == Kind::String) dialog.caption = Unquoted(tokens.Take().text);
    if (tokens.Peek().Is(L'.')) {
        tokens.Take();
        if (tokens.Peek().kind == Kind::Name) {
            dialog.function = tokens.Take().text;
            dialog.hadFunction = true;
        }
    }
    dialog.beginComment = CommentAfter(tokens);
}

std::wstring DialogSource::NewGroupName() const {
    std::vector<std::wstring_view> used;
    for (const ItemModel &item : items)
        if (item.kind == ItemKind::OptionButton) used.push_back(item.optionGroup);
    return UniqueName(L"Group1", used);
}

bool DialogSource::ParseItem(const ItemKindRow &row, SourceTokens &tokens) {
    if (row.kind != ItemKind::OptionButton) currentGroup.clear();
    if (row.kind == ItemKind::OptionGroup) {
        if (tokens.Take().Is(L'.') && tokens.Peek().kind == Kind::Name) currentGroup = tokens.Take().text;
        return false;
    }
    if ((row.kind == ItemKind::OKButton || row.kind == ItemKind::CancelButton) && CountOf(row.kind) > 0)
        return false;
    ItemModel item;
    item.kind = row.kind;
    item.x = tokens.Number();
    item.y = tokens.Number();
    item.width = tokens.Number();
    item.height = tokens.Number();
    if (row.captioned && tokens.Peek().kind == Kind::String) item.caption = Unquoted(tokens.Take().text);
    if (row.listed && tokens.Peek().kind == Kind::Name) item.arrayName = tokens.Take().text;
    if (tokens.Peek().Is(L'.')) {
        tokens.Take();
        if (tokens.Peek().kind == Kind::Name) item.field = tokens.Take().text;
    }
    if (row.kind == ItemKind::TextBox) {
        int kind = tokens.Number();
        item.textBoxKind = kind > 0 ? TextBoxKind::Multiple : kind < 0 ? TextBoxKind::Password
                                                                       : TextBoxKind::Single;
    }
    if (row.kind == ItemKind::OptionButton) {
        // Buttons without an OptionGroup line share one new group, as they would in
        // the dialog.
        if (currentGroup.empty()) currentGroup = NewGroupName();
        item.optionGroup = currentGroup;
    }
    item.comment = CommentAfter(tokens);
    items.push_back(std::move(item));
    return true;
}

int DialogSource::CountOf(ItemKind kind) const {
    int count = 0;
    for (const ItemModel &item : items) count += item.kind == kind;
    return count;
}

bool DialogSource::IsBeginLine(std::wstring_view line) {
    SourceTokens tokens(line);
    return tokens.Take().IsName(L"Begin") && tokens.Take().IsName(L"Dialog") &&
           tokens.Take().IsName(L"UserDialog");
}

int DialogSource::ParseLine(std::wstring_view line) {
    SourceTokens tokens(line);
    SourceToken first = tokens.Take();
    if (first.IsName(L"Begin")) {
        if (!tokens.Take().IsName(L"Dialog") || !tokens.Take().IsName(L"UserDialog"))
            return kDialogSelected;
        ParseBegin(tokens);
        return kDialogSelected;
    }
    if (first.kind != Kind::Name) return kDialogSelected;
    const ItemKindRow *row = FindItemKind(first.text);
    if (!row || !ParseItem(*row, tokens)) return kDialogSelected;
    return static_cast<int>(items.size()) - 1;
}

std::wstring DialogSource::ItemLine(const ItemModel &item) const {
    const ItemKindRow &row = KindRow(item.kind);
    std::wstring out = row.keyword;
    out += L' ';
    AppendNumbers(out, {item.x, item.y, item.width, item.height});
    if (row.writesCaption) out += L"," + Quoted(item.caption);
    if (row.listed) out += L"," + item.arrayName + L"()";
    if (!item.field.empty()) out += L",." + item.field;
    if (item.kind == ItemKind::TextBox && item.textBoxKind == TextBoxKind::Multiple) out += L",1";
    if (item.kind == ItemKind::TextBox && item.textBoxKind == TextBoxKind::Password) out += L",-1";
    if (!item.comment.empty()) out += L" '" + item.comment;
    return out;
}

std::wstring DialogSource::BeginLine() const {
    std::wstring out = L"Begin Dialog UserDialog ";
    if (!dialog.centred) {
        AppendNumbers(out, {dialog.left, dialog.top});
        out += L',';
    }
    AppendNumbers(out, {dialog.width, dialog.height});
    if (!dialog.caption.empty()) out += L"," + Quoted(dialog.caption);
    if (!dialog.function.empty()) out += L",." + dialog.function;
    if (!dialog.beginComment.empty()) out += L" '" + dialog.beginComment;
    return out;
}

std::wstring DialogSource::WriteBlock() const {
    std::wstring out = L"\t" + BeginLine() + L"\r\n";
    const std::wstring none;
    const std::wstring *previousGroup = &none;
    for (const ItemModel &item : items) {
        const std::wstring &group = item.kind == ItemKind::OptionButton ? item.optionGroup : none;
        if (group != *previousGroup && !group.empty()) out += L"\t\tOptionGroup ." + group + L"\r\n";
        previousGroup = &group;
        out += group.empty() ? L"\t\t" : L"\t\t\t";
        out += ItemLine(item) + L"\r\n";
    }
    out += L"\tEnd Dialog";
    if (!dialog.endComment.empty()) out += L" '" + dialog.endComment;
    return out + L"\r\n";
}

std::wstring DialogSource::SaveText() const {
    std::wstring out = WriteBlock();
    if (isNew) out += L"\tDim dlg As UserDialog\r\n\tDialog dlg\r\n";
    return out;
}

std::wstring DialogSource::Skeleton() const {
    const std::wstring &name = dialog.function;
    return L"\r\nRem See DialogFunc help topic for more information.\r\nFunction " + name +
           L"(DlgItem$, Action%, SuppValue%) As Boolean\r\n\tSelect Case Action%\r\n"
           L"\tCase 1 ' Dialog box initialization\r\n"
           L"\tCase 2 ' Value changing or button pressed\r\n\t\tRem " + name +
           L" = True ' Prevent button press from closing the dialog box\r\n"
           L"\tCase 3 ' TextBox or ComboBox text changed\r\n\tCase 4 ' Focus changed\r\n"
           L"\tCase 5 ' Idle\r\n\t\tRem " + name +
           L" = True ' Continue getting idle actions\r\n\tEnd Select\r\nEnd Function\r\n";
}

namespace {

// The offset in `text` of the start of 1-based `line` (the text's length past its end).
size_t LineStart(std::wstring_view text, int line) {
    size_t at = 0;
    for (int n = 1; n < line && at < text.size(); ++n) {
        while (at < text.size() && text[at] != L'\r' && text[at] != L'\n') ++at;
        if (at < text.size() && text[at] == L'\r' && at + 1 < text.size() && text[at + 1] == L'\n') ++at;
        if (at < text.size()) ++at;
    }
    return at;
}

}  // namespace

void DialogSource::BlockRange(std::wstring_view macro, size_t *start, size_t *end) const {
    *start = LineStart(macro, firstLine);
    *end = isNew ? *start : LineStart(macro, lastLine + 1);
}

std::wstring DialogSource::SaveIntoMacro(std::wstring_view macro, bool withSkeleton) const {
    if (!complete) return std::wstring(macro);
    size_t start = 0, end = 0;
    BlockRange(macro, &start, &end);
    std::wstring out(macro.substr(0, start));
    // Inserted past a last line that has no line end, the block starts a line of its own.
    if (start == macro.size() && !out.empty() && out.back() != L'\n' && out.back() != L'\r')
        out += L"\r\n";
    out += SaveText();
    out += macro.substr(end);
    if (withSkeleton && AsksForSkeleton()) out += Skeleton();
    return out;
}

int DialogSource::ItemNumber(int index) const {
    int number = -1;
    const std::wstring none;
    const std::wstring *previousGroup = &none;
    for (int i = 0; i <= index && i < static_cast<int>(items.size()); ++i) {
        const ItemModel &item = items[i];
        const std::wstring &group = item.kind == ItemKind::OptionButton ? item.optionGroup : none;
        if (group != *previousGroup && !group.empty()) ++number;
        previousGroup = &group;
        ++number;
    }
    return number;
}

}  // namespace qv::dialog_editor
