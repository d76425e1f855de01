// A stand-in for the help engine. No help file can be shown here: the platform's WinHelp
// hands each request to the window of the help engine's class as WM_COPYDATA, and a
// window of that class on a thread of the test's own records what arrives.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "gui_support.h"

namespace gui {

// The request block the platform's WinHelp sends.
#pragma pack(push, 1)
struct HelpBlock {
    WORD size;
    WORD command;
    LONG data;
    LONG reserved;
    WORD ofsFilename;
    WORD ofsData;
};
#pragma pack(pop)

struct HelpRequest {
    UINT command;
    LONG data;  // the context number of HELP_CONTEXT
    std::string file;
    std::string key;  // the text of a partial-key search
};

class HelpEngine {
public:
    HelpEngine() : worker([this] { Run(); }) {
        gui::WaitFor([this] { return window != nullptr; }, 5000);
    }
    ~HelpEngine() {
        PostMessageW(window, WM_CLOSE, 0, 0);
        worker.Join(5000);
    }
    std::vector<HelpRequest> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    bool WaitForCount(size_t n) {
        return gui::WaitFor([&] { return Requests().size() >= n; }, 5000);
    }

    // The help engine's answer to each request: 1 (done) or 0 (refused).
    LRESULT answer = 1;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        auto *self = reinterpret_cast<HelpEngine *>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (message == WM_COPYDATA && self) {
            auto *copy = reinterpret_cast<COPYDATASTRUCT *>(lParam);
            auto *block = static_cast<const HelpBlock *>(copy->lpData);
            const char *base = static_cast<const char *>(copy->lpData);
            HelpRequest r{block->command, block->data, block->ofsFilename ? base + block->ofsFilename : "",
                          block->ofsData && block->command == HELP_PARTIALKEY ? base + block->ofsData : ""};
            std::lock_guard<std::mutex> lock(self->mutex);
            self->requests.push_back(r);
            return self->answer;
        }
        if (message == WM_CLOSE) {
            DestroyWindow(w);
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(w, message, wParam, lParam);
    }
    void Run() {
        WNDCLASSW type = {};
        type.lpfnWndProc = Proc;
        type.lpszClassName = L"MS_WINHELP";
        RegisterClassW(&type);
        HWND made = CreateWindowExW(0, L"MS_WINHELP", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    nullptr, nullptr);
        SetWindowLongPtrW(made, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        window = made;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        UnregisterClassW(L"MS_WINHELP", nullptr);
    }

    std::mutex mutex;
    std::vector<HelpRequest> requests;
    std::atomic<HWND> window{nullptr};
    gui::Worker worker;
};

}  // namespace gui
