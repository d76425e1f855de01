// What the builtins that meet the user or the desktop need from the engine object above
// them: the caption of the running unit, the modal-dialog frame, the host's DoEvents and
// the class lock. The host layer implements InteractiveHost and hands it over with the
// engine's hooks; until then every routine that needs it raises 10902, so nothing
// pretends to have shown a window.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "core/engine_hooks.h"

namespace qv {

// A window shown modally by a builtin. Show makes the platform's modal call (message
// box, dialog, common dialog) with the owner window and answers its result; it runs with
// the engine lock released, so it must not touch engine state.
class ModalBox {
public:
    virtual INT_PTR Show(HWND owner) = 0;

protected:
    ~ModalBox() = default;
};

class InteractiveHost {
public:
    // The running unit's caption, allocated for the caller; null when it is empty.
    virtual BSTR Caption() = 0;
    // Shows the box inside the modal-dialog frame: a modal record while it is open
    // (notifications 6 and 7; a halt-all closes it), the owner from the host's Window
    // callback or the focus window, the engine lock released for the modal loop. False,
    // with nothing shown, when the record could not be made.
    virtual bool RunModal(ModalBox &box, INT_PTR &result) = 0;
    // The host's DoEvents; false when the run is not to go on.
    virtual bool DoEvents() = 0;
    // Keeps the library loaded while a process-wide hook of it runs.
    virtual void ClassLock(int delta) = 0;

protected:
    ~InteractiveHost() = default;
};

inline InteractiveHost *Interactive() { return Hooks().interactive; }   // null until attached

}  // namespace qv
