// qvbedit: the demo editor. A top-level editor window with its menu bar, made only
// through the library's window class and host messages, as any host would make it.
//
//   qvbedit [--screenshot FILE.bmp] [FILE.qvb...]
//
// Each file opens in a sheet of its own. With --screenshot the window is captured once
// it has painted and the program ends (for a display nobody looks at).
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "quorvel.h"
#include "quorvel/editor.h"

namespace {

constexpr UINT_PTR kScreenshotTimer = 1;
constexpr DWORD kEditorStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_EDITBUTTONS |
                               BES_MULTISHEET | BES_APPLICATION | BES_WANTRETURN;

// Writes the window as it shows on the screen as a 24-bit bitmap file.
bool SaveWindowBitmap(HWND window, const std::wstring &path) {
    RECT rect;
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB};
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
        SelectObject(memory, old);
        GdiFlush();
    }
    DWORD stride = (width * 3 + 3) & ~3u, size = stride * height;
    if (ok) {
        BITMAPFILEHEADER file = {0x4D42, static_cast<DWORD>(sizeof file + sizeof info.bmiHeader + size), 0, 0,
                                 static_cast<DWORD>(sizeof file + sizeof info.bmiHeader)};
        info.bmiHeader.biSizeImage = size;
        HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ok = out != INVALID_HANDLE_VALUE && WriteFile(out, &file, sizeof file, &written, nullptr) &&
             WriteFile(out, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr) &&
             WriteFile(out, bits, size, &written, nullptr);
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

// Opens one file in the editor as its Open Macro would.
bool OpenFile(HWND editor, const std::wstring &path) {
    return SendMessageW(editor, BEM_OPENMACRO, 0, reinterpret_cast<LPARAM>(path.c_str())) != 0;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
    std::wstring screenshot;
    std::vector<std::wstring> files;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--screenshot" && i + 1 < argc) screenshot = argv[++i];
        else if (arg.size() > 1 && arg[0] == L'-') {
            fwprintf(stderr, L"usage: qvbedit [--screenshot FILE.bmp] [FILE.qvb...]\n");
            return 4;
        } else files.push_back(arg);
    }
    // The library registers the editor's window class when it is loaded.
    if (!LoadLibraryW(L"QV_VUZ32.dll")) {
        fwprintf(stderr, L"qvbedit: QV_VUZ32.dll could not be loaded\n");
        return 3;
    }
    HWND editor = CreateWindowExW(0, QV_EDITOR_CLASS, L"Quorvel Basic",
                                  WS_OVERLAPPEDWINDOW | kEditorStyle, CW_USEDEFAULT, CW_USEDEFAULT, 860,
                                  620, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!editor) {
        fwprintf(stderr, L"qvbedit: the editor window could not be created\n");
        return 3;
    }
    int failed = 0;
    for (const std::wstring &file : files)
        if (!OpenFile(editor, file)) {
            fwprintf(stderr, L"qvbedit: cannot open %ls\n", file.c_str());
            ++failed;
        }
    ShowWindow(editor, SW_SHOWNORMAL);
    UpdateWindow(editor);
    if (!screenshot.empty()) SetTimer(nullptr, kScreenshotTimer, 1500, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && !screenshot.empty()) {
            bool saved = SaveWindowBitmap(editor, screenshot);
            if (!saved) fwprintf(stderr, L"qvbedit: the screenshot could not be written\n");
            DestroyWindow(editor);
            return saved && !failed ? 0 : 1;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return failed ? 1 : 0;
}
