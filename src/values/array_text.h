// The display form of an array, as the debugger shows it: its bounds and element type.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

// The language's name of an element Variant type ("Integer", "String" ...); null for a
// type the language does not name.
const wchar_t *ElementTypeName(VARTYPE varType);

// "(" lower " To " upper [", " ...] ") As " typeName; an array without elements shows
// "()". typeName already carries " * n" for fixed-length strings. Null when out of memory.
BSTR ArrayDisplayText(SAFEARRAY *array, const wchar_t *typeName);

}  // namespace qv
