// Syntax colouring applied to the editing area: the keyword sets from the code unit,
// whole-text loads through the RTF stream, the recolouring of changed lines, the plain
// and error lines, the font formats and the break-point bullets.
#include <windows.h>

#include <richedit.h>

#include <new>

#include "editor/basic_editor.h"
#include "editor/colouring/rich_area.h"

namespace qv::editor {

namespace {

// Above this many lines a whole-text load takes a new editing area instead of emptying
// the old one.
constexpr int kRenewLines = 200;

LineMarks MarksOf(const Sheet &sheet) {
    return {static_cast<int>(sheet.plainLine), static_cast<int>(sheet.errorLine)};
}

void KeepMarks(Sheet &sheet, const LineMarks &marks) {
    sheet.plainLine = marks.plainLine;
    sheet.errorLine = marks.errorLine;
}

}  // namespace

bool BasicEditor::ColouringActive() const {
    return richEdit && codeUnit && keywordSets && keywordSets->Built();
}

void BasicEditor::BuildKeywordSets() {
    keywordSets.reset();
    if (!richEdit || !codeUnit) return;
    std::wstring words = TakeAnsi(CU_Keywords(codeUnit));
    if (words.empty()) return;
    keywordSets.reset(new (std::nothrow) KeywordSets);
    if (keywordSets) keywordSets->Build(words);
}

void BasicEditor::KeywordsChanged() {
    BuildKeywordSets();
    RecolourAll();
}

// A new editing area in place of the old one, with its style, place, formats and focus.
// Freeing the old area's text costs little, where deleting it inside the control takes
// longer the longer it is (the control renumbers every later line at each piece).
bool BasicEditor::RenewEditArea() {
    HWND old = editWindow;
    LONG style = GetWindowLongW(old, GWL_STYLE);
    HWND fresh = CreateEditArea(static_cast<DWORD>(style & ~WS_VISIBLE));
    if (!fresh) return false;
    bool focused = GetFocus() == old;
    RECT place;
    GetWindowRect(old, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&place), 2);
    SetWindowLongPtrW(old, GWLP_ID, 0);
    SetWindowPos(fresh, old, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOACTIVATE);
    editWindow = fresh;
    DestroyWindow(old);
    if (style & WS_VISIBLE) SetWindowLongW(fresh, GWL_STYLE, GetWindowLongW(fresh, GWL_STYLE) | WS_VISIBLE);
    if (focused) SetFocus(fresh);
    return true;
}

void BasicEditor::LoadText(const std::wstring &text) {
    Sheet &sheet = sheets.Current();
    if (!ColouringActive()) {
        SetWindowTextW(editWindow, text.c_str());
        if (!richEdit) return;
        RecolourLines(static_cast<int>(sheet.plainLine), static_cast<int>(sheet.plainLine), RecolourMode::Plain);
        RecolourLines(static_cast<int>(sheet.errorLine), static_cast<int>(sheet.errorLine), RecolourMode::Error);
        ApplyRichFormats();
        return;
    }
    // The emptied area takes the font's formats at little cost, and the stream's header
    // carries them over the whole text, so they need no second pass over it.
    if (RichArea(editWindow).LineCount() <= kRenewLines || !RenewEditArea()) {
        QuietView quiet(editWindow);
        RichArea(editWindow).Clear();
    }
    ApplyRichFormats();
    {
        RichArea area(editWindow);
        QuietView quiet(editWindow);
        RtfLayout layout = area.Layout();
        RtfStream stream(text, *keywordSets, colours, layout, true);
        if (!area.StreamIn(stream, false)) SetWindowTextW(editWindow, text.c_str());
        // A loaded text past the area's limit would refuse every keystroke; the limit
        // grows to leave it the room an empty sheet has.
        if (text.size() > kEditAreaLimit)
            SendMessageW(editWindow, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(text.size() + kEditAreaLimit));
        for (long line : sheet.breakPoints)
            if (line > 0 && line <= area.LineCount()) area.SetBullet(static_cast<int>(line), true, markerIndent);
    }
    RecolourLines(static_cast<int>(sheet.plainLine), static_cast<int>(sheet.plainLine), RecolourMode::Plain);
    RecolourLines(static_cast<int>(sheet.errorLine), static_cast<int>(sheet.errorLine), RecolourMode::Error);
}

void BasicEditor::RecolourLines(int first, int last, RecolourMode mode) {
    if (!richEdit || first <= 0 || last < first) return;
    if (mode == RecolourMode::Colour && !ColouringActive()) return;
    RichArea area(editWindow);
    int count = area.LineCount();
    if (first > count) return;
    if (last > count) last = count;
    Sheet &sheet = sheets.Current();
    QuietView quiet(editWindow);
    area.SelectLines(first, last);
    if (mode == RecolourMode::Colour) {
        std::wstring text = area.SelectedText();
        RtfLayout layout = area.Layout();
        // A range is streamed without the document's closing paragraph even when it
        // reaches the end: the control keeps its own last paragraph mark and would add
        // a line for a streamed one.
        RtfStream stream(text, *keywordSets, colours, layout, false);
        area.StreamIn(stream, true);
    } else {
        area.PaintSelection(mode == RecolourMode::Plain ? RGB(0, 0, 0) : kErrorLineColour);
        (mode == RecolourMode::Plain ? sheet.plainLine : sheet.errorLine) = first;
    }
    // The stream's closing paragraph state reaches into the line after the range, so
    // that line gets its marks again too.
    int marked = mode == RecolourMode::Colour && last < count ? last + 1 : last;
    area.MarkParagraphs(first, marked, markerIndent, sheet.breakPoints);
}

void BasicEditor::ApplyRecolourPlan(const RecolourPlan &plan) {
    for (int step = 0; step < plan.Count(); ++step)
        RecolourLines(plan[step].first, plan[step].last, plan[step].mode);
}

// Every line in its colours again, the error line red; the plain line is coloured too.
void BasicEditor::RecolourAll() {
    if (!ColouringActive()) return;
    Sheet &sheet = sheets.Current();
    sheet.plainLine = 0;
    RecolourLines(1, RichArea(editWindow).LineCount(), RecolourMode::Colour);
    RecolourLines(static_cast<int>(sheet.errorLine), static_cast<int>(sheet.errorLine), RecolourMode::Error);
}

void BasicEditor::TrackTextChange(int lineCount) {
    if (!richEdit) return;
    RichArea area(editWindow);
    int difference = lineCount - lastLineCount;
    int caret = area.CaretLine();
    Sheet &sheet = sheets.Current();
    LineMarks marks = MarksOf(sheet);
    RecolourPlan plan = PlanTextChange(marks, caret, difference);
    KeepMarks(sheet, marks);
    ApplyRecolourPlan(plan);
    if (GetWindowTextLengthW(editWindow) == 0) ApplyRichFormats();
}

void BasicEditor::CaretMoved() {
    if (!richEdit || loadingText) return;
    RichArea area(editWindow);
    // A move that comes with an edit is the edit's to handle, once its change is known.
    if (area.LineCount() != lastLineCount) return;
    Sheet &sheet = sheets.Current();
    LineMarks marks = MarksOf(sheet);
    RecolourPlan plan = PlanCaretMove(marks, area.CaretLine());
    KeepMarks(sheet, marks);
    ApplyRecolourPlan(plan);
}

void BasicEditor::ColourBeforeRun() {
    Sheet &sheet = sheets.Current();
    LineMarks marks = MarksOf(sheet);
    RecolourPlan plan = PlanMacroStart(marks);
    KeepMarks(sheet, marks);
    ApplyRecolourPlan(plan);
    for (int i = 1; i <= sheets.Count(); ++i) sheets.At(i)->errorLine = 0;
}

void BasicEditor::ColourPlainLine() {
    Sheet &sheet = sheets.Current();
    int plain = static_cast<int>(sheet.plainLine);
    sheet.plainLine = 0;
    RecolourLines(plain, plain, RecolourMode::Colour);
}

void BasicEditor::MarkErrorLine(Sheet &sheet, long line) {
    if (&sheet != &sheets.Current() || !richEdit) {
        sheet.errorLine = line;
        return;
    }
    LineMarks marks = MarksOf(sheet);
    RecolourPlan plan = PlanErrorLine(marks, static_cast<int>(line));
    KeepMarks(sheet, marks);
    ApplyRecolourPlan(plan);
}

void BasicEditor::ShowBreakMarker(long line, bool on) {
    if (!richEdit || line <= 0) return;
    RichArea area(editWindow);
    if (line > area.LineCount()) return;
    QuietView quiet(editWindow);
    area.SetBullet(static_cast<int>(line), on, markerIndent);
}

// The font's formats: the marker indent is the width of the bullet character of the
// Symbol font at the font's character height, and the tab stops follow it four average
// characters apart.
void BasicEditor::FontFormats(CHARFORMATW &character, PARAFORMAT &paragraph) {
    LOGFONTW logical = {};
    GetObjectW(font, sizeof logical, &logical);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    int characterHeight = metrics.tmHeight - metrics.tmInternalLeading;
    int perInchX = GetDeviceCaps(dc, LOGPIXELSX), perInchY = GetDeviceCaps(dc, LOGPIXELSY);
    HFONT symbol = CreateFontW(-characterHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               SYMBOL_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH, L"Symbol");
    if (symbol) {
        SelectObject(dc, symbol);
        INT width = 0;
        if (GetCharWidth32A(dc, 183, 183, &width) && width > 0)
            markerIndent = static_cast<unsigned short>(PixelsToTwips(width, perInchX));
        SelectObject(dc, font);
        DeleteObject(symbol);
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);

    character = {};
    character.cbSize = sizeof character;
    character.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE |
                       CFM_STRIKEOUT | CFM_OFFSET;
    character.yHeight = PixelsToTwips(characterHeight, perInchY);
    character.bCharSet = logical.lfCharSet;
    character.bPitchAndFamily = logical.lfPitchAndFamily;
    lstrcpynW(character.szFaceName, logical.lfFaceName, LF_FACESIZE);
    if (logical.lfWeight >= FW_BOLD) character.dwEffects = CFE_BOLD;
    paragraph = {};
    paragraph.cbSize = sizeof paragraph;
    paragraph.dwMask = PFM_STARTINDENT | PFM_NUMBERING | PFM_ALIGNMENT | PFM_TABSTOPS;
    paragraph.dxStartIndent = markerIndent;
    paragraph.wAlignment = PFA_LEFT;
    std::vector<int> stops = EditorTabStops(markerIndent, metrics.tmAveCharWidth, perInchX);
    paragraph.cTabCount = static_cast<SHORT>(stops.size());
    for (size_t k = 0; k < stops.size(); ++k) paragraph.rgxTabs[k] = stops[k];
}

void BasicEditor::ApplyRichFormats() {
    if (!richEdit || !font) return;
    CHARFORMATW character;
    PARAFORMAT paragraph;
    FontFormats(character, paragraph);
    RichArea area(editWindow);
    QuietView quiet(editWindow);
    area.SetFormats(character, paragraph);
    // New text typed into an empty area keeps the formats too.
    SendMessageW(editWindow, EM_SETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&character));
    for (long line : sheets.Current().breakPoints)
        if (line > 0 && line <= area.LineCount()) area.SetBullet(static_cast<int>(line), true, markerIndent);
}

}  // namespace qv::editor
