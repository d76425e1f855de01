// The error probe of the operator and expression tests.
#include "operator_test_support.h"

#include "host/macro_context.h"

namespace qv::testing {

int TakeError() {
    MacroContext *context = CurrentMacroContext();
    if (!context || !ConditionSet(kRunTimeErrorPending | kEvaluationError)) return 0;
    // The number must be read before the records are cleared, and the error record wins over the
    // pending error. A flag set without any number yields -1, so it cannot pass for no error.
    int number = context->errorRecord.number ? context->errorRecord.number
                                             : context->pendingError.number;
    context->errorRecord.Clear();
    context->pendingError.Clear();
    ClearCondition(kRunTimeErrorPending | kEvaluationError);
    return number ? number : -1;
}

}  // namespace qv::testing
