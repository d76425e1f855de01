// The names of types and declarations as listings write them, and the type names that
// may follow As: the declaration statements, Declare and procedure headers share them.
#pragma once

#include "core/tokens.h"
#include "values/type_code.h"

namespace qv {

class TextBuffer;
struct ArrayBounds;
struct ProcedureSymbol;
struct UserTypeLayout;
struct VariableSymbol;

// The type's name as declarations list it: Integer, String * 20, a type's name ...
void ListTypeName(TextBuffer &out, TypeCode type, const UserTypeLayout *layout);
// name, its bounds and " As " and its type.
void ListVariable(TextBuffer &out, const VariableSymbol &variable);
void ListBounds(TextBuffer &out, const ArrayBounds &bounds);

// Whether the token is one of the type names after As (Integer, String ...).
bool IsBasicTypeName(Token token);
// The TypeCode such a type name stands for, 0 for any other token.
TypeCode BasicTypeOf(Token token);

// Writes a procedure's header: scope word, keyword, Get/Let/Set, name, parameters, As
// type; the header comment is not part of it.
void ListProcedureHeader(TextBuffer &out, const ProcedureSymbol &procedure);

}  // namespace qv
