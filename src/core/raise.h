// Raising an error: the one raise function (the error predicate, ErrorPending, is the
// condition byte's). Raising never
// unwinds. It records the error in the current context (as pending, or in an evaluation
// in the error record) and sets a condition bit; the caller goes on, returns the zero
// value of its result, and the run loop dispatches the error between steps. The
// recording belongs to the engine (engine/runtime_error.h), which the library's attach
// step installs; with no context current an error is dropped.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "core/condition_flags.h"
#include "core/error_codes_enum.h"

namespace qv {

// Raise an engine error with its message from the string table.
void RaiseError(ErrorCode code);
// Raise any error number; text null means the number's message. The datum is an extra
// value remembered with the pending error for its raiser.
void RaiseError(int number, const wchar_t *text = nullptr, long datum = 0);

// A failed platform call on values (a Variant copied, changed or cleared): memory that
// ran out is 10001, any other failure 10090.
void RaiseStatus(HRESULT status);

// The error number and message of a failed IDispatch::Invoke made by a macro.
// argumentCount: entries passed (a property value included). Answers the number (0
// for success); message receives an allocated text or null for the number's own.
struct AutomationError {
    int number = 0;
    BSTR message = nullptr;
};
AutomationError MapAutomationError(HRESULT status, EXCEPINFO *exception, UINT argumentIndex,
                                   int argumentCount);
// Raises a mapped error unless silent (the default-value probe); answers the number.
int RaiseAutomationError(HRESULT status, EXCEPINFO *exception, UINT argumentIndex,
                         int argumentCount, bool silent = false);

}  // namespace qv
