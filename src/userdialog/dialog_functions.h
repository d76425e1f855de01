// The builtin rows of the Dlg functions (function forms) and statements.
#pragma once

namespace qv {

struct BuiltinDescriptor;

extern const BuiltinDescriptor *const kDialogFunctions;
extern const BuiltinDescriptor *const kDialogInstructions;

}  // namespace qv
