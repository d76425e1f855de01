// The CodeUnit's requests that go beyond its own state: resolving a macro name (Load,
// Start, Unload, IsMacro) and calling a procedure for the host. Both go to the
// language services when they are installed; without them a macro is still read
// through the callback's ReadMacro, and the request fails the way a macro that cannot
// be compiled fails.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "core/language_services.h"

namespace qv {

class MacroContext;

ResolveResult ResolveMacro(MacroContext &context, ResolveType type, BSTR text);

// Calls the procedure to completion (the arguments present, first to last); true when
// it completed without error. Errors are raised in the context.
bool RunHostCall(MacroContext &context, BSTR name, const VARIANT *arguments, int count);

}  // namespace qv
