// The debug panes' texts; see pane_text.h.
#include "editor/panes/pane_text.h"

#include <windows.h>

namespace qv::editor::panes {

namespace {

bool Blank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring TrimmedLeft(const std::wstring &text) {
    size_t from = 0;
    while (from < text.size() && Blank(text[from])) ++from;
    return text.substr(from);
}

std::wstring Trimmed(const std::wstring &text) {
    std::wstring left = TrimmedLeft(text);
    size_t to = left.size();
    while (to > 0 && Blank(left[to - 1])) --to;
    return left.substr(0, to);
}

// Whether `text` begins with `word` in any case.
bool StartsWithWord(const std::wstring &text, const wchar_t *word) {
    size_t n = wcslen(word);
    // The length is checked first so that the comparison stays inside the text. Only the prefix is
    // compared, so "Callers" passes for "Call" and the caller has to check what follows.
    return text.size() >= n &&
           CompareStringOrdinal(text.c_str(), static_cast<int>(n), word, static_cast<int>(n), TRUE) ==
               CSTR_EQUAL;
}

bool ExpressionChar(wchar_t c) { return IsCharAlphaNumericW(c) || c == L'_' || c == L'.'; }

}  // namespace

std::wstring ValueText(const Evaluation &value, ValuePlace place) {
    if (value.failed) {
        if (place == ValuePlace::Watch) return std::wstring(kErrorValue) + L" (" + value.text + L")";
        if (place == ValuePlace::Box) return std::wstring(kErrorValue) + L"\r\n" + value.text;
        return kErrorValue;
    }
    std::wstring shown = value.text;
    // The limit counts the value without the dots: 150 characters become 100 and "...", 103 in
    // all.
    if (shown.size() > kValueLimit) shown = shown.substr(0, kValueLimit) + L"...";
    for (wchar_t &c : shown)
        if (c < 32) c = 1;
    return shown;
}

std::wstring WatchExpression(const std::wstring &line) {
    // Without an arrow, find gives npos and substr takes the whole line. The cut in the next
    // statement comes before the trimming, so leading blanks count towards kLineLimit.
    std::wstring expression = line.substr(0, line.find(L"->"));
    return Trimmed(expression.substr(0, kLineLimit));
}

std::wstring WatchLine(const std::wstring &expression, const std::wstring &value) {
    return expression + L" -> " + value;
}

std::vector<std::wstring> PaneLines(const std::wstring &text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\r' && text[i] != L'\n') continue;
        lines.push_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line: "a\r\nb"
        // ends its first line at 1, moves i to 2 and starts the next line at 3.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::wstring RefreshedWatchText(const std::wstring &paneText,
                                const std::function<Evaluation(const std::wstring &)> &evaluate) {
    std::vector<std::wstring> lines = PaneLines(paneText);
    std::wstring rebuilt;
    // The last line is neither evaluated nor copied into the result. For "x\r\n" PaneLines gives
    // "x" and an empty line, so x is still refreshed. Writing the bound as i + 1 avoids an
    // unsigned subtraction.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::wstring expression = WatchExpression(lines[i]);
        if (expression.empty()) continue;
        rebuilt += WatchLine(expression, ValueText(evaluate(expression), ValuePlace::Watch)) + L"\r\n";
    }
    return rebuilt;
}

size_t AssignmentSign(const std::wstring &line) {
    // A doubled quote inside a string flips this twice and so leaves the state as it was. The
    // bracket counts stop at zero, so a stray closing one cannot hide a later sign. In "a(x=1)=2"
    // the sign at 3 is skipped inside the parentheses and 6 is returned.
    bool quoted = false;
    int brackets = 0, parentheses = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        wchar_t c = line[i];
        if (c == L'"') quoted = !quoted;
        if (quoted) continue;
        if (c == L'[') ++brackets;
        else if (c == L']' && brackets > 0) --brackets;
        else if (c == L'(') ++parentheses;
        else if (c == L')' && parentheses > 0) --parentheses;
        else if (c == L'=' && brackets == 0 && parentheses == 0) return i;
    }
    return std::wstring::npos;
}

// The order of the tests decides the kind: "?" and "Call" come before the search for a sign, so "?
// a = b" is evaluated and "Call f = 1" is executed, neither being taken as an assignment.
ImmediateWork ReadImmediateLine(const std::wstring &line) {
    std::wstring text = TrimmedLeft(line.substr(0, kLineLimit));
    ImmediateWork work;
    if (text.empty()) return work;
    if (text[0] == L'?') {
        work.kind = LineKind::Evaluate;
        work.text = text.substr(1);
        return work;
    }
    // Blanks after the word are allowed, but nothing else is: "Trace = 1" goes on to become an
    // assignment.
    if (Trimmed(text).size() == 5 && StartsWithWord(text, L"Trace")) {
        work.kind = LineKind::Trace;
        return work;
    }
    // The blank after the word keeps a name such as "Callers" from being read as a call.
    if (StartsWithWord(text, L"Call") && text.size() > 4 && Blank(text[4])) {
        work.kind = LineKind::Execute;
        work.text = TrimmedLeft(text.substr(4));
        return work;
    }
    size_t sign = AssignmentSign(text);
    // Both sides keep the blanks next to the sign: "a = 1" gives "a " and " 1".
    if (sign != std::wstring::npos) {
        work.kind = LineKind::Assign;
        work.text = text.substr(0, sign);
        work.value = text.substr(sign + 1);
        return work;
    }
    work.kind = LineKind::Execute;
    work.text = text;
    return work;
}

std::wstring StackMacroName(const std::wstring &entry) {
    // An entry without the opening bracket is read from its first character, and one without a bar
    // is taken to its end.
    size_t from = entry.empty() || entry[0] != L'[' ? 0 : 1;
    size_t bar = entry.find(L'|', from);
    return entry.substr(from, bar == std::wstring::npos ? std::wstring::npos : bar - from);
}

// Only the macro's name is shortened: a backslash in the listing after it stays.
std::wstring StackPaneLine(const std::wstring &entry) {
    size_t bar = entry.find(L'|');
    // The search runs backwards from the bar, so "[C:\m\a.bas|Main#12] x" becomes "[a.bas|Main#12]
    // x". The bracket goes with the path, which is why it is put back below.
    size_t slash = entry.rfind(L'\\', bar == std::wstring::npos ? std::wstring::npos : bar);
    if (slash == std::wstring::npos) return entry;
    return L"[" + entry.substr(slash + 1);
}

long StackLineNumber(const std::wstring &paneLine) {
    size_t bar = paneLine.find(L'|');
    // Starting at the bar passes over a "#" in the macro's name: "[a#1.bas|Main#12]" gives 12, not
    // 1.
    size_t hash = paneLine.find(L'#', bar == std::wstring::npos ? 0 : bar);
    if (hash == std::wstring::npos) return 0;
    size_t at = hash + 1;
    while (at < paneLine.size() && paneLine[at] == L' ') ++at;
    long number = 0;
    for (; at < paneLine.size() && paneLine[at] >= L'0' && paneLine[at] <= L'9'; ++at) {
        number = number * 10 + (paneLine[at] - L'0');
        // Giving up here keeps the multiplication from overflowing on a long run of digits; such a
        // number counts as none.
        if (number > 1000000) return 0;
    }
    return number;
}

std::wstring QuotedName(const std::wstring &name) {
    // The size test keeps a lone quote character from serving as both the opening and the closing
    // quote.
    bool quoted = name.size() >= 2 && name.front() == L'"' && name.back() == L'"';
    return quoted ? name : L"\"" + name + L"\"";
}

std::wstring UnquotedName(const std::wstring &name) {
    bool quoted = name.size() >= 2 && name.front() == L'"' && name.back() == L'"';
    return quoted ? name.substr(1, name.size() - 2) : name;
}

bool InternalName(const std::wstring &name) {
    return name.size() >= 2 && name.front() == L'*' && name.back() == L'*';
}

FittedPrint FitDebugPrint(size_t paneLength, const std::wstring &text) {
    FittedPrint fitted{false, text};
    std::wstring &shown = fitted.text;
    for (wchar_t &c : shown)
        if (c == 0) c = 1;
    if (shown.size() > kPrintLimit) {
        // The cut can fall in the middle of a line, so the rest of that line is removed below.
        shown.erase(0, shown.size() - kPrintLimit);
        // The line end that closes the print is not where it starts: a long line printed
        // alone keeps its end rather than nothing.
        size_t closing = shown.size() >= 2 && shown.compare(shown.size() - 2, 2, L"\r\n") == 0 ? 2
                         : !shown.empty() && shown.back() == L'\r'                         ? 1
                                                                                          : 0;
        size_t cr = shown.find(L'\r');
        // If "ef\r\ngh\r\n" were what the cut left, closing would be 2 and the first CR at 2, so
        // "ef" and its line end go and "gh\r\n" stays. With a single line the first CR is the
        // closing one, and nothing more is removed.
        if (cr != std::wstring::npos && cr < shown.size() - closing) {
            size_t next = cr + 1 < shown.size() && shown[cr + 1] == L'\n' ? cr + 2 : cr + 1;
            shown.erase(0, next);
        }
    }
    // A total of exactly kPaneLimit still fits: 5000 characters in the pane and a print of 20000
    // do not empty it. The shortened print is what counts here, not the text as it came.
    fitted.emptyPane = paneLength + shown.size() > kPaneLimit;
    return fitted;
}

std::wstring ExpressionAt(const std::wstring &line, size_t caret, size_t end) {
    if (caret > line.size()) return L"";
    // A selection reaching past the end of the line is not used; the text around the caret is
    // taken instead.
    if (end != caret && end <= line.size()) return line.substr(caret, end - caret);
    size_t from = caret, to = caret;
    while (from > 0 && ExpressionChar(line[from - 1])) --from;
    while (to < line.size() && ExpressionChar(line[to])) ++to;
    // No expression character touches the caret on either side: in "a + b" a caret at 2 gives "+",
    // and at the end of a line there is nothing to give. In "x = a.b_1" a caret at 6 widens to 4
    // and 9 and gives "a.b_1".
    if (from == to) return caret < line.size() ? line.substr(caret, 1) : L"";
    return line.substr(from, to - from);
}

}  // namespace qv::editor::panes
