// The host's and the debugger's requests on the direct evaluator: the display text or
// the object of an expression text, and the assignment of one text to another, each in
// the scope the caller supplies (the frame at the requested call depth).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "language/evaluator.h"

namespace qv {

// The display form of the text's value (Print operation), or null after an error; a
// text starting with `Call` is evaluated as a call. 10509 while a compile is running.
BSTR EvaluateToText(const wchar_t *text, EvaluationScope &scope, LexErrorSink &errors);
// The object the text yields (referenced for the caller), or null: a value that is no
// object raises its object read's error (10080 for a number).
IDispatch *EvaluateToObject(const wchar_t *text, EvaluationScope &scope, LexErrorSink &errors);
// Evaluates target, then value (which may start with `Let`, ignored, or `Set`, which
// assigns with Set), and assigns the value to the target (10549 when it is no storage).
bool EvaluatePut(const wchar_t *target, const wchar_t *value, EvaluationScope &scope,
                 LexErrorSink &errors);

}  // namespace qv
