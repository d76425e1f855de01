// An editor control on a thread of its own with a message loop, as an application runs
// it, for tests that drive it from the test thread through window messages; every wait
// has a time limit.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "gui_support.h"
#include "quorvel.h"
#include "quorvel/editor.h"

namespace editor_test {

// An editor window on its own thread with a message loop, as an application runs it.
class EditorHost {
public:
    // `closeBoxes`: every box and dialog shown on the editor's thread is recorded and ended
    // at once; without it the test meets the dialogs itself.
    explicit EditorHost(DWORD style, int width = 760, int height = 540, bool child = false,
                        bool closeBoxes = true)
        : ready(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          worker([this, style, width, height, child, closeBoxes] {
              Run(style, width, height, child, closeBoxes);
          }) {
        WaitForSingleObject(ready, 10000);
    }
    ~EditorHost() {
        PostThreadMessageW(worker.ThreadId(), WM_QUIT, 0, 0);
        worker.Join(10000);
        CloseHandle(ready);
    }

    HWND editor = nullptr;
    HWND frame = nullptr;
    std::atomic<int> boxesShown{0};
    std::string lastBox;

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(editor, message, wParam, lParam, SMTO_NORMAL, 8000, &result);
        return static_cast<LRESULT>(result);
    }
    HWND Child(int id) const { return GetDlgItem(editor, id); }
    std::wstring Caption() const {
        wchar_t text[300] = L"";
        Send(WM_GETTEXT, 300, reinterpret_cast<LPARAM>(text));
        return text;
    }
    std::wstring Status() const { return gui::TextOf(Child(107)); }
    bool Enabled(int hostIndex) const { return Send(BEM_COMMAND, hostIndex, 0) != 0; }
    // Lets the editor's thread pass through its message loop once (so `lastBox` is
    // current) and waits for its queued work.
    void Pump() const {
        PostMessageW(editor, WM_NULL, 0, 0);
        Settle();
    }
    // Waits for the queued work of the editor's thread to be done.
    void Settle() const {
        Send(WM_NULL);
        gui::WaitFor([] { return false; }, 150);
        Send(WM_NULL);
    }

private:
    void Run(DWORD style, int width, int height, bool child, bool closeBoxes) {
        std::optional<BoxRecorder> recorder;
        if (closeBoxes) recorder.emplace();
        static const std::vector<BoxRecorder::Box> none;
        DWORD windowStyle = style | WS_VISIBLE | (child ? WS_CHILD : WS_OVERLAPPEDWINDOW);
        if (child) {
            frame = CreateWindowExW(0, L"#32770", L"Host frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                    width + 40, height + 60, nullptr, nullptr, nullptr, nullptr);
            editor = CreateWindowExW(0, QV_EDITOR_CLASS, L"Macro Host", windowStyle, 10, 10, width, height,
                                     frame, HMENU(7), nullptr, nullptr);
        } else {
            editor = CreateWindowExW(0, QV_EDITOR_CLASS, L"Quorvel Basic", windowStyle, 20, 20, width,
                                     height, nullptr, nullptr, nullptr, nullptr);
        }
        SetEvent(ready);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            const auto &boxes = recorder ? recorder->boxes : none;
            boxesShown = static_cast<int>(boxes.size());
            if (!boxes.empty()) lastBox = boxes.back().caption + "|" + boxes.back().text;
        }
        if (IsWindow(editor)) DestroyWindow(editor);
        if (frame) DestroyWindow(frame);
    }

    HANDLE ready;
    gui::Worker worker;
};

// Writes a macro file into the build tree; answers its Windows path.
inline std::wstring WriteMacro(const std::wstring &name, const char *text) {
    std::wstring path = std::wstring(L"" QV_BINARY_DIR) + L"\\" + name;
    for (auto &c : path)
        if (c == L'/') c = L'\\';
    FILE *file = _wfopen(path.c_str(), L"wb");
    if (file) {
        std::fputs(text, file);
        std::fclose(file);
    }
    return path;
}

inline bool Open(EditorHost &host, const std::wstring &path) {
    return host.Send(BEM_OPENMACRO, 0, reinterpret_cast<LPARAM>(path.c_str())) != 0;
}

// Brings the editor to the front with the focus in its editing area; false on time-out.
inline bool FocusEditingArea(const EditorHost &host) {
    SetForegroundWindow(host.editor);
    host.Send(BEM_SETCHILDFOCUS);
    return gui::WaitFor([&] {
        GUITHREADINFO info = {sizeof info};
        return GetGUIThreadInfo(GetWindowThreadProcessId(host.editor, nullptr), &info) &&
               info.hwndFocus == host.Child(106);
    }, 5000);
}

struct DialogSearch {
    const wchar_t *caption;
    HWND found;
};

inline BOOL CALLBACK ConsiderDialog(HWND window, LPARAM data) {
    auto *search = reinterpret_cast<DialogSearch *>(data);
    if (!IsWindowVisible(window) || gui::ClassOf(window) != L"#32770") return TRUE;
    if (search->caption && gui::TextOf(window) != search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

// A message box or dialog the editor shows on its thread with that caption (null: any),
// waited for; null when none came.
inline HWND WaitForEditorDialog(const EditorHost &host, const wchar_t *caption, DWORD timeoutMs = 5000) {
    DialogSearch search = {caption, nullptr};
    DWORD thread = GetWindowThreadProcessId(host.editor, nullptr);
    gui::WaitFor([&] {
        EnumThreadWindows(thread, ConsiderDialog, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    }, timeoutMs);
    return search.found;
}

// The message of a message box.
inline std::wstring BoxText(HWND box) {
    wchar_t text[1024] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    return text;
}

// Presses a button of a box or dialog as a click would, and waits for it to go when
// `closes`.
inline void PressButton(HWND dialog, int id, bool closes = true) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    if (closes) gui::WaitFor([&] { return !IsWindow(dialog); }, 5000);
}

}  // namespace editor_test
