// The statement families and builtin lists the keyword registry is built from, gathered
// above the layers that define them.
#pragma once

#include "language/keyword_registry.h"

namespace qv {

// Every statement family. A new statement family adds its HandlerFamily to the list in
// keyword_families.cpp.
const HandlerFamily *const *StatementFamilies();

// RegisterBuiltins: the registry's view of every function row and every instruction row,
// as zero-terminated lists of lists (built once, then constant).
const BuiltinRegistration *const *BuiltinFunctionRegistrations();
const BuiltinRegistration *const *BuiltinInstructionRegistrations();

// A row by token, function rows first or instruction rows first; null when none. For
// parsers and tests that run without the registry.
const BuiltinDescriptor *FindBuiltinFunction(Token token);
const BuiltinDescriptor *FindBuiltinInstruction(Token token);

// Builds the process-wide registry from every family (true when it exists already).
bool CreateKeywordRegistry();
// Builds the registry anew from other families (tests of the framework's handling of
// block statements and statement lists use families of their own).
bool RebuildKeywordRegistry(const HandlerFamily *const *families);

}  // namespace qv
