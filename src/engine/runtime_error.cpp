// Raising run-time errors, the error record, compile errors and their reports, the
// dispatch of a pending error between steps, and the errors of automation calls.
#include "engine/runtime_error.h"

#include <stdio.h>
#include <wchar.h>

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "engine/runtime_error_frame.h"
#include "core/language_services.h"
#include "core/engine_context.h"

namespace qv {

namespace {

BSTR Copy(const wchar_t *text) { return text ? SysAllocString(text) : nullptr; }

// Joins up to three texts into one new string (null parts count as empty).
BSTR Joined(const wchar_t *a, const wchar_t *b, const wchar_t *c = nullptr) {
    size_t la = a ? wcslen(a) : 0, lb = b ? wcslen(b) : 0, lc = c ? wcslen(c) : 0;
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(la + lb + lc));
    if (!text) return nullptr;
    if (la) wmemcpy(text, a, la);
    if (lb) wmemcpy(text + la, b, lb);
    if (lc) wmemcpy(text + la + lb, c, lc);
    return text;
}

// The message followed, when an extra text is given, by " '", the extra and "'".
BSTR ComposedMessage(int number, const wchar_t *message, const wchar_t *extra) {
    BSTR own = message ? nullptr : ErrorText(number);
    const wchar_t *base = message ? message : own;
    BSTR text = nullptr;
    if (extra) {
        BSTR quoted = Joined(L" '", extra, L"'");
        text = Joined(base, quoted);
        SysFreeString(quoted);
    } else {
        text = Copy(base ? base : L"");
    }
    SysFreeString(own);
    return text;
}

// The evaluation rule: the first error of an outermost evaluation goes into the
// error record, with the line reference when it happened in a called procedure.
void RaiseInEvaluation(EngineContext &context, int number, const wchar_t *text) {
    if (ErrorPending()) return;
    if (context.compilePosition) context.compilePosition->MarkLineError();
    // The listing is made before the bit is set: listing a constant reads its value,
    // which gives nothing while an error is pending. An error raised by the listing
    // itself is recorded without one.
    static bool listing = false;
    ErrorFrame *top = context.topFrame;
    BSTR line = nullptr;
    if (!listing && top && top != context.evaluations->startFrame) {
        listing = true;
        line = top->LineReference();
        listing = false;
    }
    SetCondition(kEvaluationError);
    BSTR message = text ? Copy(text) : ErrorText(number);
    context.errorRecord.Clear();
    context.errorRecord.number = number;
    context.errorRecord.description = message;
    context.errorRecord.lineText = line;
}

void RaiseInRun(EngineContext &context, int number, const wchar_t *text, long datum) {
    if (ConditionSet(kRunTimeErrorPending) || !context.currentRun) return;
    BSTR message = number == 0 ? nullptr : text ? Copy(text) : ErrorText(number);
    context.pendingError.Clear();
    context.pendingError.number = number;
    context.pendingError.text = message;
    context.pendingError.datum = datum;
    SetCondition(kRunTimeErrorPending);
}

// Command 6 with the running mark cleared for the duration: the evaluation's run loop
// then ends and the evaluation answers failure, the error staying in the record.
void StopWithRunningCleared(EngineContext &context) {
    RunLoop saved = context.running;
    context.running = RunLoop::Outside;
    context.Command(CommandCode::Stop);
    context.running = saved;
}

bool HandlesErrors(ErrorFrame *frame) {
    return frame->Handler() != ErrorHandlerKind::None && frame->ResumePoint() == -1;
}

void HandToHostCall(EngineContext &context, ErrorFrame *frame) {
    ClearCondition(kEvaluationError);
    PendingError &pending = context.pendingError;
    int number = pending.number ? pending.number : static_cast<int>(context.errorRecord.number);
    const wchar_t *text = pending.text ? pending.text : context.errorRecord.description;
    BSTR reference = frame->LineReference();
    BSTR description = Joined(text, L"\r\n", reference);
    SysFreeString(reference);
    frame->HostCall()->ReceiveError(number, description);
    SysFreeString(description);
    context.errorRecord.Clear();
    frame->UnwindAndPop();
}

}  // namespace

void RaiseInCurrentContext(int number, const wchar_t *text, long datum) {
    EngineContext *context = CurrentContext();
    if (!context) return;
    if (context->reporting) {
        BSTR message = text ? nullptr : ErrorText(number);
        CompileError(number, text ? text : message, nullptr);
        SysFreeString(message);
        if (context->Evaluating()) SetCondition(kEvaluationError);
        return;
    }
    if (context->Evaluating()) {
        RaiseInEvaluation(*context, number, text);
        return;
    }
    RaiseInRun(*context, number, text, datum);
}

BSTR ErrorText(int number) {
    EngineContext *context = CurrentContext();
    if (context && number != 0 && number == context->pendingError.number &&
        context->pendingError.text)
        return SysAllocStringLen(context->pendingError.text,
                                 SysStringLen(context->pendingError.text));
    wchar_t buffer[256];
    if (number <= 0 || !LoadErrorMessage(number, buffer, 256))
        swprintf(buffer, 256, L"Application specific error #%u.", static_cast<unsigned>(number));
    return SysAllocString(buffer);
}

void CompileError(int number, const wchar_t *extra) { CompileError(number, nullptr, extra); }

void CompileError(int number, const wchar_t *message, const wchar_t *extra) {
    EngineContext *context = CurrentContext();
    if (!context) return;
    CompilePosition *position = context->compilePosition;
    if (position && position->LineHasError()) return;
    // Only a module compile counts its errors (the compiler sets the count to 0 when it
    // starts one), so a count left from an earlier compile limits nothing else.
    bool counted = position && position->CompilingModule();
    if (counted && context->compileErrorCount >= context->errorLimit) return;
    if (counted) ++context->compileErrorCount;
    if (!position) {
        SetErrorRecord(number, message, extra, nullptr, nullptr, 0, -1);
        return;
    }
    position->MarkLineError();
    BSTR macroName = position->MacroName();
    BSTR lineText = position->LineText();
    SetErrorRecord(number, message, extra, macroName, lineText, position->TokenLine(),
                   position->TokenColumn());
    SysFreeString(macroName);
    SysFreeString(lineText);
}

void SetErrorRecord(int number, const wchar_t *message, const wchar_t *extra,
                    const wchar_t *macroName, const wchar_t *lineText, long lineNumber,
                    long offset) {
    EngineContext *context = CurrentContext();
    if (!context) return;
    BSTR description = ComposedMessage(number, message, extra);
    ErrorRecord &record = context->errorRecord;
    record.Clear();
    if (context->reporting) SetCondition(kRunTimeErrorPending);
    else if (context->Evaluating()) SetCondition(kEvaluationError);
    record.number = number;
    record.description = description;
    record.lineText = Copy(lineText);
    record.offset = offset;
    if (!context->reporting) return;
    record.macroName = Copy(macroName);
    record.lineNumber = lineNumber;
    ReportError(*context);
}

BSTR ErrorBoxText(const EngineContext &context) {
    const ErrorRecord &record = context.errorRecord;
    const wchar_t *line = record.lineText ? record.lineText : L"";
    size_t lineLength = wcslen(line);
    size_t at = record.offset >= 0 && static_cast<size_t>(record.offset) <= lineLength
                    ? static_cast<size_t>(record.offset)
                    : lineLength;
    bool marked = record.offset != -1;
    wchar_t number[16];
    swprintf(number, 16, L"[%ld] ", record.lineNumber);
    BSTR head = Joined(record.macroName, number);
    BSTR before = SysAllocStringLen(line, static_cast<UINT>(at));
    BSTR withMark = Joined(before, marked ? L"<here>" : L"", line + at);
    BSTR tail = Joined(L"\n", record.description);
    BSTR text = Joined(head, withMark, tail);
    SysFreeString(head);
    SysFreeString(before);
    SysFreeString(withMark);
    SysFreeString(tail);
    return text;
}

void ReportError(EngineContext &context) {
    if (context.HasCallBack()) {
        context.Notify(Notification::ErrorReady);
        return;
    }
    BSTR text = ErrorBoxText(context);
    HWND owner = GetFocus();
    {
        CallOut out(&context);
        MessageBoxW(owner, text ? text : L"", L"Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }
    SysFreeString(text);
}

namespace {

// A handler inside an evaluation takes its error: the error leaves the record for the
// pending error, which Err and Error$ read while it is handled.
void TakeEvaluationError(EngineContext &context) {
    ErrorRecord &record = context.errorRecord;
    context.pendingError.Clear();
    context.pendingError.number = static_cast<int>(record.number);
    context.pendingError.text = record.description;
    record.description = nullptr;
    record.Clear();
    ClearCondition(kEvaluationError);
}

}  // namespace

// The frames searched are those of the innermost evaluation (above the frame it
// started from) or, without one, all frames: a procedure the host calls or an
// evaluation reaches handles its own errors, but never hands them to the paused
// macro beneath it.
namespace {

// The frame that takes the pending error: the innermost with a usable handler or a host
// call record, within the frames the dispatch may search. Null for none.
ErrorFrame *ReceivingFrame(const EngineContext &context) {
    ErrorFrame *boundary = context.Evaluating() ? context.evaluations->startFrame : nullptr;
    ErrorFrame *frame = context.topFrame;
    while (frame && frame != boundary && !HandlesErrors(frame) && !frame->HostCall())
        frame = frame->Caller();
    return frame == boundary ? nullptr : frame;
}

}  // namespace

bool FrameHandlesPendingError(const EngineContext &context) {
    ErrorFrame *frame = ReceivingFrame(context);
    return frame && HandlesErrors(frame);
}

void DispatchPendingError(EngineContext &context) {
    ErrorFrame *frame = ReceivingFrame(context);
    if (frame && HandlesErrors(frame)) {
        if (context.Evaluating()) TakeEvaluationError(context);
        ClearCondition(kEvaluationError);
        frame->UnwindToThis();
        frame->EnterHandler();
        return;
    }
    if (frame) {
        HandToHostCall(context, frame);
        return;
    }
    if (context.Evaluating()) StopWithRunningCleared(context);
    else ReportUnhandledError(context);
}

void ReportUnhandledError(EngineContext &context) {
    context.reporting = true;
    ErrorFrame *top = context.topFrame;
    BSTR listing = top ? top->StatementListing() : nullptr;
    BSTR macroName = top ? top->ModuleName() : nullptr;
    long line = top ? top->LineNumber() : 0;
    SetErrorRecord(context.pendingError.number, context.pendingError.text, nullptr, macroName,
                   listing, line, -1);
    SysFreeString(listing);
    SysFreeString(macroName);
    context.reporting = false;
    ClearCondition(kRunTimeErrorPending);
    StopWithRunningCleared(context);
    context.Notify(Notification::ErrorStopped);
    context.stoppedByError = true;
}

HRESULT FillException(EXCEPINFO *exception, int number, const wchar_t *description) {
    if (exception) {
        *exception = EXCEPINFO{};
        exception->wCode = static_cast<WORD>(number);
        exception->bstrDescription = Copy(description);
    }
    return DISP_E_EXCEPTION;
}

HRESULT ServiceError(int number, EXCEPINFO *exception) {
    BSTR text = ErrorText(number);
    HRESULT hr = FillException(exception, number, text);
    SysFreeString(text);
    return hr;
}

HRESULT CallError(const EngineContext &context, BSTR prototype, EXCEPINFO *exception,
                  bool started) {
    const PendingError &pending = context.pendingError;
    const ErrorRecord &record = context.errorRecord;
    if (!started) return FillException(exception, pending.number, pending.text);
    bool withPrototype = prototype && !(record.lineText && *record.lineText);
    BSTR text = Joined(record.description, withPrototype ? L"\r\n" : nullptr,
                       withPrototype ? prototype : nullptr);
    HRESULT hr = FillException(exception, static_cast<int>(record.number), text);
    SysFreeString(text);
    return hr;
}

}  // namespace qv
