// The default callback of a new CodeUnit.
#include "host/default_callback.h"

namespace qv {

// The callback objects (CB_CreateCallBack) are not part of this build yet, so a unit
// starts without a callback: errors then go to the engine's own box and nothing is
// read for ReadMacro until the host installs its callback with SetCallBack.
IDispatch *CreateDefaultCallBack() { return nullptr; }

}  // namespace qv
