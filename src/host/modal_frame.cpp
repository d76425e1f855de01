// The modal-dialog frame behind the interactive builtins. A box shown by a running macro
// gets a ModalRecord (notifications 6 and 7) for as long as it is open, and the engine
// lock is released for its modal loop, so the host may call the unit meanwhile. A halt-all
// closes the innermost record's window; a box made by the platform (a message box, a
// common dialog) never tells us its window, so while any record waits for one a
// computer-based-training hook writes the next window activated on that thread into it.
//
// The hook is kept per thread (a window hook cannot cover all threads of one process
// without covering the whole desktop) and use-counted by the records waiting on it.
#include "host/modal_frame.h"

#include <new>

#include "builtins/interactive_host.h"
#include "core/call_out.h"
#include "host/macro_context.h"
#include "quorvel.h"

namespace qv {

namespace {

struct ThreadHook {
    HHOOK hook = nullptr;
    int uses = 0;
    ModalRecord *waiting = nullptr;   // the newest record still without a window
};

thread_local ThreadHook threadHook;

bool AcquireHook(ModalRecord *record) {
    if (threadHook.uses == 0) {
        threadHook.hook =
            SetWindowsHookExW(WH_CBT, QV_CBTHookProc, nullptr, GetCurrentThreadId());
        if (!threadHook.hook) return false;
    }
    ++threadHook.uses;
    threadHook.waiting = record;
    return true;
}

void ReleaseHook(ModalRecord *record) {
    if (threadHook.waiting == record) threadHook.waiting = nullptr;
    if (--threadHook.uses > 0) return;
    UnhookWindowsHookEx(threadHook.hook);
    threadHook = ThreadHook{};
}

class ModalFrame final : public InteractiveHost {
public:
    BSTR Caption() override {
        MacroContext *context = CurrentMacroContext();
        if (!context || !context->caption || !SysStringLen(context->caption)) return nullptr;
        return SysAllocStringLen(context->caption, SysStringLen(context->caption));
    }

    bool RunModal(ModalBox &box, INT_PTR &result) override {
        MacroContext *context = CurrentMacroContext();
        if (!context) {
            result = box.Show(GetFocus());
            return true;
        }
        HWND owner = context->OwnerWindow();
        ModalRecord *record = context->PushModal();
        if (!record) return false;
        // Without the hook a halt could not reach the box; it is still shown, as the
        // host asked for it, and ends only by the user's hand.
        bool hooked = AcquireHook(record);
        {
            CallOut out(context);
            result = box.Show(owner);
        }
        if (hooked) ReleaseHook(record);
        context->PopModal(record);
        return true;
    }

    bool DoEvents() override {
        MacroContext *context = CurrentMacroContext();
        if (!context) return false;
        return context->HostDoEvents();
    }

    void ClassLock(int delta) override { QV_CodeClassLock(delta); }
};

}  // namespace

InteractiveHost &ModalFrameHost() {
    static ModalFrame frame;
    return frame;
}

}  // namespace qv

extern "C" LRESULT WINAPI QV_CBTHookProc(int code, WPARAM wParam, LPARAM lParam) {
    qv::ModalRecord *waiting = qv::threadHook.waiting;
    if (code == HCBT_ACTIVATE && waiting && !waiting->window) {
        waiting->window = reinterpret_cast<HWND>(wParam);
        qv::threadHook.waiting = nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
