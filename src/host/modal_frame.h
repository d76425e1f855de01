// The modal-dialog frame of a running macro's message boxes, input boxes and file
// dialogs, and the computer-based-training hook that finds their windows.
#pragma once

namespace qv {

class InteractiveHost;

// The host's side of the interactive builtins, for the engine's hooks.
InteractiveHost &ModalFrameHost();

}  // namespace qv
