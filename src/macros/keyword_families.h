// The statement families and builtin lists the keyword registry is built from, gathered
// above the layers that define them.
#pragma once

#include "language/keyword_registry.h"

namespace qv {

// Every statement family. A new statement family adds its HandlerFamily to the list in
// keyword_families.cpp.
const HandlerFamily *const *StatementFamilies();
// The builtin framework's registration lists of functions and of instructions.
const BuiltinRegistration *const *BuiltinFunctionLists();
const BuiltinRegistration *const *BuiltinInstructionLists();

// Builds the process-wide registry from every family (true when it exists already).
bool CreateKeywordRegistry();
// Builds the registry anew from other families (tests of the framework's handling of
// block statements and statement lists use families of their own).
bool RebuildKeywordRegistry(const HandlerFamily *const *families);

}  // namespace qv
