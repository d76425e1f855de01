// The language's MacroRun instruction: starts a macro from a running one.
#pragma once

#include "builtins/builtin_families.h"

namespace qv {

// The instruction rows of the macro manager (zero-terminated).
extern const BuiltinDescriptor *const kMacroInstructions;

}  // namespace qv
