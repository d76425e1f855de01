// Compile-time binding of the arguments written at a call to the callee's parameters.
#pragma once

#include "engine/call.h"

namespace qv {

class ExpressionParser;

// How the argument list of a call is written: Required "( ... )"; Allowed "( ... )" or
// arguments without parentheses (statements); None without parentheses; Value "( ... )"
// or no arguments at all (a function in an expression: F + 1 adds to F's result).
enum class CallParentheses { Required, Allowed, None, Value };

// Compile-time binding (ParseArguments): reads the arguments at the current token for
// the callee into the slots (one per parameter, initially null), checking types;
// omitted Optional slots stay null (the missing value at run time), a ParamArray slot
// gets its collecting element, and the value slot of a Property Let or Set is left for
// the assignment to fill. Answers false after a reported error (the slots are then
// destroyed and cleared).
bool ParseArguments(ExpressionParser &parser, const Callee *callee, ExprNode **slots,
                    CallParentheses parentheses);

}  // namespace qv
