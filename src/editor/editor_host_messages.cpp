// The host messages (BEM_...): one row per message, each a small handler over the
// editor. The rows follow the message numbers.
#include <windows.h>

#include "editor/basic_editor.h"

namespace qv::editor {

namespace {

using Handler = LRESULT (*)(BasicEditor &, WPARAM, LPARAM);

// The host command list of BEM_COMMAND: index 0 to 46.
constexpr short kHostCommands[] = {100, 101, 103, 104, 106, 107, 129, 130, 131, 132, 133, 135,
                                   136, 137, 138, 139, 140, 141, 153, 154, 155, 156, 109, 110,
                                   111, 112, 117, 118, 119, 120, 113, 115, 116, 102, 105, 134,
                                   142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152};
constexpr int kHostCommandCount = sizeof kHostCommands / sizeof kHostCommands[0];
static_assert(kHostCommandCount == 47, "the host command list has 47 entries");

LRESULT AddExtension(BasicEditor &e, WPARAM, LPARAM object) {
    if (!e.codeUnit) return 0;
    return CU_AddExtension(e.codeUnit, Narrow(e.extensionPrefix).c_str(),
                           reinterpret_cast<IDispatch *>(object));
}

LRESULT GetExtPrefix(BasicEditor &e, WPARAM size, LPARAM buffer) {
    return CopyTextOut(e.window, e.extensionPrefix, size, buffer);
}
LRESULT GetFileTypes(BasicEditor &e, WPARAM size, LPARAM buffer) {
    return CopyTextOut(e.window, e.fileTypeNames, size, buffer);
}
LRESULT GetExtensions(BasicEditor &e, WPARAM size, LPARAM buffer) {
    return CopyTextOut(e.window, e.fileExtensions, size, buffer);
}
LRESULT GetMacroName(BasicEditor &e, WPARAM size, LPARAM buffer) {
    Sheet *sheet = e.AddressedSheet();
    return CopyTextOut(e.window, sheet ? sheet->name : std::wstring(), size, buffer);
}
LRESULT IsBreak(BasicEditor &e, WPARAM, LPARAM) { return e.Break(); }
LRESULT IsRunning(BasicEditor &e, WPARAM, LPARAM) { return !e.Design(); }
LRESULT SetExtPrefix(BasicEditor &e, WPARAM, LPARAM text) {
    e.extensionPrefix = TextIn(e.window, text);
    return 0;
}
LRESULT SetFileTypes(BasicEditor &e, WPARAM, LPARAM text) {
    e.fileTypeNames = TextIn(e.window, text);
    return 0;
}
LRESULT SetExtensions(BasicEditor &e, WPARAM, LPARAM text) {
    e.fileExtensions = TextIn(e.window, text);
    e.RecomposeCaption();
    return 0;
}

LRESULT Pause(BasicEditor &e, WPARAM, LPARAM flag) {
    if (!e.codeUnit) return 0;
    if (flag) return CU_Stop(e.codeUnit);
    if (!CU_Continue(e.codeUnit)) return 0;
    return CU_Run(e.codeUnit, 0);
}

LRESULT Run(BasicEditor &e, WPARAM, LPARAM flag) {
    if (!flag) {
        e.EndMacro();
        return 1;
    }
    if (!e.StartOrContinue()) return 0;
    if (!e.loadMode) CU_Run(e.codeUnit, 0);
    e.RefreshCommands();
    return 1;
}

LRESULT SetView(BasicEditor &e, WPARAM mask, LPARAM values) {
    e.SetView(static_cast<unsigned>(mask), static_cast<unsigned>(values));
    return 0;
}
LRESULT GetTitle(BasicEditor &e, WPARAM size, LPARAM buffer) {
    return CopyTextOut(e.window, e.Caption(), size, buffer);
}
LRESULT SetTitle(BasicEditor &e, WPARAM, LPARAM text) {
    e.SetTitle(TextIn(e.window, text));
    return 0;
}
LRESULT GetColor(BasicEditor &e, WPARAM index, LPARAM) { return index <= 4 ? e.colours[index] : 0; }
LRESULT SetColor(BasicEditor &e, WPARAM index, LPARAM colour) {
    if (index > 4) return 1;
    e.colours[index] = static_cast<COLORREF>(colour);
    return 0;
}
LRESULT GetLoadMode(BasicEditor &e, WPARAM, LPARAM) { return e.loadMode; }
LRESULT SetLoadMode(BasicEditor &e, WPARAM, LPARAM flag) {
    e.EndMacro();
    if (!e.Design()) return 0;
    e.loadMode = flag != 0;
    e.RefreshCommands();
    return 1;
}

LRESULT Fire(BasicEditor &e, WPARAM, LPARAM mode) {
    if (!e.codeUnit) return 0;
    return reinterpret_cast<LRESULT>(CU_Fire(e.codeUnit, static_cast<long>(mode)));
}

LRESULT CreateHandler(BasicEditor &e, WPARAM, LPARAM text) {
    if (!e.codeUnit || !text) return 0;
    std::string prototype = Narrow(TextIn(e.window, text));
    return reinterpret_cast<LRESULT>(CU_CreateHandler(e.codeUnit, prototype.c_str()));
}

template <typename Pointer, Pointer HostCallbacks::*field>
LRESULT SetCallback(BasicEditor &e, WPARAM, LPARAM function) {
    e.callbacks.*field = reinterpret_cast<Pointer>(function);
    return 0;
}

LRESULT CommandMessage(BasicEditor &e, WPARAM index, LPARAM execute) {
    if (index >= static_cast<WPARAM>(kHostCommandCount)) return 0;
    int number = kHostCommands[index];
    e.RefreshCommands();
    if (!execute) return e.CommandEnabled(number);
    return e.RunCommand(number) ? 1 : 0;
}

LRESULT GetSheetCount(BasicEditor &e, WPARAM, LPARAM) {
    return (e.Styles() & BES_MULTISHEET) ? e.sheets.Count() : 0;
}
LRESULT SetSheetIndex(BasicEditor &e, WPARAM, LPARAM index) {
    if (index >= 1 && e.sheets.At(static_cast<int>(index))) {
        e.sheetOverride = static_cast<int>(index);
        return 1;
    }
    e.sheetOverride = 0;
    return index == 0;
}
LRESULT GetSheetIndex(BasicEditor &e, WPARAM, LPARAM) { return e.sheets.CurrentIndex(); }
LRESULT OpenMacroMessage(BasicEditor &e, WPARAM, LPARAM name) {
    std::wstring file = TextIn(e.window, name);
    return !file.empty() && e.OpenMacro(file, true);
}

LRESULT CloseAll(BasicEditor &e, WPARAM, LPARAM) {
    if (e.codeUnit && !CU_Shutdown(e.codeUnit)) return -1;
    return e.CloseAllSheets() ? 0 : 1;
}
LRESULT HasNoCodeUnit(BasicEditor &e, WPARAM, LPARAM) { return e.codeUnit == nullptr; }
LRESULT ReportErrorMessage(BasicEditor &e, WPARAM, LPARAM record) {
    return ReportError(e, reinterpret_cast<const QV_ERRORRECORD *>(record));
}
LRESULT SetFontMessage(BasicEditor &e, WPARAM font, LPARAM) {
    e.ApplyFont(reinterpret_cast<HFONT>(font), true);
    return 0;
}
LRESULT Status(BasicEditor &e, WPARAM command, LPARAM text) {
    return e.ShowStatus(command ? e.HelpText(static_cast<int>(command)) : TextIn(e.window, text));
}
LRESULT Update(BasicEditor &e, WPARAM, LPARAM) {
    e.PerformUpdates();
    return 0;
}
LRESULT RetryClose(BasicEditor &e, WPARAM, LPARAM) {
    if (e.codeUnit && !CU_Shutdown(e.codeUnit)) {
        Sleep(10);
        PostMessageW(e.window, BEM_RETRYCLOSE, 0, 0);
        return 0;
    }
    PostMessageW(e.window, WM_CLOSE, 0, 0);
    return 0;
}
LRESULT FocusSelf(BasicEditor &e, WPARAM, LPARAM) {
    SetFocus(e.window);
    return 0;
}
LRESULT SetChildFocus(BasicEditor &e, WPARAM, LPARAM) {
    e.SetChildFocus();
    return 0;
}
LRESULT Message(BasicEditor &e, WPARAM, LPARAM text) {
    return e.ShowMessage(TextIn(e.window, text), MB_OK | MB_ICONINFORMATION);
}
LRESULT Key(BasicEditor &e, WPARAM key, LPARAM) { return e.ShortcutKey(static_cast<int>(key), false); }

struct Row {
    UINT message;
    Handler handler;
};

constexpr Row kRows[] = {
    {BEM_ADDEXTENSION, AddExtension},
    {BEM_GETEXTPREFIX, GetExtPrefix},
    {BEM_GETFILETYPES, GetFileTypes},
    {BEM_GETEXTENSIONS, GetExtensions},
    {BEM_GETMACRONAME, GetMacroName},
    {BEM_ISBREAK, IsBreak},
    {BEM_ISRUNNING, IsRunning},
    {BEM_SETEXTPREFIX, SetExtPrefix},
    {BEM_SETFILETYPES, SetFileTypes},
    {BEM_SETEXTENSIONS, SetExtensions},
    {BEM_PAUSE, Pause},
    {BEM_RUN, Run},
    {BEM_SETVIEW, SetView},
    {BEM_GETTITLE, GetTitle},
    {BEM_SETTITLE, SetTitle},
    {BEM_GETCOLOR, GetColor},
    {BEM_SETCOLOR, SetColor},
    {BEM_GETLOADMODE, GetLoadMode},
    {BEM_SETLOADMODE, SetLoadMode},
    {BEM_FIRE, Fire},
    {BEM_CREATEHANDLER, CreateHandler},
    {BEM_SETABOUTCALLBACK, SetCallback<QV_ABOUTCALLBACK, &HostCallbacks::about>},
    {BEM_SETDEBUGPRINTCALLBACK, SetCallback<QV_DEBUGPRINTCALLBACK, &HostCallbacks::debugPrint>},
    {BEM_SETDOEVENTSCALLBACK, SetCallback<QV_DOEVENTSCALLBACK, &HostCallbacks::doEvents>},
    {BEM_SETHELPCALLBACK, SetCallback<QV_HELPCALLBACK, &HostCallbacks::help>},
    {BEM_SETNOTIFYCALLBACK, SetCallback<QV_NOTIFYCALLBACK, &HostCallbacks::notify>},
    {BEM_SETWINDOWCALLBACK, SetCallback<QV_WINDOWCALLBACK, &HostCallbacks::window>},
    {BEM_SETSTATUSCALLBACK, SetCallback<QV_STATUSCALLBACK, &HostCallbacks::status>},
    {BEM_COMMAND, CommandMessage},
    {BEM_GETSHEETCOUNT, GetSheetCount},
    {BEM_SETSHEETINDEX, SetSheetIndex},
    {BEM_GETSHEETINDEX, GetSheetIndex},
    {BEM_OPENMACRO, OpenMacroMessage},
    {BEM_CLOSEALL, CloseAll},
    {BEM_HASNOCODEUNIT, HasNoCodeUnit},
    {BEM_REPORTERROR, ReportErrorMessage},
    {BEM_SETFONT, SetFontMessage},
    {BEM_STATUS, Status},
    {BEM_UPDATE, Update},
    {BEM_RETRYCLOSE, RetryClose},
    {BEM_FOCUSSELF, FocusSelf},
    {BEM_SETCHILDFOCUS, SetChildFocus},
    {BEM_MESSAGE, Message},
    {BEM_KEY, Key},
};

// "[macro|...#line": the macro name and line of an error description's second part.
bool ErrorPlace(const std::wstring &text, std::wstring &message, std::wstring &macro, long &line) {
    size_t newline = text.find(L"\n[");
    if (newline == std::wstring::npos) return false;
    message = text.substr(0, newline);
    if (!message.empty() && message.back() == L'\r') message.pop_back();
    size_t start = newline + 2, bar = text.find(L'|', start);
    if (bar == std::wstring::npos) return false;
    macro = text.substr(start, bar - start);
    size_t hash = text.find(L'#', bar);
    line = hash == std::wstring::npos ? 0 : wcstol(text.c_str() + hash + 1, nullptr, 10);
    return true;
}

}  // namespace

bool HostMessage(BasicEditor &editor, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result) {
    if (message < BEM_ADDEXTENSION || message > BEM_KEY) return false;
    for (const Row &row : kRows)
        if (row.message == message) {
            result = row.handler(editor, wParam, lParam);
            return true;
        }
    return false;
}

LRESULT ReportError(BasicEditor &e, const QV_ERRORRECORD *record) {
    if (!record) {
        e.ShowMessage(L"Error condition reported, but no error information provided.",
                     MB_OK | MB_ICONSTOP, L"Report Error");
        return 0;
    }
    if (record->status == static_cast<HRESULT>(0x80004004)) return 1;
    std::wstring description = record->description ? record->description : L"";
    std::wstring message, macro;
    long line = 0;
    if (ErrorPlace(description, message, macro, line) && line != 0) {
        Sheet *sheet = e.sheets.Named(StoredSheetName(macro));
        if (!sheet && (e.Styles() & BES_MULTISHEET) && e.OpenMacro(macro, false)) sheet = &e.sheets.Current();
        if (sheet) {
            e.MakeCurrent(e.sheets.PositionOf(sheet));
            LRESULT first = SendMessageW(e.editWindow, EM_LINEINDEX, line - 1, 0);
            if (first >= 0) {
                LRESULT length = SendMessageW(e.editWindow, EM_LINELENGTH, first, 0);
                SendMessageW(e.editWindow, EM_SETSEL, first, first + length);
                SendMessageW(e.editWindow, EM_SCROLLCARET, 0, 0);
            }
            e.ShowStatus(message, true);
            if (e.callbacks.notify) e.callbacks.notify(e.window, 0);
            return 1;
        }
    }
    std::wstring text;
    if (!description.empty()) {
        text = L"(" + std::to_wstring(record->number) + L") " + description;
    } else if (record->status != 0) {
        wchar_t hex[16];
        wsprintfW(hex, L"%lX", static_cast<unsigned long>(record->status));
        text = std::wstring(L"OLE error code = ") + L"0x" + hex;
    } else {
        text = L"Error code = " + std::to_wstring(record->number);
    }
    e.ShowMessage(text, MB_OK | MB_ICONSTOP, L"Report Error");
    return 0;
}

}  // namespace qv::editor
