// Handler prototypes read from the host's text: "[Public] Sub|Function name[(parameters)]
// [As type]" becomes the signature a later compiled procedure must match to be bound.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "macros/handler_binding.h"

namespace qv {

struct ModuleSet;

// The prototype the text describes, or null when it describes none: not a Sub or
// Function header, a name a procedure of the loaded modules or a builtin has, more than 31
// parameters, a misplaced Optional or ParamArray, an Optional or ParamArray parameter
// that is not a Variant, a user-defined type or fixed-length string, anything after
// the header. The prototype is not yet in the context's handler list.
HandlerPrototype *ReadHandlerPrototype(const ModuleSet *modules, BSTR text);
void DestroyHandlerPrototype(HandlerPrototype *prototype);

}  // namespace qv
