// The colouring's operations on the RichEdit editing area.
#include "editor/colouring/rich_area.h"

namespace qv::editor {

namespace {

// Carries out the colouring's work on the editing area through window messages. A QuietView saves
// selection, scroll position, modify flag and event mask, hides the area, and puts all of it back
// when destroyed. The RichArea methods that format or stream work on the control's current
// selection and leave it moved, so callers select first and rely on a live QuietView to restore
// the user's view. Line numbers are 1-based here, while the control counts from 0.
constexpr WPARAM kUndoLimit = 100;  // the control's own default

}  // namespace

// Scrolls step by step, because the control may move by another amount than asked. If 10 lines
// were asked and 5 moved, the remaining 5 are asked for as 10. Eight tries bound the loop should
// it never settle on the line.
void ScrollToFirstLine(HWND area, long line) {
    long now = static_cast<long>(SendMessageW(area, EM_GETFIRSTVISIBLELINE, 0, 0));
    long asked = 0, moved = 0;
    for (int tries = 0; tries < 8 && now != line; ++tries) {
        long step = line - now;
        // What the control scrolled for what was asked scales the next request.
        if (asked != 0 && moved != 0) step = MulDiv(step, asked, moved);
        // Scaling can round the step to zero; one line in the right direction keeps the loop
        // moving.
        if (step == 0) step = line > now ? 1 : -1;
        SendMessageW(area, EM_LINESCROLL, 0, step);
        long after = static_cast<long>(SendMessageW(area, EM_GETFIRSTVISIBLELINE, 0, 0));
        if (after == now) break;  // at the top or the bottom
        asked += step;
        moved += after - now;
        now = after;
    }
}

QuietView::QuietView(HWND area) : area(area) {
    // Silenced first, so that nothing done while the view is quiet sends notifications; the call
    // returns the old mask.
    eventMask = SendMessageW(area, EM_SETEVENTMASK, 0, 0);
    // Recolouring is no edit: a control that keeps an undo limit records none of it, so
    // Undo still takes back the user's last change.
    SendMessageW(area, EM_SETUNDOLIMIT, 0, 0);
    SendMessageW(area, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    firstLine = SendMessageW(area, EM_GETFIRSTVISIBLELINE, 0, 0);
    horizontal = GetScrollPos(area, SB_HORZ);
    modified = SendMessageW(area, EM_GETMODIFY, 0, 0) != 0;
    LONG style = GetWindowLongW(area, GWL_STYLE);
    // An area that is already hidden is remembered as such and is not shown by the destructor.
    visible = (style & WS_VISIBLE) != 0;
    // Taking the style bit away hides the area without painting what lies behind it.
    if (visible) SetWindowLongW(area, GWL_STYLE, style & ~WS_VISIBLE);
}

QuietView::~QuietView() {
    // The selection comes back before the scroll position, since setting it can scroll the area.
    SendMessageW(area, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    ScrollToFirstLine(area, static_cast<long>(firstLine));
    if (GetScrollPos(area, SB_HORZ) != horizontal)
        SendMessageW(area, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, horizontal), 0);
    if (visible) {
        SetWindowLongW(area, GWL_STYLE, GetWindowLongW(area, GWL_STYLE) | WS_VISIBLE);
        InvalidateRect(area, nullptr, FALSE);
    }
    // Set after the other changes, so an unmodified text does not end up marked as modified by
    // recolouring.
    SendMessageW(area, EM_SETMODIFY, modified, 0);
    SendMessageW(area, EM_SETUNDOLIMIT, kUndoLimit, 0);
    // Restored last, so the steps above stay silent too.
    SendMessageW(area, EM_SETEVENTMASK, 0, eventMask);
}

int RichArea::LineCount() const { return static_cast<int>(SendMessageW(area, EM_GETLINECOUNT, 0, 0)); }

int RichArea::CaretLine() const {
    CHARRANGE range = {};
    SendMessageW(area, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    // With a selection spanning several lines, its end decides the line.
    return static_cast<int>(SendMessageW(area, EM_EXLINEFROMCHAR, 0, range.cpMax)) + 1;
}

LONG RichArea::LineStart(int line) const {
    LRESULT start = SendMessageW(area, EM_LINEINDEX, line - 1, 0);
    if (start >= 0) return static_cast<LONG>(start);
    GETTEXTLENGTHEX length = {GTL_NUMCHARS | GTL_PRECISE, 1200};
    LRESULT end = SendMessageW(area, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    return static_cast<LONG>(end >= 0 ? end : GetWindowTextLengthW(area));
}

bool RichArea::LastLineEmpty() const {
    LONG start = LineStart(LineCount());
    return SendMessageW(area, EM_LINELENGTH, start, 0) == 0;
}

void RichArea::SelectLines(int first, int last) const {
    // An end of -1 reaches to the very end of the text, which the start of a following line could
    // not express for the last line.
    CHARRANGE range = {LineStart(first), last >= LineCount() ? -1 : LineStart(last + 1)};
    SendMessageW(area, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void RichArea::SelectAll() const {
    CHARRANGE range = {0, -1};
    SendMessageW(area, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void RichArea::Clear() const {
    constexpr int kBlock = 100;
    for (int count = LineCount(); count > 1 || GetWindowTextLengthW(area) > 0; count = LineCount()) {
        int first = count > kBlock ? count - kBlock : 1;
        // Starting two characters early takes the line end before the block along, so no empty
        // line is left behind.
        CHARRANGE range = {first > 1 ? LineStart(first) - 2 : 0, -1};
        if (range.cpMin < 0) range.cpMin = 0;
        SendMessageW(area, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        SendMessageW(area, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        // This block began at the start of the text, so nothing remains to delete, whatever the
        // counts say.
        if (first == 1) break;
    }
}

std::wstring RichArea::SelectedText() const {
    CHARRANGE range = {};
    SendMessageW(area, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    if (range.cpMax <= range.cpMin) return std::wstring();
    size_t count = static_cast<size_t>(range.cpMax - range.cpMin);
    // The 1.0 control fills 8-bit text whatever the window's character set; two bytes a
    // character leave room for any code page.
    std::string bytes(2 * count + 2, '\0');
    TEXTRANGEA request = {range, bytes.data()};
    LRESULT n = SendMessageW(area, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
    if (n <= 0) return std::wstring();
    // The first call only measures; the second fills a string of exactly that size.
    int wide = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(n), nullptr, 0);
    std::wstring text(wide, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(n), text.data(), wide);
    return text;
}

RtfLayout RichArea::Layout() const {
    RtfLayout layout;
    CHARFORMATA character = {};
    character.cbSize = sizeof character;
    SendMessageW(area, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&character));
    layout.face = character.szFaceName;
    // Without a height from the control, the default of 200 twips stays.
    if (character.yHeight > 0) layout.heightTwips = character.yHeight;
    // The mask bit is set only when the whole selection agrees on bold, so mixed text counts as
    // not bold.
    layout.bold = (character.dwMask & CFM_BOLD) && (character.dwEffects & CFE_BOLD);
    PARAFORMAT paragraph = {};
    paragraph.cbSize = sizeof paragraph;
    SendMessageW(area, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    layout.startIndent = paragraph.dxStartIndent;
    // The low 24 bits hold the position; the top byte can carry the alignment and leader of the
    // tab.
    for (int k = 0; k < paragraph.cTabCount && k < MAX_TAB_STOPS; ++k)
        layout.tabStops.push_back(paragraph.rgxTabs[k] & 0x00FFFFFF);
    return layout;
}

// Replaces the selection, or the whole text when `selection` is false. The control calls back for
// data until the message returns, so `stream` need only live through this call. A callback error
// makes the result false.
bool RichArea::StreamIn(RtfStream &stream, bool selection) const {
    EDITSTREAM edit = {};
    edit.dwCookie = reinterpret_cast<DWORD_PTR>(&stream);
    edit.pfnCallback = RTFStreamInCallback;
    SendMessageW(area, EM_STREAMIN, SF_RTF | (selection ? SFF_SELECTION : 0),
                 reinterpret_cast<LPARAM>(&edit));
    return edit.dwError == 0;
}

void RichArea::PaintSelection(COLORREF colour) const {
    CHARFORMATW format = {};
    format.cbSize = sizeof format;
    // Only the colour is marked as valid, so face, size and bold stay as they are.
    format.dwMask = CFM_COLOR;
    format.crTextColor = colour;
    SendMessageW(area, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void RichArea::SetBullet(int line, bool bullet, int markerIndent) const {
    // An empty selection is enough, because paragraph formats apply to the whole paragraph holding
    // it.
    CHARRANGE range = {LineStart(line), LineStart(line)};
    SendMessageW(area, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    PARAFORMAT paragraph = {};
    paragraph.cbSize = sizeof paragraph;
    paragraph.dwMask = PFM_NUMBERING | PFM_STARTINDENT;
    paragraph.wNumbering = bullet ? PFN_BULLET : 0;
    // The bullet takes the room of the marker indent, so a bulleted line starts at 0.
    paragraph.dxStartIndent = bullet ? 0 : markerIndent;
    SendMessageW(area, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
}

void RichArea::MarkParagraphs(int first, int last, int markerIndent,
                              const std::vector<long> &bullets) const {
    // A selection that ends at the start of a line would take that line's paragraph too.
    CHARRANGE range = {LineStart(first), LineStart(last)};
    SendMessageW(area, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    PARAFORMAT paragraph = {};
    paragraph.cbSize = sizeof paragraph;
    // wNumbering is zero here, so old bullets in the range are removed before the listed lines get
    // theirs.
    paragraph.dwMask = PFM_NUMBERING | PFM_STARTINDENT;
    paragraph.dxStartIndent = markerIndent;
    SendMessageW(area, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    for (long line : bullets)
        if (line >= first && line <= last) SetBullet(static_cast<int>(line), true, markerIndent);
}

// Formats the whole text and leaves it all selected.
void RichArea::SetFormats(const CHARFORMATW &character, const PARAFORMAT &paragraph) const {
    SelectAll();
    SendMessageW(area, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&character));
    SendMessageW(area, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
}

}  // namespace qv::editor
