// The registration lists the KeywordRegistry is built from. The order of the families
// does not matter: module-level handlers carry their rank, the other tables are keyed
// by token.
#include "macros/keyword_families.h"

#include "builtins/builtin.h"
#include "engine/declare.h"
#include "language/statements/arrays_objects.h"
#include "language/statements/assignment.h"
#include "language/statements/calls_output.h"
#include "language/statements/error_handling.h"
#include "language/statements/if_select.h"
#include "language/statements/jumps.h"
#include "language/statements/loops.h"

namespace qv {

const HandlerFamily *const *StatementFamilies() {
    static const HandlerFamily *const families[] = {
        &kFrameworkFamily,
        &kProcedureFamily,
        &kDeclarationFamily,
        &kTypeFamily,
        &kAssignmentFamily,
        &kCallsOutputFamily,
        &kIfSelectFamily,
        &kLoopFamily,
        &kJumpFamily,
        &kErrorHandlingFamily,
        &kArraysObjectsFamily,
        &kFilesOpenFamily,
        &kFilesIoFamily,
        &kDialogFamily,
        nullptr,
    };
    return families;
}

// The builtin framework pairs its rows with their tokens (builtins/builtin.cpp).
const BuiltinRegistration *const *BuiltinFunctionLists() { return BuiltinFunctionRegistrations(); }

const BuiltinRegistration *const *BuiltinInstructionLists() {
    return BuiltinInstructionRegistrations();
}

bool CreateKeywordRegistry() {
    return Registry() || RebuildKeywordRegistry(StatementFamilies());
}

bool RebuildKeywordRegistry(const HandlerFamily *const *families) {
    return BuildKeywordRegistry(families, BuiltinFunctionLists(), BuiltinInstructionLists());
}

}  // namespace qv
