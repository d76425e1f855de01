// Recording and reporting errors. Raising (core/raise.h) never unwinds: it records the
// error as pending (or, in an evaluation, in the error record) and sets a condition bit;
// the caller goes on, returns the zero value of its result and the run loop dispatches
// the error between steps (DispatchPendingError). Everything here works on the current
// context; with none (no guard held) an error is dropped.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "core/raise.h"

namespace qv {

class EngineContext;

// What the one raise function (core/raise.h) does with an error: the evaluation rule,
// the error record while reporting, else the pending error of the current run.
void RaiseInCurrentContext(int number, const wchar_t *text, long datum);

// The message of a number: the pending error's text when it is the pending number,
// else the string table's message, else "Application specific error #%u.".
BSTR ErrorText(int number);

// A compile error: the number's message followed, when extra is given, by " '", extra
// and "'" (10586 with the token name reads "Expecting  'Then'"). Reported at once with
// the compile position's macro name, line text, line and column; nothing for a line
// that already has an error or once the context's error limit is reached.
void CompileError(int number, const wchar_t *extra = nullptr);
void CompileError(int number, const wchar_t *message, const wchar_t *extra);

// Fills the error record of the current context (message composition as above) and,
// while the context is reporting, stores macro name and line number and reports it.
void SetErrorRecord(int number, const wchar_t *message, const wchar_t *extra,
                    const wchar_t *macroName, const wchar_t *lineText, long lineNumber,
                    long offset);

// Delivers the error record to the host: notification 5 with a callback installed,
// else the task-modal "Error" box.
void ReportError(EngineContext &context);

// The "Error" box's text: macro name, "[", line number, "] ", the line text with
// "<here>" inserted at the offset (not for -1), a line break and the description.
BSTR ErrorBoxText(const EngineContext &context);

// Step 4 of the condition check: hands the pending error (bits 1 or 8) to an On Error
// handler, a host call record, the evaluation in progress or the unhandled report.
void DispatchPendingError(EngineContext &context);
// Whether that dispatch would enter an On Error handler of a frame.
bool FrameHandlesPendingError(const EngineContext &context);

// Fills the error record from the pending error, reports it and stops the context.
void ReportUnhandledError(EngineContext &context);

// Exception information for host calls: code in wCode, description allocated; both
// answer DISP_E_EXCEPTION. CallError uses the error record (started: the call could
// not start; prototype: the procedure's prototype listing, or null).
HRESULT ServiceError(int number, EXCEPINFO *exception);
HRESULT CallError(const EngineContext &context, BSTR prototype, EXCEPINFO *exception,
                  bool started);
// The common part: wCode = number, a copy of the description; DISP_E_EXCEPTION.
HRESULT FillException(EXCEPINFO *exception, int number, const wchar_t *description);

}  // namespace qv
