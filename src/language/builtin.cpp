// The call entry of builtin routines.
#include "language/builtin.h"

#include "core/raise.h"

namespace qv {

void CallBuiltin(const BuiltinDescriptor &row, Value *const *arguments, Value *result) {
    if (!row.routine) return RaiseError(ErrorCode::BuiltinFunctionNull);
    if (row.result == 0 && result) return RaiseError(ErrorCode::BuiltInInstructionCannotHave);
    row.routine(row.token, arguments, result);
}

void NotImplemented(Token, Value *const *, Value *) {
    RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
}

}  // namespace qv
