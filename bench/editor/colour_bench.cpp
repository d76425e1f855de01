// The colouring the user feels, measured in the editor window itself: opening a macro of
// 10,000 lines (the whole text streamed in coloured), and typing in it, where each
// keystroke recolours only the lines it changed. The same typing in a macro of 100 lines
// shows that the cost of a keystroke does not grow with the macro.
//
// Run by `./qvb bench colouring` (and by `./qvb bench` with the other benchmarks).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "quorvel.h"
#include "quorvel/editor.h"

namespace {

std::string Macro(int functions) {
    std::string text;
    for (int i = 0; i < functions; ++i) {
        std::string n = std::to_string(i);
        text += "Function Work" + n + "(ByVal count As Integer) As String\r\n"
                "\tDim text As String, k As Long ' the result\r\n"
                "\tFor k = 1 To count Step 2\r\n"
                "\t\ttext = text & Format$(k, \"0.00\") & \"{\\\\}\"\r\n"
                "\t\tIf Len(text) > 80 Then Exit For\r\n"
                "\tNext k\r\n"
                "\tRem done with " + n + "\r\n"
                "\tWith obj: .Print [odd name] + 1.5E+3: End With\r\n"
                "\tWork" + n + " = text\r\n"
                "End Function\r\n";
    }
    return text;
}

std::wstring WriteMacro(const wchar_t *name, const std::string &text) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return double(count.QuadPart) / double(frequency.QuadPart);
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

struct Typing {
    double keystroke = 0;  // one character typed on the caret line
    double enter = 0;      // a line split: the line left behind is recoloured
    double move = 0;       // the caret leaving the typed line, which is recoloured
};

Typing Type(HWND editor, int line) {
    HWND edit = GetDlgItem(editor, 106);
    Typing result;
    std::vector<double> keys, enters, moves;
    const char typed[] = "x = Len(\"abc\") + 1 ' typed";
    for (int round = 0; round < 20; ++round) {
        LRESULT at = SendMessageW(edit, EM_LINEINDEX, line + round, 0);
        SendMessageW(edit, EM_SETSEL, at, at);
        for (const char *c = typed; *c; ++c) {
            double start = Now();
            SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(*c), 1);
            keys.push_back(Now() - start);
        }
        double start = Now();
        SendMessageW(edit, WM_CHAR, '\r', 1);
        enters.push_back(Now() - start);
        LRESULT away = SendMessageW(edit, EM_LINEINDEX, line + round + 4, 0);
        start = Now();
        SendMessageW(edit, EM_SETSEL, away, away);
        moves.push_back(Now() - start);
        Pump();
    }
    result.keystroke = Median(keys);
    result.enter = Median(enters);
    result.move = Median(moves);
    return result;
}

}  // namespace

int wmain() {
    // The library registers the editor's window class as it is loaded.
    if (!LoadLibraryW(L"QV_VUZ32.dll")) {
        std::fprintf(stderr, "QV_VUZ32.dll did not load\n");
        return 1;
    }
    HWND editor = CreateWindowExW(0, QV_EDITOR_CLASS, L"Colouring benchmark",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | BES_TOOLBAR | BES_STATUSBAR,
                                  20, 20, 800, 600, nullptr, nullptr, nullptr, nullptr);
    if (!editor) {
        std::fprintf(stderr, "no editor window\n");
        return 1;
    }
    Pump();
    std::wstring large = WriteMacro(L"colour_bench_10000.qvb", Macro(1000));
    std::wstring small = WriteMacro(L"colour_bench_100.qvb", Macro(10));
    std::vector<double> opens;
    for (int run = 0; run < 5; ++run) {
        double start = Now();
        if (!SendMessageW(editor, BEM_OPENMACRO, 0, reinterpret_cast<LPARAM>(large.c_str()))) {
            std::fprintf(stderr, "the macro did not open\n");
            return 1;
        }
        opens.push_back(Now() - start);
        Pump();
    }
    LRESULT lines = SendMessageW(GetDlgItem(editor, 106), EM_GETLINECOUNT, 0, 0);
    Typing inLarge = Type(editor, 5000);
    SendMessageW(editor, BEM_OPENMACRO, 0, reinterpret_cast<LPARAM>(small.c_str()));
    Pump();
    Typing inSmall = Type(editor, 40);
    std::printf("colouring: open and colour %ld lines: %.3f s (median of %zu)\n",
                static_cast<long>(lines), Median(opens), opens.size());
    std::printf("colouring: %-28s %9s %9s\n", "ms per action", "10,000", "100 lines");
    std::printf("colouring: %-28s %9.3f %9.3f\n", "character typed", inLarge.keystroke * 1e3,
                inSmall.keystroke * 1e3);
    std::printf("colouring: %-28s %9.3f %9.3f\n", "Enter (line left recoloured)", inLarge.enter * 1e3,
                inSmall.enter * 1e3);
    std::printf("colouring: %-28s %9.3f %9.3f\n", "caret to another line", inLarge.move * 1e3,
                inSmall.move * 1e3);
    DestroyWindow(editor);
    DeleteFileW(large.c_str());
    DeleteFileW(small.c_str());
    return 0;
}
