// Records the message boxes shown on this thread (caption and text) and closes each at
// once, so that a test can check what a failure shows without ever blocking on it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class BoxRecorder {
public:
    struct Box {
        std::string caption;
        std::string text;
    };

    BoxRecorder() {
        current = this;
        hook = SetWindowsHookExW(WH_CALLWNDPROCRET, Hook, nullptr, GetCurrentThreadId());
    }
    ~BoxRecorder() {
        if (hook) UnhookWindowsHookEx(hook);
        current = nullptr;
    }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    bool Installed() const { return hook != nullptr; }
    // "[caption|text]" for every box, in order.
    std::string Shown() const {
        std::string all;
        for (const Box &box : boxes) all += "[" + box.caption + "|" + box.text + "]";
        return all;
    }
    std::vector<Box> boxes;

private:
    // Once a box's dialog is initialised its text control (id 0xFFFF) holds the message;
    // the box is then ended as if OK were pressed.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        auto *message = reinterpret_cast<CWPRETSTRUCT *>(lParam);
        if (code == HC_ACTION && current && message->message == WM_INITDIALOG) {
            HWND box = message->hwnd;
            char caption[256] = {}, text[1024] = {};
            GetWindowTextA(box, caption, sizeof caption);
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            current->boxes.push_back({caption, text});
            EndDialog(box, IDOK);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline BoxRecorder *current = nullptr;
    HHOOK hook = nullptr;
};
