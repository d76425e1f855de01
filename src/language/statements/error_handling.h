// Error-handling statements: On Error Resume Next, On Error GoTo label, On Error GoTo 0,
// Resume Next, Resume label and Err = n, and the current error they work on (Error n is a
// builtin instruction).
//
// The frame error state (handler, handler line, resume point) lives in the CallFrame;
// the dispatch of a pending error to it is the run-time error model's. The current
// error (Err and its description) is the context's pending error record: it stays
// after the dispatch cleared the pending bit, until Resume, a new On Error, Exit Sub or
// Err = 0 clears it.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "language/keyword_registry.h"

namespace qv {

struct Label;

// The current error: Err, and the message of a number (the current error's own text
// for its number, else the standard message; 10062 outside 0 to 65535).
long CurrentErrorNumber();
BSTR ErrorMessage(long number);
BSTR CurrentErrorMessage();
// Err = 0: no current error.
void ClearCurrentError();
// Err = n: the current error becomes n with its standard message (10062 outside 0 to
// 65535; nothing is raised otherwise).
void SetCurrentError(long number);

// Reports 10560 with the label's name when it was never defined (Link of GoTo, On
// Error GoTo and Resume).
void ReportUndefinedLabel(const Label *label);

extern const HandlerFamily kErrorHandlingFamily;

}  // namespace qv
