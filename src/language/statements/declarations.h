// Declarations: the As clause and array bounds shared with parameters and results, the
// type names they accept, and the listing of a declared type.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "engine/compiler_symbols.h"
#include "engine/type_listing.h"
#include "core/tokens.h"

namespace qv {

class TextBuffer;
class Compiler;
struct UserTypeDefinition;
struct UserTypeElement;

// [As type]: a type name, String * n, a user-defined type, UserDialog (after a dialog
// definition in the procedure) or, when allowed, Any (answered as 0). Without As the
// default type of firstLetter applies (0 passed: no type). layout receives the layout
// of a user-defined type. Errors 10605, 10606.
TypeCode ParseAsClause(wchar_t firstLetter, bool allowAny, const UserTypeLayout **layout = nullptr);

// The type name after As (see ParseAsClause).
TypeCode ParseTypeName(bool allowAny, const UserTypeLayout **layout = nullptr);

// [( [bounds] )] after a name: dimensions 0 (none), -1 (), or 1 to 6 with bounds.
// Errors 10505, 10506, 10586.
ArrayBounds ParseBounds();

// Evaluates the constant expression at the current token (the direct evaluator in a
// context); false after an error, which has been reported.
bool EvaluateConstantExpression(VARIANT *value);

// The class of a known object class name (the installed lookup), 0 when unknown.
TypeCode ObjectClassNamed(const wchar_t *name);

// A record type laid out from scalar elements (names and types given, offsets set
// here), registered and added to the module being compiled. Null after a reported
// error.
UserTypeDefinition *DefineRecordType(Compiler &compiler, const wchar_t *name,
                                     const UserTypeElement *elements, int count);

}  // namespace qv
