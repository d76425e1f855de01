// The CodeUnit engine object: the automation object hosts create. Its operations are
// the virtual slots of ICodeUnit, in the fixed order the CU_ exports rely on. Every
// operation but DefaultCallBack, DoEvents, HelpFile and Version holds an EngineGuard
// for its duration; the unit owns one MacroContext, which holds all run state.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "quorvel.h"

namespace qv {

class EngineGuard;
class MacroContext;

// A request recorded while handler calls are in progress (busy count not 0).
enum class DeferredRequest : int { None = 0, HaltAll = 1, Shutdown = 2 };

class CodeUnit final : public ICodeUnit {
public:
    // Reference count 1; the type information (may be null) is kept referenced.
    static CodeUnit *Create(ITypeInfo *typeInfo);

    // IUnknown and IDispatch (slots 0 to 6).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo **type) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID lcid,
                                            DISPID *ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                                     DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                                     UINT *argError) override;

    // Operations (slots 7 to 65).
    HRESULT STDMETHODCALLTYPE CallBack(IDispatch **callback) override;
    HRESULT STDMETHODCALLTYPE CallersLine(short depth, BSTR *line) override;
    HRESULT STDMETHODCALLTYPE get_Caption(BSTR *caption) override;
    HRESULT STDMETHODCALLTYPE put_Caption(BSTR caption) override;
    HRESULT STDMETHODCALLTYPE CurrentLine(BSTR *line) override;
    HRESULT STDMETHODCALLTYPE DefaultCallBack(IDispatch **callback) override;
    HRESULT STDMETHODCALLTYPE get_DoEvents(VARIANT_BOOL *flag) override;
    HRESULT STDMETHODCALLTYPE put_DoEvents(VARIANT_BOOL flag) override;
    HRESULT STDMETHODCALLTYPE get_ErrorDesc(BSTR *text) override;
    HRESULT STDMETHODCALLTYPE put_ErrorDesc(BSTR text) override;
    HRESULT STDMETHODCALLTYPE get_ErrorLimit(short *limit) override;
    HRESULT STDMETHODCALLTYPE put_ErrorLimit(short limit) override;
    HRESULT STDMETHODCALLTYPE ErrorLine(BSTR *text) override;
    HRESULT STDMETHODCALLTYPE ErrorLineNum(short *line) override;
    HRESULT STDMETHODCALLTYPE ErrorMacroName(BSTR *name) override;
    HRESULT STDMETHODCALLTYPE ErrorOffset(short *offset) override;
    HRESULT STDMETHODCALLTYPE get_Evaluate(BSTR expression, short depth, BSTR *text) override;
    HRESULT STDMETHODCALLTYPE put_Evaluate(BSTR expression, short depth, BSTR text) override;
    HRESULT STDMETHODCALLTYPE EvaluateObject(BSTR expression, short depth, IDispatch **object) override;
    HRESULT STDMETHODCALLTYPE Evaluating(VARIANT_BOOL *flag) override;
    HRESULT STDMETHODCALLTYPE ExtensionType(short index, ITypeInfo **type) override;
    HRESULT STDMETHODCALLTYPE ExtensionTypeName(short index, BSTR *name) override;
    HRESULT STDMETHODCALLTYPE Fire(short mode, IDispatch **fire) override;
    HRESULT STDMETHODCALLTYPE HelpFile(BSTR *path) override;
    HRESULT STDMETHODCALLTYPE IsActive(VARIANT_BOOL *flag) override;
    HRESULT STDMETHODCALLTYPE IsIdle(VARIANT_BOOL *flag) override;
    HRESULT STDMETHODCALLTYPE IsPaused(VARIANT_BOOL *flag) override;
    HRESULT STDMETHODCALLTYPE IsStopped(VARIANT_BOOL *flag) override;
    HRESULT STDMETHODCALLTYPE Keywords(BSTR *text) override;
    HRESULT STDMETHODCALLTYPE get_LineNum(short *line) override;
    HRESULT STDMETHODCALLTYPE put_LineNum(short line) override;
    HRESULT STDMETHODCALLTYPE MacroName(BSTR *name) override;
    HRESULT STDMETHODCALLTYPE get_StackDepth(short *depth) override;
    HRESULT STDMETHODCALLTYPE put_StackDepth(short depth) override;
    HRESULT STDMETHODCALLTYPE Version(BSTR *text) override;
    HRESULT STDMETHODCALLTYPE AddExtension(BSTR name, IDispatch *object) override;
    HRESULT STDMETHODCALLTYPE Call0(BSTR name, VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Call1(BSTR name, VARIANT a1, VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Call2(BSTR name, VARIANT a1, VARIANT a2, VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Call3(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3,
                                    VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Call4(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4,
                                    VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Call5(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4,
                                    VARIANT a5, VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Continue(VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Halt(VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE HaltAll(VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Load(BSTR macroName, VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Run(short depth, VARIANT_BOOL *active) override;
    HRESULT STDMETHODCALLTYPE SetCallBack(IDispatch *callback) override;
    HRESULT STDMETHODCALLTYPE Start(BSTR macroAndCommand, VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Step(VARIANT_BOOL *active) override;
    HRESULT STDMETHODCALLTYPE Stop(VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE ToggleBreak(BSTR macroName, short line, VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE Unload(BSTR macroName, VARIANT_BOOL *ok) override;
    HRESULT STDMETHODCALLTYPE get_BlockedKeywords(BSTR *text) override;
    HRESULT STDMETHODCALLTYPE put_BlockedKeywords(BSTR text) override;
    HRESULT STDMETHODCALLTYPE LoadedMacroName(short index, BSTR *name) override;
    HRESULT STDMETHODCALLTYPE CreateHandler(BSTR prototype, IDispatch **handler) override;
    HRESULT STDMETHODCALLTYPE IsMacro(BSTR macroName, VARIANT_BOOL *flag) override;
    HRESULT STDMETHODCALLTYPE Shutdown(VARIANT_BOOL *ok) override;

    // The number in the error record (0: none).
    long ErrorNumber() const;
    // Line numbers as they are: the interface slots hold 16 bits and saturate at 32767
    // rather than wrap, so the exported functions read them here.
    HRESULT ErrorLineNumber(long *line);
    HRESULT CurrentLineNumber(long *line);

    MacroContext *Context() const { return context; }

    // Handler calls (busy count) and the request deferred until they end: when the
    // count drops to 0 a deferred halt-all or shut-down is carried out; answers whether
    // it was a shut-down (the ending handler call then answers E_ABORT).
    void BeginHandlerCall() { ++busyCount; }
    bool RequestDeferred() const { return deferredRequest != DeferredRequest::None; }
    bool EndHandlerCall();

    // Engine bookkeeping: the innermost guard of this unit and the CodeUnitList links.
    EngineGuard *innermostGuard = nullptr;
    CodeUnit *previousUnit = nullptr;
    CodeUnit *nextUnit = nullptr;

private:
    explicit CodeUnit(ITypeInfo *typeInfo);
    ~CodeUnit();

    bool Build();
    void Destroy();
    HRESULT CallProcedure(BSTR name, const VARIANT *arguments, int count, VARIANT_BOOL *ok);
    HRESULT Resolved(int type, BSTR text, int wanted, bool equal, VARIANT_BOOL *ok);
    HRESULT Halting(DeferredRequest request, VARIANT_BOOL *ok);
    HRESULT Evaluation(BSTR expression, short depth, BSTR text, BSTR *result,
                       IDispatch **object);

    LONG references = 1;
    ITypeInfo *typeInfo = nullptr;
    ITypeInfo *dispatchType = nullptr;
    MacroContext *context = nullptr;
    IDispatch *defaultCallBack = nullptr;
    DeferredRequest deferredRequest = DeferredRequest::None;
    long busyCount = 0;
    bool registered = false;
};

}  // namespace qv
