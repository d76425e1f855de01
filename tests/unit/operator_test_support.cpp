// The error probe of the operator and expression tests.
#include "operator_test_support.h"

namespace qv::testing {

// Until a macro context records pending errors for tests, the condition bit is all
// that shows; the probe then answers -1 for "some error".
int TakeError() {
    if (!ConditionSet(kRunTimeErrorPending)) return 0;
    ClearCondition(kRunTimeErrorPending);
    return -1;
}

}  // namespace qv::testing
