// Statements that change arrays and strings in place: ReDim [Preserve], Erase and the
// Mid statement (Mid(variable, start[, length]) = text).
//
// ReDim evaluates each item's bounds in source order (for every dimension its lower
// bound, 0 when omitted, then its upper bound) onto the ValueStack and hands them to the
// variable's own ReDim operation, which pops them; Erase calls the variable's Erase.
// Set target = New class creates the object through the class's type information and
// assigns it as Set does.
// The Mid statement evaluates variable, start, length and text in that order and
// replaces characters through the variable's StoreMid, never changing its length.
#pragma once

#include "language/keyword_registry.h"

namespace qv {

class ExprNode;
class ExpressionParser;
class Statement;

// After `Set` target `=` with the lexer at `New`: the class name, checked against the
// target's type (10630 for a name that is no specific class, 10080 for one the target
// does not accept). Takes target; null after reporting.
Statement *ParseObjectCreation(ExpressionParser &parser, ExprNode *target);

extern const HandlerFamily kArraysObjectsFamily;

}  // namespace qv
