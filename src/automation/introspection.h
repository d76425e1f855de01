// Introspection helpers shared inside the library.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

// The dispatch interface type information of an object (its GetTypeInfo) or of a type
// (a coclass gives its default interface), referenced; null when there is none.
ITypeInfo *DispatchTypeOf(IUnknown *objectOrType);

// The dispatch interface of a type information, referenced (see DispatchTypeOf).
ITypeInfo *DispatchInterfaceOf(ITypeInfo *type);

}  // namespace qv
