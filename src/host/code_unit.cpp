// The CodeUnit engine object: creation and destruction, the automation plumbing and
// the operations of its slots. Run control and errors live in the MacroContext.
#include "host/code_unit.h"
#include "host/fire_object.h"
#include "host/handler_object.h"
#include "macros/handler_prototype.h"

#include <new>

#include "automation/introspection.h"
#include "automation/shielded.h"
#include "core/call_out.h"
#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "engine/runtime_error.h"
#include "engine/runtime_error_frame.h"
#include "host/callbacks.h"
#include "host/engine_guard.h"
#include "host/engine_state.h"
#include "core/language_services.h"
#include "host/macro_context.h"
#include "host/macro_requests.h"
#include "host/memory_reserve.h"
#include "core/library_instance.h"
#include "language/keyword_list.h"

namespace qv {

namespace {

// Carries out the ICodeUnit operations for a host by checking arguments and handing the work to
// the unit's MacroContext. Guarded and GuardedOut hold a reference and an EngineGuard while a
// lambda runs on the context; GiveText turns a missing text into an empty string. The language is
// reached through Language(), which may be null and is tested before use. busyCount and
// deferredRequest make HaltAll and Shutdown wait until EndHandlerCall sees the last handler call
// end. Errors inside an evaluation go into the error record, not the HRESULT.
constexpr short kDeepestRun = 999;

VARIANT_BOOL Bool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

BSTR CopyText(const wchar_t *text) { return SysAllocString(text ? text : L""); }

// Takes over text, which must be freshly allocated or null, and gives it to the host. Null becomes
// an empty string, so only a failed allocation of that string leaves *out null.
HRESULT GiveText(BSTR text, BSTR *out) {
    *out = text ? text : SysAllocString(L"");
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Every guarded operation: the guard for its duration, and E_OUTOFMEMORY once the
// memory reserve is gone.
// The unit keeps itself alive meanwhile: a host may release its last reference from
// inside a callback the operation makes.
// Anything thrown through the body (a container that could not grow) is caught here,
// inside the guard: the context gets back what the body may have left half-done and
// error 10001, and the operation answers E_OUTOFMEMORY.
template <typename Body>
HRESULT Guarded(CodeUnit &unit, Body body) {
    unit.AddRef();
    HRESULT hr;
    {
        EngineGuard guard(unit);
        MacroContext &context = *unit.Context();
        EntryState entry = context.SaveEntryState();
        bool thrown = false;
        hr = OutOfMemory() ? E_OUTOFMEMORY : Shielded(E_OUTOFMEMORY, [&] {
            thrown = true;
            HRESULT answer = body(context);
            thrown = false;
            return answer;
        });
        if (thrown) context.RecoverFromThrow(entry);
    }
    unit.Release();
    return hr;
}

template <typename Out, typename Body>
HRESULT GuardedOut(CodeUnit &unit, Out *out, Body body) {
    if (!out) return E_POINTER;
    return Guarded(unit, [&](MacroContext &context) { return body(context, out); });
}

// The frame at call depth depth (0: the innermost), or null.
ErrorFrame *FrameAt(MacroContext &context, int depth) {
    // With three frames, depth 2 follows Caller() twice and gives the outermost; depth 3 runs off
    // the end and gives null. A negative depth skips the loop and is turned into null at the
    // return.
    ErrorFrame *frame = context.topFrame;
    for (; frame && depth > 0; --depth) frame = frame->Caller();
    return depth < 0 ? nullptr : frame;
}

// The last-write time of the library's file as a local date, in its text form.
BSTR ModuleFileDate() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(LibraryInstance(), path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return nullptr;
    FILETIME local;
    SYSTEMTIME time;
    double date;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !FileTimeToSystemTime(&local, &time) || !SystemTimeToVariantTime(&time, &date))
        return nullptr;
    BSTR text = nullptr;
    if (FAILED(VarBstrFromDate(date, LOCALE_USER_DEFAULT, 0, &text))) return nullptr;
    return text;
}

// Automation passes an omitted optional argument as an error VARIANT with this code.
bool Missing(const VARIANT &argument) {
    return V_VT(&argument) == VT_ERROR && V_ERROR(&argument) == DISP_E_PARAMNOTFOUND;
}

}  // namespace

CodeUnit *CodeUnit::Create(ITypeInfo *typeInfo) {
    EnsureAttached();
    auto *unit = new (std::nothrow) CodeUnit(typeInfo);
    if (!unit) return nullptr;
    if (!Shielded(false, [unit] { return unit->Build(); })) {
        unit->Release();
        return nullptr;
    }
    return unit;
}

CodeUnit::CodeUnit(ITypeInfo *typeInfo) : typeInfo(typeInfo) {
    if (typeInfo) typeInfo->AddRef();
    // The destructor gives this reference back. Names and calls are resolved against dispatchType,
    // while GetTypeInfo hands out typeInfo.
    dispatchType = DispatchInterfaceOf(typeInfo);
}

bool CodeUnit::Build() {
    // registered remembers the outcome, so the destructor unregisters only a unit that was
    // entered.
    registered = RegisterUnit(this);
    if (!registered) return false;
    defaultCallBack = CreateDefaultCallBack();
    context = new (std::nothrow) MacroContext(this);
    // Initialise is handed the default callback, so that has to be made first.
    return context && context->Initialise(defaultCallBack);
}

CodeUnit::~CodeUnit() {
    if (context && context->callback) {
        ReleaseOut(context->callback);
        context->callback = nullptr;
    }
    ReleaseOut(defaultCallBack);
    if (context) {
        EngineGuard guard(*this);
        context->Command(CommandCode::HaltAll);
        delete context;
        context = nullptr;
    }
    if (dispatchType) dispatchType->Release();
    if (typeInfo) typeInfo->Release();
    if (registered) UnregisterUnit(this);
}

long CodeUnit::ErrorNumber() const { return context ? context->errorRecord.number : 0; }

// Ends one handler call. With busyCount 2 and a HaltAll deferred, the first call leaves 1 and
// answers false; the second reaches 0 and halts. True tells the caller that the deferred request
// was a Shutdown.
bool CodeUnit::EndHandlerCall() {
    if (busyCount > 0) --busyCount;
    if (busyCount != 0 || deferredRequest == DeferredRequest::None) return false;
    bool shutdown = deferredRequest == DeferredRequest::Shutdown;
    // Cleared before the command, so a nested EndHandlerCall during the halt does not run the
    // request again.
    deferredRequest = DeferredRequest::None;
    context->Command(CommandCode::HaltAll);
    return shutdown;
}

HRESULT CodeUnit::QueryInterface(REFIID iid, void **object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, IID_ICodeUnit)) {
        *object = static_cast<ICodeUnit *>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CodeUnit::AddRef() { return InterlockedIncrement(&references); }

ULONG CodeUnit::Release() {
    LONG left = InterlockedDecrement(&references);
    if (left == 0) delete this;
    // Answers from the local, as references is gone once the unit is deleted.
    return left;
}

HRESULT CodeUnit::GetTypeInfoCount(UINT *count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CodeUnit::GetTypeInfo(UINT index, LCID, ITypeInfo **type) {
    if (!type) return E_POINTER;
    *type = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    if (typeInfo) typeInfo->AddRef();
    *type = typeInfo;
    return S_OK;
}

// Names are looked up in the dispatch interface: the coclass a server may hand in
// has no members of its own.
HRESULT CodeUnit::GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID, DISPID *ids) {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo *type = dispatchType ? dispatchType : typeInfo;
    if (!type) return DISP_E_UNKNOWNNAME;
    return type->GetIDsOfNames(names, count, ids);
}

HRESULT CodeUnit::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS *params,
                         VARIANT *result, EXCEPINFO *exception, UINT *argError) {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!dispatchType) return DISP_E_MEMBERNOTFOUND;
    // DispInvoke calls through the function table of the pointer it is given, so the cast must
    // yield the ICodeUnit interface that dispatchType describes.
    return DispInvoke(static_cast<ICodeUnit *>(this), dispatchType, id, flags, params, result,
                      exception, argError);
}

HRESULT CodeUnit::CallBack(IDispatch **callback) {
    return GuardedOut(*this, callback, [](MacroContext &c, IDispatch **out) {
        *out = c.callback;
        if (*out) (*out)->AddRef();
        return S_OK;
    });
}

HRESULT CodeUnit::CallersLine(short depth, BSTR *line) {
    return GuardedOut(*this, line, [depth](MacroContext &c, BSTR *out) {
        // Depth 0 is the statement executing now, 1 its caller's. LineReference allocates the text
        // and GiveText passes it on; a depth past the outermost frame gives an empty string.
        ErrorFrame *frame = FrameAt(c, depth);
        return GiveText(frame ? frame->LineReference() : nullptr, out);
    });
}

HRESULT CodeUnit::get_Caption(BSTR *caption) {
    return GuardedOut(*this, caption,
                      [](MacroContext &c, BSTR *out) { return GiveText(CopyText(c.caption), out); });
}

HRESULT CodeUnit::put_Caption(BSTR caption) {
    return Guarded(*this, [caption](MacroContext &c) {
        // Copied before the old caption is freed, so a failed allocation leaves the old one in
        // place. A null BSTR has length 0 and yields an empty caption.
        BSTR copy = SysAllocStringLen(caption, SysStringLen(caption));
        if (!copy) return E_OUTOFMEMORY;
        SysFreeString(c.caption);
        c.caption = copy;
        return S_OK;
    });
}

HRESULT CodeUnit::CurrentLine(BSTR *line) { return CallersLine(0, line); }

HRESULT CodeUnit::DefaultCallBack(IDispatch **callback) {
    if (!callback) return E_POINTER;
    *callback = defaultCallBack;
    if (defaultCallBack) defaultCallBack->AddRef();
    return S_OK;
}

HRESULT CodeUnit::get_DoEvents(VARIANT_BOOL *flag) {
    if (!flag) return E_POINTER;
    *flag = context->doEvents ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CodeUnit::put_DoEvents(VARIANT_BOOL flag) {
    // Any nonzero value counts as true: 1 is stored as VARIANT_TRUE, which is -1.
    context->doEvents = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CodeUnit::get_ErrorDesc(BSTR *text) {
    return GuardedOut(*this, text, [](MacroContext &c, BSTR *out) {
        return GiveText(CopyText(c.errorRecord.description), out);
    });
}

HRESULT CodeUnit::put_ErrorDesc(BSTR text) {
    return Guarded(*this, [text](MacroContext &c) {
        // Writing an empty text only clears the record. Any other text becomes the description of
        // an error from the host: the old record goes first, the new error is then reported, and
        // the ErrorStopped notification comes last.
        c.errorRecord.Clear();
        if (SysStringLen(text) == 0) return S_OK;
        c.errorRecord.description = SysAllocStringLen(text, SysStringLen(text));
        if (!c.errorRecord.description) return E_OUTOFMEMORY;
        ReportError(c);
        c.Notify(Notification::ErrorStopped);
        return S_OK;
    });
}

HRESULT CodeUnit::get_ErrorLimit(short *limit) {
    return GuardedOut(*this, limit, [](MacroContext &c, short *out) {
        *out = static_cast<short>(c.errorLimit);
        return S_OK;
    });
}

HRESULT CodeUnit::put_ErrorLimit(short limit) {
    return Guarded(*this, [limit](MacroContext &c) {
        // At least 1: both 0 and -5 are stored as 1.
        c.errorLimit = limit < 1 ? 1 : limit;
        return S_OK;
    });
}

HRESULT CodeUnit::ErrorLine(BSTR *text) {
    return GuardedOut(*this, text, [](MacroContext &c, BSTR *out) {
        return GiveText(CopyText(c.errorRecord.lineText), out);
    });
}

namespace {
// A line past the 16-bit range reads as the largest number the slot holds, never as a
// wrapped (negative or small) line.
short Saturated(long line) { return static_cast<short>(line > 32767 ? 32767 : line < -32768 ? -32768 : line); }
}  // namespace

HRESULT CodeUnit::ErrorLineNum(short *line) {
    return GuardedOut(*this, line, [](MacroContext &c, short *out) {
        *out = Saturated(c.errorRecord.lineNumber);
        return S_OK;
    });
}

HRESULT CodeUnit::ErrorLineNumber(long *line) {
    return GuardedOut(*this, line, [](MacroContext &c, long *out) {
        *out = c.errorRecord.lineNumber;
        return S_OK;
    });
}

HRESULT CodeUnit::CurrentLineNumber(long *line) {
    return GuardedOut(*this, line, [](MacroContext &c, long *out) {
        *out = c.topFrame ? c.topFrame->LineNumber() : 0;
        return S_OK;
    });
}

HRESULT CodeUnit::ErrorMacroName(BSTR *name) {
    return GuardedOut(*this, name, [](MacroContext &c, BSTR *out) {
        return GiveText(CopyText(c.errorRecord.macroName), out);
    });
}

HRESULT CodeUnit::ErrorOffset(short *offset) {
    return GuardedOut(*this, offset, [](MacroContext &c, short *out) {
        *out = static_cast<short>(c.errorRecord.offset);
        return S_OK;
    });
}

// Evaluate get and put and EvaluateObject: refused while an error is pending; an
// outermost evaluation starts with a clear error record; an error leaves bit 8 and the
// description in the record and yields nothing.
HRESULT CodeUnit::Evaluation(BSTR expression, short depth, BSTR text, BSTR *result,
                             IDispatch **object) {
    return Guarded(*this, [&](MacroContext &c) {
        if (ErrorPending()) return S_OK;
        // An evaluation asked for while reporting only raises 10509: the record of
        // the report stays until that.
        if (!c.Evaluating() && !c.reporting) c.errorRecord.Clear();
        qv::Evaluation evaluation;
        c.PushEvaluation(evaluation);
        LanguageServices *language = Language();
        if (c.reporting) RaiseError(ErrorCode::AlreadyEvaluatingExpression);
        else if (OutOfMemory()) RaiseError(ErrorCode::OutOfMemory);
        else if (!language) RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
        else if (result) *result = language->EvaluateText(c, expression, depth);
        else if (object) *object = language->EvaluateObject(c, expression, depth);
        else language->AssignText(c, expression, depth, text);
        if (ErrorPending()) {
            if (result) {
                SysFreeString(*result);
                *result = nullptr;
            }
            if (object && *object) {
                ReleaseOut(*object);
                *object = nullptr;
            }
        }
        c.PopEvaluation(evaluation);
        return S_OK;
    });
}

HRESULT CodeUnit::get_Evaluate(BSTR expression, short depth, BSTR *text) {
    if (!text) return E_POINTER;
    *text = nullptr;
    HRESULT hr = Evaluation(expression, depth, nullptr, text, nullptr);
    // Null is left both by a refusal and by an error; the host gets an empty string for either.
    if (SUCCEEDED(hr) && !*text) return GiveText(nullptr, text);
    return hr;
}

HRESULT CodeUnit::put_Evaluate(BSTR expression, short depth, BSTR text) {
    return Evaluation(expression, depth, text, nullptr, nullptr);
}

HRESULT CodeUnit::EvaluateObject(BSTR expression, short depth, IDispatch **object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // After a refusal or an error *object stays null with S_OK, so a caller has to test the
    // pointer.
    return Evaluation(expression, depth, nullptr, nullptr, object);
}

HRESULT CodeUnit::Evaluating(VARIANT_BOOL *flag) {
    return GuardedOut(*this, flag, [](MacroContext &c, VARIANT_BOOL *out) {
        *out = Bool(c.Evaluating());
        return S_OK;
    });
}

HRESULT CodeUnit::ExtensionType(short index, ITypeInfo **type) {
    return GuardedOut(*this, type, [index](MacroContext &c, ITypeInfo **out) {
        *out = Language() && index >= 0 ? Language()->ExtensionType(c, index) : nullptr;
        return S_OK;
    });
}

HRESULT CodeUnit::ExtensionTypeName(short index, BSTR *name) {
    return GuardedOut(*this, name, [index](MacroContext &c, BSTR *out) {
        return GiveText(Language() && index >= 0 ? Language()->ExtensionTypeName(c, index)
                                                 : nullptr,
                        out);
    });
}

// The one guarded operation that the out-of-memory state does not refuse.
HRESULT CodeUnit::Fire(short mode, IDispatch **fire) {
    if (!fire) return E_POINTER;
    EngineGuard guard(*this);
    *fire = CreateFireObject(*this, mode);
    return *fire ? S_OK : E_OUTOFMEMORY;
}

HRESULT CodeUnit::HelpFile(BSTR *path) {
    if (!path) return E_POINTER;
    *path = nullptr;
    wchar_t name[MAX_PATH + 4];
    DWORD n = GetModuleFileNameW(LibraryInstance(), name, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return E_FAIL;
    wchar_t *dot = wcsrchr(name, L'.');
    if (!dot) return E_FAIL;
    wcscpy(dot + 1, L"HLP");
    *path = SysAllocString(name);
    return *path ? S_OK : E_OUTOFMEMORY;
}

HRESULT CodeUnit::IsActive(VARIANT_BOOL *flag) {
    return GuardedOut(*this, flag, [](MacroContext &c, VARIANT_BOOL *out) {
        *out = Bool(c.state == RunState::Active);
        return S_OK;
    });
}

HRESULT CodeUnit::IsIdle(VARIANT_BOOL *flag) {
    // A handler call in progress keeps the unit from being idle even when the run state is Idle.
    return GuardedOut(*this, flag, [this](MacroContext &c, VARIANT_BOOL *out) {
        *out = Bool(busyCount == 0 && c.state == RunState::Idle);
        return S_OK;
    });
}

HRESULT CodeUnit::IsPaused(VARIANT_BOOL *flag) {
    return GuardedOut(*this, flag, [](MacroContext &c, VARIANT_BOOL *out) {
        *out = Bool(c.InsideStep());
        return S_OK;
    });
}

HRESULT CodeUnit::IsStopped(VARIANT_BOOL *flag) {
    return GuardedOut(*this, flag, [](MacroContext &c, VARIANT_BOOL *out) {
        *out = Bool(c.state == RunState::Stopped);
        return S_OK;
    });
}

HRESULT CodeUnit::Keywords(BSTR *text) {
    return GuardedOut(*this, text, [](MacroContext &c, BSTR *out) {
        // Null is taken as exhausted memory here, not as an empty text: without a language the
        // list is still made, from no words.
        BSTR words = Language() ? Language()->Keywords(c) : KeywordListText({});
        *out = words;
        return words ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CodeUnit::get_LineNum(short *line) {
    return GuardedOut(*this, line, [](MacroContext &c, short *out) {
        *out = Saturated(c.topFrame ? c.topFrame->LineNumber() : 0);
        return S_OK;
    });
}

HRESULT CodeUnit::put_LineNum(short line) {
    // Only a move clears the error stop: a macro stopped by an error must not go on
    // after the failed statement because a line outside its procedure was asked for.
    return Guarded(*this, [line](MacroContext &c) {
        if (Language() && c.topFrame && Language()->SetNextLine(c, line)) c.stoppedByError = false;
        return S_OK;
    });
}

HRESULT CodeUnit::MacroName(BSTR *name) {
    return GuardedOut(*this, name, [](MacroContext &c, BSTR *out) {
        return GiveText(c.topFrame ? c.topFrame->ModuleName() : nullptr, out);
    });
}

HRESULT CodeUnit::get_StackDepth(short *depth) {
    return GuardedOut(*this, depth, [](MacroContext &c, short *out) {
        *out = static_cast<short>(c.stackDepth);
        return S_OK;
    });
}

HRESULT CodeUnit::put_StackDepth(short depth) {
    return Guarded(*this, [depth](MacroContext &c) {
        // Writing the depth unwinds through the command instead of setting stackDepth, which
        // follows the frames as they are popped.
        c.Command(CommandCode::Unwind, depth);
        return S_OK;
    });
}

HRESULT CodeUnit::Version(BSTR *text) {
    if (!text) return E_POINTER;
    wchar_t buffer[10];
    if (LoadStringW(LibraryInstance(), 0, buffer, 10) <= 0) wcscpy(buffer, L"0.0.00");
    BSTR date = ModuleFileDate();
    UINT length = static_cast<UINT>(wcslen(buffer));
    UINT dateLength = date ? SysStringLen(date) : 0;
    *text = SysAllocStringLen(nullptr, length + (date ? 3 + dateLength : 0));
    if (*text) {
        wcscpy(*text, buffer);
        if (date) {
            wcscat(*text, L" - ");
            wcscat(*text, date);
        }
    }
    SysFreeString(date);
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CodeUnit::AddExtension(BSTR name, IDispatch *object) {
    return Guarded(*this, [&](MacroContext &c) {
        if (!object) return S_OK;
        if (!Language()) return E_NOTIMPL;
        Language()->AddExtension(c, name, object);
        return S_OK;
    });
}

HRESULT CodeUnit::Call0(BSTR name, VARIANT_BOOL *ok) { return CallProcedure(name, nullptr, 0, ok); }

HRESULT CodeUnit::Call1(BSTR name, VARIANT a1, VARIANT_BOOL *ok) {
    // A bitwise copy: the caller keeps ownership of what the VARIANT holds, so the array is not
    // cleared. Call2 to Call5 do the same.
    VARIANT arguments[] = {a1};
    return CallProcedure(name, arguments, 1, ok);
}

HRESULT CodeUnit::Call2(BSTR name, VARIANT a1, VARIANT a2, VARIANT_BOOL *ok) {
    VARIANT arguments[] = {a1, a2};
    return CallProcedure(name, arguments, 2, ok);
}

HRESULT CodeUnit::Call3(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT_BOOL *ok) {
    VARIANT arguments[] = {a1, a2, a3};
    return CallProcedure(name, arguments, 3, ok);
}

HRESULT CodeUnit::Call4(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4,
                        VARIANT_BOOL *ok) {
    VARIANT arguments[] = {a1, a2, a3, a4};
    return CallProcedure(name, arguments, 4, ok);
}

HRESULT CodeUnit::Call5(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT a5,
                        VARIANT_BOOL *ok) {
    VARIANT arguments[] = {a1, a2, a3, a4, a5};
    return CallProcedure(name, arguments, 5, ok);
}

HRESULT CodeUnit::CallProcedure(BSTR name, const VARIANT *arguments, int count,
                                VARIANT_BOOL *ok) {
    if (!ok) return E_POINTER;
    *ok = VARIANT_FALSE;
    // Counts the arguments before the first omitted one: (a, omitted, c) passes only a.
    int present = 0;
    while (present < count && !Missing(arguments[present])) ++present;
    return Guarded(*this, [&](MacroContext &c) {
        // While an error is reported the host is reading the record: a call would
        // clear it and report its own refusal in the middle of that report.
        if (c.Evaluating() || c.InsideStep() || c.stoppedByError || c.reporting) return S_OK;
        *ok = Bool(RunHostCall(c, name, arguments, present));
        return S_OK;
    });
}

HRESULT CodeUnit::Continue(VARIANT_BOOL *ok) {
    return GuardedOut(*this, ok, [](MacroContext &c, VARIANT_BOOL *out) {
        *out = Bool(c.Command(CommandCode::Continue) == CommandResult::Active);
        return S_OK;
    });
}

HRESULT CodeUnit::Halt(VARIANT_BOOL *ok) {
    return GuardedOut(*this, ok, [](MacroContext &c, VARIANT_BOOL *out) {
        *out = Bool(c.Command(CommandCode::Halt) == CommandResult::Stopped);
        return S_OK;
    });
}

// HaltAll and Shutdown: while handler calls are in progress the request waits for the
// last of them to end.
HRESULT CodeUnit::Halting(DeferredRequest request, VARIANT_BOOL *ok) {
    return GuardedOut(*this, ok, [&](MacroContext &c, VARIANT_BOOL *out) {
        // The request is only noted and the answer is false; EndHandlerCall issues the halt when
        // busyCount gets to 0. Both requests lead to the same command and differ in what
        // EndHandlerCall answers.
        if (busyCount != 0) {
            deferredRequest = request;
            *out = VARIANT_FALSE;
            return S_OK;
        }
        *out = Bool(c.Command(CommandCode::HaltAll) == CommandResult::Idle);
        return S_OK;
    });
}

HRESULT CodeUnit::HaltAll(VARIANT_BOOL *ok) { return Halting(DeferredRequest::HaltAll, ok); }
HRESULT CodeUnit::Shutdown(VARIANT_BOOL *ok) { return Halting(DeferredRequest::Shutdown, ok); }

HRESULT CodeUnit::Resolved(int type, BSTR text, int wanted, bool equal, VARIANT_BOOL *ok) {
    return GuardedOut(*this, ok, [&](MacroContext &c, VARIANT_BOOL *out) {
        // The answer is whether the result equals wanted or, with equal false, whether it differs.
        // Load is true only for Ready, while IsMacro is true for anything but DoesNotExist.
        ResolveResult result = ResolveMacro(c, static_cast<ResolveType>(type), text);
        *out = Bool((static_cast<int>(result) == wanted) == equal);
        return S_OK;
    });
}

HRESULT CodeUnit::Load(BSTR macroName, VARIANT_BOOL *ok) {
    return Resolved(static_cast<int>(ResolveType::Load), macroName,
                    static_cast<int>(ResolveResult::Ready), true, ok);
}

HRESULT CodeUnit::Start(BSTR macroAndCommand, VARIANT_BOOL *ok) {
    return Resolved(static_cast<int>(ResolveType::Start), macroAndCommand,
                    static_cast<int>(ResolveResult::Started), true, ok);
}

HRESULT CodeUnit::Unload(BSTR macroName, VARIANT_BOOL *ok) {
    return Resolved(static_cast<int>(ResolveType::Unload), macroName,
                    static_cast<int>(ResolveResult::Unloaded), true, ok);
}

HRESULT CodeUnit::IsMacro(BSTR macroName, VARIANT_BOOL *flag) {
    return Resolved(static_cast<int>(ResolveType::IsMacro), macroName,
                    static_cast<int>(ResolveResult::DoesNotExist), false, flag);
}

HRESULT CodeUnit::Run(short depth, VARIANT_BOOL *active) {
    // Held to the range -1 to 999: -5 becomes -1 and 5000 becomes 999.
    if (depth < -1) depth = -1;
    if (depth > kDeepestRun) depth = kDeepestRun;
    return GuardedOut(*this, active, [depth](MacroContext &c, VARIANT_BOOL *out) {
        // The answer comes from the state after the command, not from the command's result: a run
        // that has ended by then gives false.
        c.Command(CommandCode::RunToDepth, depth);
        *out = Bool(c.state == RunState::Active);
        return S_OK;
    });
}

// Nothing installs the unit's default callback again: a unit is never without one.
HRESULT CodeUnit::SetCallBack(IDispatch *callback) {
    if (!callback) callback = defaultCallBack;
    return Guarded(*this, [callback](MacroContext &c) {
        if (callback) callback->AddRef();
        IDispatch *previous = c.callback;
        c.callback = callback;
        ReleaseOut(previous);
        return S_OK;
    });
}

HRESULT CodeUnit::Step(VARIANT_BOOL *active) {
    return GuardedOut(*this, active, [](MacroContext &c, VARIANT_BOOL *out) {
        c.Command(CommandCode::StepLine);
        *out = Bool(c.state == RunState::Active);
        return S_OK;
    });
}

HRESULT CodeUnit::Stop(VARIANT_BOOL *ok) {
    return GuardedOut(*this, ok, [](MacroContext &c, VARIANT_BOOL *out) {
        *out = Bool(c.Command(CommandCode::Stop) == CommandResult::Stopped);
        return S_OK;
    });
}

HRESULT CodeUnit::ToggleBreak(BSTR macroName, short line, VARIANT_BOOL *ok) {
    return GuardedOut(*this, ok, [&](MacroContext &c, VARIANT_BOOL *out) {
        *out = Bool(Language() && Language()->ToggleBreak(c, macroName, line));
        return S_OK;
    });
}

HRESULT CodeUnit::get_BlockedKeywords(BSTR *text) {
    return GuardedOut(*this, text, [](MacroContext &c, BSTR *out) {
        *out = c.blockedKeywordSet.Get();
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CodeUnit::put_BlockedKeywords(BSTR text) {
    return Guarded(*this, [text](MacroContext &c) {
        c.blockedKeywordSet.Put(text, SysStringLen(text));
        return S_OK;
    });
}

HRESULT CodeUnit::LoadedMacroName(short index, BSTR *name) {
    return GuardedOut(*this, name, [index](MacroContext &c, BSTR *out) {
        return GiveText(Language() && index >= 0 ? Language()->LoadedMacroName(c, index)
                                                 : nullptr,
                        out);
    });
}

// A prototype that describes no procedure gives no handler, and that is no failure.
HRESULT CodeUnit::CreateHandler(BSTR prototype, IDispatch **handler) {
    return GuardedOut(*this, handler, [this, prototype](MacroContext &c, IDispatch **out) {
        *out = nullptr;
        bool compiling = c.buildPool || (c.compilePosition && c.compilePosition->CompilingModule());
        if (compiling) return E_FAIL;
        HandlerPrototype *read = ReadHandlerPrototype(c.modules, prototype);
        if (!read) return S_OK;
        *out = CreateHandlerObject(*this, read);
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

}  // namespace qv
