// CallOut: a call out of the engine (into a server or the host) made in a host callback
// scope when a unit is current, so that the code it runs may use the engine.
#pragma once

#include <windows.h>

#include "host/engine_guard.h"
#include "host/macro_context.h"

namespace qv {

template <typename Call>
HRESULT CallOut(Call call) {
    MacroContext *context = CurrentMacroContext();
    if (!context) return call();
    HostCallbackScope scope(*context);
    return call();
}

}  // namespace qv
