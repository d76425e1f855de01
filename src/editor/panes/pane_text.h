// The debug panes' texts without a window: how a value is shown, how a Watch line is
// read and rebuilt, what an Immediate line asks for, how a call-stack entry becomes a
// Stack line, and how Debug.Print output is fitted into the Immediate pane.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv::editor::panes {

// A value longer than this is cut and followed by "...".
constexpr size_t kValueLimit = 100;
// Only this much of an Immediate or Watch line is read.
constexpr size_t kLineLimit = 255;
// The Immediate pane never holds more than kPaneLimit characters; a longer print keeps
// at most its last kPrintLimit.
constexpr size_t kPaneLimit = 25000;
constexpr size_t kPrintLimit = 20000;

constexpr const wchar_t *kErrorValue = L"**ERROR**";

// What an evaluation gave: its text, or the description of its error.
struct Evaluation {
    bool failed = false;
    std::wstring text;  // the value's text, or the error's description
};

// Where a value is shown; an error's description follows it differently in each.
enum class ValuePlace { Immediate, Watch, Box };  // Box: a message box while the panes are hidden

// The text of a value on one pane line: cut to kValueLimit with "...", and every
// character below 32 made character 1 so that a value never breaks the line.
std::wstring ValueText(const Evaluation &value, ValuePlace place);

// The expression of a Watch line: the text before the first "->", at most kLineLimit
// characters of it, without blanks at either end.
std::wstring WatchExpression(const std::wstring &line);

// expression + " -> " + value.
std::wstring WatchLine(const std::wstring &expression, const std::wstring &value);

// A pane's lines; the text after the last line end is the last line (empty when the text
// ends with a line end). CR LF, CR and LF each end a line.
std::vector<std::wstring> PaneLines(const std::wstring &text);

// The Watch pane's text after a refresh: every line but the last evaluated again, lines
// without an expression dropped, each ended by CR LF.
std::wstring RefreshedWatchText(const std::wstring &paneText,
                                const std::function<Evaluation(const std::wstring &)> &evaluate);

// What an Immediate line asks for.
enum class LineKind { Nothing, Evaluate, Trace, Assign, Execute };

struct ImmediateWork {
    LineKind kind = LineKind::Nothing;
    std::wstring text;   // the expression, the statement, or the assignment's target
    std::wstring value;  // the assignment's value expression
};

// Reads the first kLineLimit characters of a line without its leading blanks.
ImmediateWork ReadImmediateLine(const std::wstring &line);

// The position of the "=" that makes a line an assignment: the first one outside
// double-quoted strings, square brackets and parentheses; npos when there is none.
size_t AssignmentSign(const std::wstring &line);

// A call-stack entry as the engine gives it: "[" + macro + "|" + procedure + "#" + line
// + "] " + listing.
std::wstring StackMacroName(const std::wstring &entry);
// The Stack pane's line for an entry: a macro path shows only its file name.
std::wstring StackPaneLine(const std::wstring &entry);
// The line number after the first "#" following the "|" of a Stack line; 0 when none.
long StackLineNumber(const std::wstring &paneLine);

// A macro name as the engine takes it: in double quotes, since a name may hold blanks
// (a name already quoted stays as it is); and the name without its quotes.
std::wstring QuotedName(const std::wstring &name);
std::wstring UnquotedName(const std::wstring &name);

// Names beginning and ending with "*" are the engine's own macros.
bool InternalName(const std::wstring &name);

// Debug.Print text fitted into the Immediate pane: zero characters become character 1;
// a text over kPrintLimit keeps its end from the first line end within its last
// kPrintLimit characters (the line end closing the text does not count); the pane is
// emptied first when the two would pass kPaneLimit.
struct FittedPrint {
    bool emptyPane = false;
    std::wstring text;
};
FittedPrint FitDebugPrint(size_t paneLength, const std::wstring &text);

// The expression at a caret: the selection [caret, end) when it lies within the line,
// otherwise the run of letters, digits, "_" and "." around the caret, or the single
// character there when it is none of these.
std::wstring ExpressionAt(const std::wstring &line, size_t caret, size_t end);

}  // namespace qv::editor::panes
