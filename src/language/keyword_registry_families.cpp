// The registration lists the KeywordRegistry is built from. The order of the families
// does not matter: module-level handlers carry their rank, the other tables are keyed
// by token.
#include "language/keyword_registry.h"

namespace qv {

const HandlerFamily *const *StatementFamilies() {
    static const HandlerFamily *const families[] = {
        &kFrameworkFamily,
        &kProcedureFamily,
        &kDeclarationFamily,
        &kTypeFamily,
        nullptr,
    };
    return families;
}

// The builtin families add their lists here as they come.
const BuiltinRegistration *const *BuiltinFunctionLists() {
    static const BuiltinRegistration *const lists[] = {nullptr};
    return lists;
}

const BuiltinRegistration *const *BuiltinInstructionLists() {
    static const BuiltinRegistration *const lists[] = {nullptr};
    return lists;
}

}  // namespace qv
