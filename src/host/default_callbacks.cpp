// The default callback functions a new CodeUnit's callback is made from, and the small
// library-level exports QV_CallProcError and QV_MC200_DebugLink.
#include <windows.h>

#include "core/call_out.h"
#include "core/current.h"
#include "engine/runtime_error.h"
#include "host/callback_calls.h"
#include "quorvel.h"

namespace {

// The window the unit's installed callback names, else the focus window. Asked by name,
// so that a callback without Window shows no error box.
HWND OwnerWindow(CODEUNIT unit) {
    HWND owner = nullptr;
    IDispatch *callback = nullptr;
    if (unit && SUCCEEDED(static_cast<ICodeUnit *>(unit)->CallBack(&callback)) && callback) {
        qv::CallOut out;
        owner = qv::CallBackWindow(out, callback);
        out.Release(callback);
    }
    return owner ? owner : GetFocus();
}

bool UnitActive(CODEUNIT unit) {
    VARIANT_BOOL active = VARIANT_FALSE;
    return unit && SUCCEEDED(static_cast<ICodeUnit *>(unit)->IsActive(&active)) && active;
}

}  // namespace

extern "C" {

void WINAPI QV_CallBackDebugPrint(CODEUNIT unit, const char *text, DWORD) {
    MessageBoxA(OwnerWindow(unit), text ? text : "", "Debug.Print", MB_OK | MB_TASKMODAL);
}

// At most 100 messages per call, so that a flood of messages cannot starve the macro.
void WINAPI QV_CallBackDoEvents(CODEUNIT unit, DWORD) {
    MSG msg;
    for (int i = 0; i < 100 && UnitActive(unit) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
         ++i) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            CU_HaltAll(unit);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void WINAPI QV_CallBackNotify(CODEUNIT, short, DWORD) {}

// The whole file followed by byte 26, which marks the end of the text for the compiler.
BSTRA WINAPI QV_CallBackReadMacro(CODEUNIT, const char *macroName, DWORD) {
    if (!macroName || !*macroName) return nullptr;
    HANDLE file = CreateFileA(macroName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD size = SetFilePointer(file, 0, nullptr, FILE_END);
    BSTRA text = nullptr;
    DWORD read = 0;
    if (size < 0x7FFFFFF0 && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
        (text = OA_SysAllocStringLenA(nullptr, size + 1)) != nullptr) {
        ZeroMemory(text, size + 1);
        if (ReadFile(file, text, size, &read, nullptr) && read <= size) {
            text[read] = 26;
        } else {
            OA_SysFreeStringA(text);
            text = nullptr;
        }
    }
    CloseHandle(file);
    return text;
}

HWND WINAPI QV_CallBackWindow(DWORD) { return nullptr; }

// Called by a library the macro reached through Declare, the engine is outside its lock
// in the call's scope: the error goes to the macro when the call returns.
long WINAPI QV_CallProcError(void) {
    if (qv::current::context) qv::RaiseError(qv::ErrorCode::DeclareNotImplemented);
    else qv::RaiseAfterCallOut(static_cast<int>(qv::ErrorCode::DeclareNotImplemented));
    return 0;
}

void WINAPI QV_MC200_DebugLink(void) {}

}  // extern "C"
