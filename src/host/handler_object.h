// Handler objects: what CreateHandler gives the host. Each owns a prototype in its
// unit's handler list; the procedure that binds to the prototype is called through it
// by fixed dispatch identifiers (0 Exists, 1 Call, 2 Evaluate, 3 Start, 4 StepInto).
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

class CodeUnit;
struct HandlerPrototype;

// A new handler object (reference count 1) over the prototype, which it now owns and has
// put into the unit's handler list; null when memory ran out (the prototype is then
// destroyed).
IDispatch *CreateHandlerObject(CodeUnit &unit, HandlerPrototype *prototype);

// The fixed identifiers of handler objects.
enum HandlerMember : DISPID {
    kHandlerExists = 0,
    kHandlerCall = 1,
    kHandlerEvaluate = 2,
    kHandlerStart = 3,
    kHandlerStepInto = 4,
};

}  // namespace qv
