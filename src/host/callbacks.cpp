// CB_CreateCallBack and its OA_CallBack implementation object, and the CB_ functions
// that call any callback object's methods by name.
#include "host/callbacks.h"

#include "core/call_out.h"

#include <new>

// A method with neither a host function nor an outer object does nothing and answers
// nothing: forwarding to no object would show an error box at every notification and
// every DoEvents.
OA_CallBack::OA_CallBack(IDispatch *outer, const CB_FUNCTIONS *table, DWORD user)
    : outer(outer), functions(), user(user) {
    if (outer) outer->AddRef();
    if (table) functions = *table;
}

void STDMETHODCALLTYPE OA_CallBack::DebugPrint(IDispatch *unit, BSTRA text) {
    if (functions.DebugPrint) functions.DebugPrint(unit, text, user);
    else if (outer) CB_DebugPrintA(outer, unit, text);
}

void STDMETHODCALLTYPE OA_CallBack::DoEvents(IDispatch *unit) {
    if (functions.DoEvents) functions.DoEvents(unit, user);
    else if (outer) CB_DoEvents(outer, unit);
}

void STDMETHODCALLTYPE OA_CallBack::Notify(IDispatch *unit, short type) {
    if (functions.Notify) functions.Notify(unit, type, user);
    else if (outer) CB_Notify(outer, unit, type);
}

BSTRA STDMETHODCALLTYPE OA_CallBack::ReadMacro(IDispatch *unit, BSTRA macroName) {
    if (functions.ReadMacro) return functions.ReadMacro(unit, macroName, user);
    return outer ? CB_ReadMacroA(outer, unit, macroName) : nullptr;
}

long STDMETHODCALLTYPE OA_CallBack::Window() {
    if (functions.Window) return static_cast<long>(reinterpret_cast<LONG_PTR>(functions.Window(user)));
    return outer ? CB_Window(outer) : 0;
}

// The one maker and ender of OA_CallBack objects; the outer object is released with
// the callback.
struct OA_CallBackMaker {
    static OA_CallBack *Make(IDispatch *outer, const CB_FUNCTIONS *table, DWORD user) {
        return new (std::nothrow) OA_CallBack(outer, table, user);
    }
    static void Destroy(OA_CallBack *callback) {
        qv::ReleaseOut(callback->outer);
        delete callback;
    }
};

namespace qv {

namespace {

ITypeInfo *callBackType = nullptr;

DISPID MemberId(IDispatch *object, const wchar_t *name) {
    return object ? OA_GetDispatchIDW(object, name) : DISPID_UNKNOWN;
}

}  // namespace

ITypeInfo *CallBackType() {
    if (ITypeInfo *type = callBackType) return type;
    ITypeInfo *made = OA_CreateTypeA(QV_CALLBACK_DESCRIPTION);
    if (!made) return nullptr;
    void *previous = InterlockedCompareExchangePointer(reinterpret_cast<void **>(&callBackType),
                                                       made, nullptr);
    if (!previous) return made;
    made->Release();  // another thread made it first
    return static_cast<ITypeInfo *>(previous);
}

IDispatch *CreateCallBack(IDispatch *outer, const CB_FUNCTIONS *functions, DWORD user) {
    ITypeInfo *type = CallBackType();
    if (!type) return nullptr;
    OA_CallBack *implementation = OA_CallBackMaker::Make(outer, functions, user);
    if (!implementation) return nullptr;
    IDispatch *callback = OA_CreateDispatch(type, OA_CallBackDestroy, implementation, nullptr);
    if (!callback) OA_CallBackMaker::Destroy(implementation);
    return callback;
}

IDispatch *CreateDefaultCallBack() {
    static const CB_FUNCTIONS defaults = {QV_CallBackDebugPrint, QV_CallBackDoEvents,
                                          QV_CallBackNotify, QV_CallBackReadMacro,
                                          QV_CallBackWindow};
    return CreateCallBack(nullptr, &defaults, 0);
}

}  // namespace qv

extern "C" {

IDispatch *WINAPI CB_CreateCallBack(IDispatch *outer, const CB_FUNCTIONS *functions, DWORD user) {
    return qv::CreateCallBack(outer, functions, user);
}

void WINAPI OA_CallBackDestroy(void *object, void *) {
    if (object) OA_CallBackMaker::Destroy(static_cast<OA_CallBack *>(object));
}

BOOL WINAPI CB_DebugPrintW(IDispatch *callback, CODEUNIT unit, const OLECHAR *text) {
    OA_ARG list;
    OA_ArgStart(2, &list);
    OA_ArgAddDisp(&list, unit);
    OA_ArgAddStringW(&list, text);
    return OA_Invoke(callback, qv::MemberId(callback, L"DebugPrint"), &list, nullptr);
}

BOOL WINAPI CB_DebugPrintA(IDispatch *callback, CODEUNIT unit, const char *text) {
    OA_ARG list;
    OA_ArgStart(2, &list);
    OA_ArgAddDisp(&list, unit);
    OA_ArgAddStringA(&list, text);
    return OA_Invoke(callback, qv::MemberId(callback, L"DebugPrint"), &list, nullptr);
}

BOOL WINAPI CB_DoEvents(IDispatch *callback, CODEUNIT unit) {
    OA_ARG list;
    OA_ArgStart(1, &list);
    OA_ArgAddDisp(&list, unit);
    return OA_Invoke(callback, qv::MemberId(callback, L"DoEvents"), &list, nullptr);
}

BOOL WINAPI CB_Notify(IDispatch *callback, CODEUNIT unit, short type) {
    OA_ARG list;
    OA_ArgStart(2, &list);
    OA_ArgAddDisp(&list, unit);
    OA_ArgAddI2(&list, type);
    return OA_Invoke(callback, qv::MemberId(callback, L"Notify"), &list, nullptr);
}

BSTRA WINAPI CB_ReadMacroA(IDispatch *callback, CODEUNIT unit, const char *macroName) {
    OA_ARG list;
    OA_ArgStart(2, &list);
    OA_ArgAddDisp(&list, unit);
    OA_ArgAddStringA(&list, macroName);
    return OA_InvokeBSTRA(callback, qv::MemberId(callback, L"ReadMacro"), &list, nullptr);
}

BSTR WINAPI CB_ReadMacroW(IDispatch *callback, CODEUNIT unit, const OLECHAR *macroName) {
    OA_ARG list;
    OA_ArgStart(2, &list);
    OA_ArgAddDisp(&list, unit);
    OA_ArgAddStringW(&list, macroName);
    return OA_InvokeBSTRW(callback, qv::MemberId(callback, L"ReadMacro"), &list, nullptr);
}

long WINAPI CB_Window(IDispatch *callback) {
    return OA_InvokeI4(callback, qv::MemberId(callback, L"Window"), nullptr, nullptr);
}

}  // extern "C"
