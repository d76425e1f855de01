// The CU_ wrappers: each converts its ANSI arguments, calls the CodeUnit's slot and
// turns a null unit or a failing slot into an empty result and a report.
#include <windows.h>
#include <oleauto.h>

#include "host/code_unit.h"
#include "core/call_out.h"
#include "host/engine_state.h"
#include "host/export_errors.h"
#include "quorvel.h"

namespace {

// An ANSI argument as a wide string; null and empty both become the empty string.
class Wide {
public:
    explicit Wide(const char *text) : text(OA_OLESTRFromStringA(text)) {
        // If the conversion yields null, a zero-length BSTR takes its place, so a slot sees a real
        // string. Should that allocation fail too, text stays null, which by BSTR convention also
        // means empty, and SysFreeString accepts it.
        if (!this->text) this->text = SysAllocStringLen(nullptr, 0);
    }
    ~Wide() { SysFreeString(text); }
    Wide(const Wide &) = delete;
    Wide &operator=(const Wide &) = delete;
    // Lends the pointer without giving it away: the Wide must outlive the slot call and the slot
    // must not free it. The wrappers capture it by reference, since a capture by copy would not
    // compile with the copy constructor deleted.
    operator BSTR() const { return text; }

private:
    BSTR text;
};

// A unit used after its last Release is reported as a null one.
bool Missing(CODEUNIT unit) { return !unit || qv::IsReleasedUnit(unit); }

// This library's own unit behind the handle, or null for any other implementation.
qv::CodeUnit *OwnUnit(ICodeUnit *unit) {
    return qv::IsLiveUnit(unit) ? static_cast<qv::CodeUnit *>(unit) : nullptr;
}

// Calls the slot with the unit; false (after the report) when the unit is null or the
// slot fails.

template <typename Slot>
bool Called(const wchar_t *function, CODEUNIT unit, Slot slot) {
    if (Missing(unit)) {
        qv::ReportNullUnit(function);
        return false;
    }
    HRESULT hr = slot(static_cast<ICodeUnit *>(unit));
    if (FAILED(hr)) {
        qv::ReportFailedOperation(function, hr);
        return false;
    }
    return true;
}

// A wide result as an ANSI byte-length string; empty becomes null.
template <typename Slot>
BSTRA Text(const wchar_t *function, CODEUNIT unit, Slot slot) {
    BSTR text = nullptr;
    // The slot gives its BSTR away, so it is freed here on both paths. A string stored before a
    // failure does not leak, and freeing null does nothing.
    if (!Called(function, unit, [&](ICodeUnit *u) { return slot(u, &text); })) {
        SysFreeString(text);
        return nullptr;
    }
    // The converted string belongs to the caller of the export. A null result can mean a failure
    // or an empty text; the report tells them apart.
    BSTRA result = OA_AsciiFromBSTRW(text);
    SysFreeString(text);
    return result;
}

// A 16-bit boolean or number, sign-extended (or a full line number).
template <typename Value, typename Slot>
long Number(const wchar_t *function, CODEUNIT unit, Slot slot) {
    Value value = 0;
    if (!Called(function, unit, [&](ICodeUnit *u) { return slot(u, &value); })) return 0;
    // Both types used here are signed 16-bit: VARIANT_TRUE is 0xFFFF, or -1, and becomes the long
    // -1, not 65535. A failure gives the same 0 as a genuine zero or false.
    return static_cast<long>(value);
}

template <typename Slot>
long Flag(const wchar_t *function, CODEUNIT unit, Slot slot) {
    // True reaches the caller as -1, so callers have to test for nonzero rather than for 1.
    return Number<VARIANT_BOOL>(function, unit, slot);
}

template <typename Object, typename Slot>
Object *Referenced(const wchar_t *function, CODEUNIT unit, Slot slot) {
    Object *object = nullptr;
    if (!Called(function, unit, [&](ICodeUnit *u) { return slot(u, &object); })) {
        qv::ReleaseOut(object);
        return nullptr;
    }
    return object;
}

template <typename Slot>
void Action(const wchar_t *function, CODEUNIT unit, Slot slot) {
    // The answer is dropped: an export without a result shows a failure only through the report
    // and the flag behind OA_InvokeError.
    Called(function, unit, slot);
}

// Call through the slot for the list's argument count; the list holds the name last
// and the arguments before it (it was filled from the end).
long CallSlot(ICodeUnit *unit, OA_ARG *list) {
    VARIANT *a = list->args;
    long n = list->count;
    VARIANT name;
    VariantInit(&name);
    HRESULT hr = VariantChangeType(&name, &a[n - 1], 0, VT_BSTR);
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (SUCCEEDED(hr)) {
        BSTR procedure = V_BSTR(&name);
        VARIANT *arg = n >= 2 ? &a[n - 2] : nullptr;  // the first argument; later ones lie below it
        switch (n) {
        case 1: hr = unit->Call0(procedure, &ok); break;
        case 2: hr = unit->Call1(procedure, arg[0], &ok); break;
        case 3: hr = unit->Call2(procedure, arg[0], arg[-1], &ok); break;
        case 4: hr = unit->Call3(procedure, arg[0], arg[-1], arg[-2], &ok); break;
        case 5: hr = unit->Call4(procedure, arg[0], arg[-1], arg[-2], arg[-3], &ok); break;
        default: hr = unit->Call5(procedure, arg[0], arg[-1], arg[-2], arg[-3], arg[-4], &ok); break;
        }
    }
    qv::ClearOut(&name);
    OA_ArgRelease(list);
    if (FAILED(hr)) {
        qv::ReportFailedOperation(L"CU_Call", hr);
        return 0;
    }
    return static_cast<long>(ok);
}

}  // namespace

extern "C" {

CODEUNIT WINAPI QV_CreateCodeUnit(void) { return qv::CodeUnit::Create(nullptr); }

CODEUNIT WINAPI QV_CodeCreate(ITypeInfo *typeInfo, void *) { return qv::CodeUnit::Create(typeInfo); }

CODEUNIT WINAPI CU_CreateCodeUnit(void) { return QV_CreateCodeUnit(); }

long WINAPI QV_ErrorNumber(CODEUNIT unit) {
    qv::CodeUnit *own = unit ? OwnUnit(static_cast<ICodeUnit *>(unit)) : nullptr;
    return own ? own->ErrorNumber() : 0;
}

IDispatch *WINAPI CU_CallBack(CODEUNIT unit) {
    return Referenced<IDispatch>(L"CU_CallBack", unit,
                                 [](ICodeUnit *u, IDispatch **o) { return u->CallBack(o); });
}

BSTRA WINAPI CU_CallersLine(CODEUNIT unit, long depth) {
    return Text(L"CU_CallersLine", unit, [=](ICodeUnit *u, BSTR *t) {
        // The slot takes a short, so the cast keeps the low 16 bits of depth; values within
        // -32768..32767 arrive unchanged.
        return u->CallersLine(static_cast<short>(depth), t);
    });
}

BSTRA WINAPI CU_Caption(CODEUNIT unit) {
    return Text(L"CU_Caption", unit, [](ICodeUnit *u, BSTR *t) { return u->get_Caption(t); });
}

void WINAPI CU_CaptionPut(CODEUNIT unit, const char *caption) {
    // Converted before the unit is checked and freed on return, after the slot is done with it; a
    // null caption is passed as an empty one.
    Wide text(caption);
    Action(L"CU_CaptionPut", unit, [&](ICodeUnit *u) { return u->put_Caption(text); });
}

BSTRA WINAPI CU_CurrentLine(CODEUNIT unit) {
    return Text(L"CU_CurrentLine", unit, [](ICodeUnit *u, BSTR *t) { return u->CurrentLine(t); });
}

IDispatch *WINAPI CU_DefaultCallBack(CODEUNIT unit) {
    return Referenced<IDispatch>(L"CU_DefaultCallBack", unit, [](ICodeUnit *u, IDispatch **o) {
        return u->DefaultCallBack(o);
    });
}

long WINAPI CU_DoEvents(CODEUNIT unit) {
    return Flag(L"CU_DoEvents", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->get_DoEvents(f); });
}

void WINAPI CU_DoEventsPut(CODEUNIT unit, long flag) {
    // The flag is narrowed but not normalised: -1 arrives as VARIANT_TRUE, while 1 arrives as 1.
    Action(L"CU_DoEventsPut", unit,
           [=](ICodeUnit *u) { return u->put_DoEvents(static_cast<VARIANT_BOOL>(flag)); });
}

BSTRA WINAPI CU_ErrorDesc(CODEUNIT unit) {
    return Text(L"CU_ErrorDesc", unit, [](ICodeUnit *u, BSTR *t) { return u->get_ErrorDesc(t); });
}

void WINAPI CU_ErrorDescPut(CODEUNIT unit, const char *text) {
    Wide wide(text);
    Action(L"CU_ErrorDescPut", unit, [&](ICodeUnit *u) { return u->put_ErrorDesc(wide); });
}

long WINAPI CU_ErrorLimit(CODEUNIT unit) {
    return Number<short>(L"CU_ErrorLimit", unit,
                         [](ICodeUnit *u, short *n) { return u->get_ErrorLimit(n); });
}

void WINAPI CU_ErrorLimitPut(CODEUNIT unit, long limit) {
    Action(L"CU_ErrorLimitPut", unit,
           [=](ICodeUnit *u) { return u->put_ErrorLimit(static_cast<short>(limit)); });
}

BSTRA WINAPI CU_ErrorLine(CODEUNIT unit) {
    return Text(L"CU_ErrorLine", unit, [](ICodeUnit *u, BSTR *t) { return u->ErrorLine(t); });
}

long WINAPI CU_ErrorLineNum(CODEUNIT unit) {
    return Number<long>(L"CU_ErrorLineNum", unit, [](ICodeUnit *u, long *n) {
        if (qv::CodeUnit *own = OwnUnit(u)) return own->ErrorLineNumber(n);
        short line = 0;
        HRESULT hr = u->ErrorLineNum(&line);
        *n = line;
        return hr;
    });
}

BSTRA WINAPI CU_ErrorMacroName(CODEUNIT unit) {
    return Text(L"CU_ErrorMacroName", unit,
                [](ICodeUnit *u, BSTR *t) { return u->ErrorMacroName(t); });
}

long WINAPI CU_ErrorOffset(CODEUNIT unit) {
    // A cleared ErrorRecord has offset -1; the sign extension in Number keeps a negative answer
    // negative.
    return Number<short>(L"CU_ErrorOffset", unit,
                         [](ICodeUnit *u, short *n) { return u->ErrorOffset(n); });
}

BSTRA WINAPI CU_Evaluate(CODEUNIT unit, const char *expression, long depth) {
    Wide wide(expression);
    return Text(L"CU_Evaluate", unit, [&](ICodeUnit *u, BSTR *t) {
        return u->get_Evaluate(wide, static_cast<short>(depth), t);
    });
}

void WINAPI CU_EvaluatePut(CODEUNIT unit, const char *expression, long depth, const char *value) {
    // Both strings live until the slot returns and are freed whether or not it succeeds; a null
    // value is passed as an empty text.
    Wide wideExpression(expression), wideValue(value);
    Action(L"CU_EvaluatePut", unit, [&](ICodeUnit *u) {
        return u->put_Evaluate(wideExpression, static_cast<short>(depth), wideValue);
    });
}

IDispatch *WINAPI CU_EvaluateObject(CODEUNIT unit, const char *expression, long depth) {
    Wide wide(expression);
    return Referenced<IDispatch>(L"CU_EvaluateObject", unit, [&](ICodeUnit *u, IDispatch **o) {
        return u->EvaluateObject(wide, static_cast<short>(depth), o);
    });
}

long WINAPI CU_Evaluating(CODEUNIT unit) {
    return Flag(L"CU_Evaluating", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->Evaluating(f); });
}

ITypeInfo *WINAPI CU_ExtensionType(CODEUNIT unit, long index) {
    // Null follows a reported failure, but also a slot that succeeds without storing a type.
    return Referenced<ITypeInfo>(L"CU_ExtensionType", unit, [=](ICodeUnit *u, ITypeInfo **o) {
        return u->ExtensionType(static_cast<short>(index), o);
    });
}

BSTRA WINAPI CU_ExtensionTypeName(CODEUNIT unit, long index) {
    return Text(L"CU_ExtensionTypeName", unit, [=](ICodeUnit *u, BSTR *t) {
        return u->ExtensionTypeName(static_cast<short>(index), t);
    });
}

BSTRA WINAPI CU_HelpFile(CODEUNIT unit) {
    return Text(L"CU_HelpFile", unit, [](ICodeUnit *u, BSTR *t) { return u->HelpFile(t); });
}

long WINAPI CU_IsActive(CODEUNIT unit) {
    return Flag(L"CU_IsActive", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->IsActive(f); });
}

long WINAPI CU_IsIdle(CODEUNIT unit) {
    return Flag(L"CU_IsIdle", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->IsIdle(f); });
}

long WINAPI CU_IsPaused(CODEUNIT unit) {
    return Flag(L"CU_IsPaused", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->IsPaused(f); });
}

long WINAPI CU_IsStopped(CODEUNIT unit) {
    return Flag(L"CU_IsStopped", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->IsStopped(f); });
}

long WINAPI CU_IsMacro(CODEUNIT unit, const char *macroName) {
    Wide name(macroName);
    return Flag(L"CU_IsMacro", unit,
                [&](ICodeUnit *u, VARIANT_BOOL *f) { return u->IsMacro(name, f); });
}

BSTRA WINAPI CU_Keywords(CODEUNIT unit) {
    return Text(L"CU_Keywords", unit, [](ICodeUnit *u, BSTR *t) { return u->Keywords(t); });
}

long WINAPI CU_LineNum(CODEUNIT unit) {
    return Number<long>(L"CU_LineNum", unit, [](ICodeUnit *u, long *n) {
        if (qv::CodeUnit *own = OwnUnit(u)) return own->CurrentLineNumber(n);
        short line = 0;
        HRESULT hr = u->get_LineNum(&line);
        *n = line;
        return hr;
    });
}

void WINAPI CU_LineNumPut(CODEUNIT unit, long line) {
    Action(L"CU_LineNumPut", unit,
           [=](ICodeUnit *u) { return u->put_LineNum(static_cast<short>(line)); });
}

BSTRA WINAPI CU_MacroName(CODEUNIT unit) {
    return Text(L"CU_MacroName", unit, [](ICodeUnit *u, BSTR *t) { return u->MacroName(t); });
}

long WINAPI CU_StackDepth(CODEUNIT unit) {
    return Number<short>(L"CU_StackDepth", unit,
                         [](ICodeUnit *u, short *n) { return u->get_StackDepth(n); });
}

void WINAPI CU_StackDepthPut(CODEUNIT unit, long depth) {
    Action(L"CU_StackDepthPut", unit,
           [=](ICodeUnit *u) { return u->put_StackDepth(static_cast<short>(depth)); });
}

BSTRA WINAPI CU_Version(CODEUNIT unit) {
    return Text(L"CU_Version", unit, [](ICodeUnit *u, BSTR *t) { return u->Version(t); });
}

BSTRA WINAPI CU_BlockedKeywords(CODEUNIT unit) {
    return Text(L"CU_BlockedKeywords", unit,
                [](ICodeUnit *u, BSTR *t) { return u->get_BlockedKeywords(t); });
}

void WINAPI CU_BlockedKeywordsPut(CODEUNIT unit, const char *keywords) {
    Wide wide(keywords);
    Action(L"CU_BlockedKeywordsPut", unit, [&](ICodeUnit *u) { return u->put_BlockedKeywords(wide); });
}

IDispatch *WINAPI CU_Fire(CODEUNIT unit, long mode) {
    return Referenced<IDispatch>(L"CU_Fire", unit, [=](ICodeUnit *u, IDispatch **o) {
        return u->Fire(static_cast<short>(mode), o);
    });
}

IDispatch *WINAPI CU_CreateHandler(CODEUNIT unit, const char *prototype) {
    Wide wide(prototype);
    return Referenced<IDispatch>(L"CU_CreateHandler", unit,
                                 [&](ICodeUnit *u, IDispatch **o) { return u->CreateHandler(wide, o); });
}

BSTRA WINAPI CU_LoadedMacroName(CODEUNIT unit, long index) {
    return Text(L"CU_LoadedMacroName", unit, [=](ICodeUnit *u, BSTR *t) {
        return u->LoadedMacroName(static_cast<short>(index), t);
    });
}

long WINAPI CU_AddExtension(CODEUNIT unit, const char *name, IDispatch *object) {
    Wide wide(name);
    // The result is 0 for success and failure alike, so a host learns of a failure from the report
    // or OA_InvokeError. The object's reference count is left alone here.
    Action(L"CU_AddExtension", unit, [&](ICodeUnit *u) { return u->AddExtension(wide, object); });
    return 0;
}

// The procedure name and up to five arguments go through IDispatch: Call with n entries
// in all has dispatch identifier n + 2. A unit made without type information cannot be
// invoked that way, so its Call slot for that many arguments is called directly.
long WINAPI CU_Call(CODEUNIT unit, OA_ARG *list) {
    if (Missing(unit)) {
        OA_ArgRelease(list);
        qv::ReportNullUnit(L"CU_Call");
        return 0;
    }
    if (!list || list->count < 1 || list->count > 6) {
        OA_ArgRelease(list);
        qv::ReportExportError(L"CU_Call", L"Wrong number of arguments.");
        return 0;
    }
    // The arguments that did not fit are lost: calling with the rest would be a
    // different call.
    if (list->overflow) {
        OA_ArgRelease(list);
        qv::ReportExportError(L"CU_Call", L"OA_ARG too small.");
        return 0;
    }
    ITypeInfo *type = nullptr;
    if (SUCCEEDED(unit->GetTypeInfo(0, LOCALE_USER_DEFAULT, &type)) && type) {
        type->Release();
        return OA_InvokeBOOL(unit, list->count + 2, list, nullptr);
    }
    return CallSlot(static_cast<ICodeUnit *>(unit), list);
}

long WINAPI CU_Continue(CODEUNIT unit) {
    return Flag(L"CU_Continue", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->Continue(f); });
}

long WINAPI CU_Halt(CODEUNIT unit) {
    return Flag(L"CU_Halt", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->Halt(f); });
}

long WINAPI CU_HaltAll(CODEUNIT unit) {
    return Flag(L"CU_HaltAll", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->HaltAll(f); });
}

long WINAPI CU_Step(CODEUNIT unit) {
    return Flag(L"CU_Step", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->Step(f); });
}

long WINAPI CU_Stop(CODEUNIT unit) {
    return Flag(L"CU_Stop", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->Stop(f); });
}

long WINAPI CU_Shutdown(CODEUNIT unit) {
    return Flag(L"CU_Shutdown", unit, [](ICodeUnit *u, VARIANT_BOOL *f) { return u->Shutdown(f); });
}

long WINAPI CU_Load(CODEUNIT unit, const char *macroName) {
    Wide name(macroName);
    return Flag(L"CU_Load", unit, [&](ICodeUnit *u, VARIANT_BOOL *f) { return u->Load(name, f); });
}

long WINAPI CU_Start(CODEUNIT unit, const char *macroAndCommand) {
    Wide text(macroAndCommand);
    return Flag(L"CU_Start", unit, [&](ICodeUnit *u, VARIANT_BOOL *f) { return u->Start(text, f); });
}

long WINAPI CU_Unload(CODEUNIT unit, const char *macroName) {
    Wide name(macroName);
    return Flag(L"CU_Unload", unit, [&](ICodeUnit *u, VARIANT_BOOL *f) { return u->Unload(name, f); });
}

// The operation clamps the depth to -1..999; narrowing must not wrap a large one.
long WINAPI CU_Run(CODEUNIT unit, long depth) {
    // 70000 becomes 32767, which the operation then limits to 999; a plain cast would make it
    // 4464. Likewise -40000 becomes -32768 and then -1, where a plain cast gives 25536.
    short narrowed = static_cast<short>(depth < -32768 ? -32768 : depth > 32767 ? 32767 : depth);
    return Flag(L"CU_Run", unit,
                [=](ICodeUnit *u, VARIANT_BOOL *f) { return u->Run(narrowed, f); });
}

void WINAPI CU_SetCallBack(CODEUNIT unit, IDispatch *callback) {
    Action(L"CU_SetCallBack", unit, [=](ICodeUnit *u) { return u->SetCallBack(callback); });
}

long WINAPI CU_ToggleBreak(CODEUNIT unit, const char *macroName, long line) {
    Wide name(macroName);
    // Capturing by reference works because the slot runs before Flag returns, while name and line
    // still exist.
    return Flag(L"CU_ToggleBreak", unit, [&](ICodeUnit *u, VARIANT_BOOL *f) {
        return u->ToggleBreak(name, static_cast<short>(line), f);
    });
}

}  // extern "C"
