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

// The slots of one call while it is parsed, made without throwing: a container that
// threw would pass through parse routines that hold their nodes in plain pointers.
// Made() is false when memory is exhausted (the caller reports 10001).
class ArgumentSlots {
public:
    explicit ArgumentSlots(int count);
    ~ArgumentSlots() { delete[] slots_; }
    ArgumentSlots(const ArgumentSlots &) = delete;
    ArgumentSlots &operator=(const ArgumentSlots &) = delete;

    bool Made() const { return count_ == 0 || slots_; }
    ExprNode **Data() { return slots_; }
    ExprNode *&operator[](size_t index) { return slots_[index]; }
    ExprNode **begin() { return slots_; }
    ExprNode **end() { return slots_ ? slots_ + count_ : slots_; }

private:
    ExprNode **slots_;
    size_t count_;
};

}  // namespace qv
