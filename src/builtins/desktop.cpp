// Shell, AppActivate and Clipboard: the builtins that reach other programs and the
// desktop. A host that sandboxes its macros blocks their keywords.
#include <windows.h>
#include <string.h>
#include <wchar.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"

namespace qv::builtins {

namespace {

constexpr long kFirstWindowStyle = 1;   // the window styles are the platform's show
constexpr long kLastWindowStyle = 9;    // commands from normal (1) to restore (9)

}  // namespace

// Shell command [, style]: starts the program with the window style (default 1, normal
// with the focus) and answers its process id.
void Shell(Token, Value *const *arguments, Value *result) {
    TextHolder command(ArgumentText(arguments[0]));
    long style = arguments[1] ? arguments[1]->GetInteger() : kFirstWindowStyle;
    if (ErrorPending()) return;
    if (style < kFirstWindowStyle || style > kLastWindowStyle)
        return RaiseError(ErrorCode::WindowStyleMustInRange);
    // CreateProcess may write into the command line, so it gets its own copy.
    TextHolder line(SysAllocStringLen(command.Get(), command.Length()));
    if (!line.Get()) return RaiseError(ErrorCode::AllocateMemoryMacro);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(style);
    PROCESS_INFORMATION process = {};
    if (!command.Length() || !CreateProcessW(nullptr, line.Get(), nullptr, nullptr, FALSE, 0,
                                             nullptr, nullptr, &startup, &process))
        return RaiseError(ErrorCode::CouldNotOpenFile);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (result) result->StoreLong(static_cast<long>(process.dwProcessId));
}

namespace {

// What AppActivate looks for among the visible top-level windows: a process id, or a
// title matched whole first and by its beginning otherwise (case ignored).
struct WindowSearch {
    DWORD processId = 0;
    const wchar_t *title = nullptr;
    size_t titleLength = 0;
    HWND exact = nullptr;
    HWND prefix = nullptr;
};

BOOL CALLBACK Consider(HWND window, LPARAM data) {
    auto *search = reinterpret_cast<WindowSearch *>(data);
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
    if (search->processId) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != search->processId) return TRUE;
        search->exact = window;
        return FALSE;
    }
    wchar_t caption[512];
    int n = GetWindowTextW(window, caption, 512);
    if (n <= 0) return TRUE;
    if (static_cast<size_t>(n) == search->titleLength &&
        _wcsnicmp(caption, search->title, search->titleLength) == 0) {
        search->exact = window;
        return FALSE;
    }
    if (!search->prefix && static_cast<size_t>(n) > search->titleLength &&
        _wcsnicmp(caption, search->title, search->titleLength) == 0)
        search->prefix = window;
    return TRUE;
}

}  // namespace

// AppActivate title | processId: activates that program's window (10120 when none).
void AppActivate(Token, Value *const *arguments, Value *) {
    Value *target = arguments[0];
    WindowSearch search;
    bool byProcess = target->IsNumeric();
    TextHolder title(byProcess ? nullptr : target->GetString(true));
    if (byProcess) {
        search.processId = static_cast<DWORD>(target->GetLong());
        if (ErrorPending()) return;
        if (!search.processId) return RaiseError(ErrorCode::WindowCouldNotFound);
    } else {
        if (ErrorPending()) return;
        if (!title.Length()) return RaiseError(ErrorCode::WindowCouldNotFound);
        search.title = title.Get();
        search.titleLength = title.Length();
    }
    EnumWindows(Consider, reinterpret_cast<LPARAM>(&search));
    HWND window = search.exact ? search.exact : search.prefix;
    if (!window) return RaiseError(ErrorCode::WindowCouldNotFound);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

namespace {

// Another program may hold the clipboard for a moment.
bool OpenClipboardSoon() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(20);
    }
    return false;
}

}  // namespace

// Clipboard: the clipboard's text ("" when it holds none).
void ClipboardText(Token, Value *const *, Value *result) {
    if (!OpenClipboardSoon()) return RaiseError(ErrorCode::AccessClipboard);
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const wchar_t *text = data ? static_cast<const wchar_t *>(GlobalLock(data)) : nullptr;
    BSTR copy = text ? SysAllocString(text) : SysAllocStringLen(nullptr, 0);
    if (text) GlobalUnlock(data);
    CloseClipboard();
    StoreText(result, copy);
}

// Clipboard text: the clipboard then holds that text alone.
void SetClipboardText(Token, Value *const *arguments, Value *) {
    TextHolder text(ArgumentText(arguments[0]));
    if (ErrorPending()) return;
    SIZE_T bytes = (static_cast<SIZE_T>(text.Length()) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return RaiseError(ErrorCode::AllocateMemoryMacro);
    auto *copy = static_cast<wchar_t *>(GlobalLock(memory));
    if (text.Length()) memcpy(copy, text.Get(), text.Length() * sizeof(wchar_t));
    copy[text.Length()] = L'\0';
    GlobalUnlock(memory);
    if (!OpenClipboardSoon()) {
        GlobalFree(memory);
        return RaiseError(ErrorCode::AccessClipboard);
    }
    bool stored = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    if (stored) return;
    GlobalFree(memory);
    RaiseError(ErrorCode::AccessClipboard);
}

}  // namespace qv::builtins

namespace qv {

using namespace builtins;

// The desktop rows; Shell is also an instruction that drops the process id.
constexpr BuiltinDescriptor kDesktopFunctionRows[] = {
    {Token::Shell, type_code::Long, "$%", OptionalArgument(1), Shell,
     "Starts a program, in an optional window style, and answers its process id."},
    {Token::Clipboard, type_code::String, "", 0, ClipboardText, "The text on the clipboard."},
    {},
};
static_assert(BuiltinListValid(kDesktopFunctionRows, false), "desktop function rows are valid");

constexpr BuiltinDescriptor kDesktopInstructionRows[] = {
    {Token::Shell, 0, "$%", OptionalArgument(1), Shell,
     "Starts a program, in an optional window style."},
    {Token::AppActivate, 0, "?", 0, AppActivate,
     "Activates a program's window, found by its title (or its beginning) or a process id."},
    {Token::Clipboard, 0, "$", 0, SetClipboardText, "Puts a text on the clipboard."},
    {},
};
static_assert(BuiltinListValid(kDesktopInstructionRows, true),
              "desktop instruction rows are valid");

const BuiltinDescriptor *const kDesktopFunctions = kDesktopFunctionRows;
const BuiltinDescriptor *const kDesktopInstructions = kDesktopInstructionRows;

}  // namespace qv
