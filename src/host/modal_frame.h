// The modal-dialog frame of a running macro's message boxes, input boxes and file
// dialogs, and the computer-based-training hook that finds their windows.
#pragma once

namespace qv {

// Installs the host's side of the interactive builtins (library attach).
void InstallModalFrame();

}  // namespace qv
