// The timer window of the Wait statement.
#include "core/timer_window.h"

#include "core/call_out.h"
#include "core/engine_context.h"
#include "core/library_instance.h"
#include "quorvel.h"

namespace qv {

namespace {

constexpr wchar_t kTimerWindowClass[] = L"_QuorvelBasicTimerWindow";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTickMilliseconds = 100;

// The dispatch loop of the window-based wait. Each message is handled in a host
// callback scope because a dispatched message may run host code that calls back.
void WaitOnTimerWindow(EngineContext &context) {
    HWND window = CreateWindowExW(0, kTimerWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0,
                                  nullptr, nullptr, LibraryInstance(), nullptr);
    if (!window) {
        CallOut scope(&context);
        Sleep(kTickMilliseconds);
        return;
    }
    SetTimer(window, kTimerId, kTickMilliseconds, nullptr);
    MSG message = {};
    BOOL got = TRUE;
    while (IsWindow(window)) {
        CallOut scope(&context);
        got = GetMessageW(&message, window, 0, 0);
        if (got <= 0) break;
        DispatchMessageW(&message);
    }
    if (!IsWindow(window)) return;
    if (got < 0) {
        DestroyWindow(window);
        return;
    }
    // Only a quit message ends the loop early: keep it for the host's own loop and
    // halt everything, as the message loop of a dialog does.
    PostQuitMessage(static_cast<int>(message.wParam));
    DestroyWindow(window);
    context.Command(CommandCode::HaltAll);
}

}  // namespace

void RegisterTimerWindowClass() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = TimerWindowProc;
    windowClass.hInstance = LibraryInstance();
    windowClass.lpszClassName = kTimerWindowClass;
    RegisterClassW(&windowClass);
}

void UnregisterTimerWindowClass() { UnregisterClassW(kTimerWindowClass, LibraryInstance()); }

void WaitTick(EngineContext &context) {
    if (GetVersion() & 0x80000000u) {
        WaitOnTimerWindow(context);
        return;
    }
    CallOut scope(&context);
    Sleep(kTickMilliseconds);
}

}  // namespace qv

extern "C" LRESULT WINAPI TimerWindowProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        KillTimer(window, qv::kTimerId);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
