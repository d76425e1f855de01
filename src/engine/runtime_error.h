// Raising run-time errors. Raising never unwinds: it records the error as pending and
// sets a condition bit; the caller goes on, returns the zero value of its result and
// the run loop dispatches the error between steps.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "engine/error_codes_enum.h"

namespace qv {

// Raise an engine error with its message from the string table.
void RaiseError(ErrorCode code);

// Raise any error number; text null means the number's ErrorText. The datum is an
// extra value remembered with the pending error for its raiser.
void RaiseError(int number, const wchar_t *text = nullptr, long datum = 0);

// The message of a number: the pending error's text when it is the pending number,
// else the string table's message, else "Application specific error #%u.".
BSTR ErrorText(int number);

}  // namespace qv
