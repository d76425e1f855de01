// The events SendKeys plays for its key entries, in playing order, as the journal-playback
// hook hands them to the system and as SendInput takes them. Both paths step the same
// cursor, so they give the same keys, modifiers and order; it needs no window, so it is
// tested on its own.
#pragma once

#include <windows.h>

#include "builtins/key_text.h"

namespace qv {

// One key message: the virtual key, down or up, and whether it is in the system-key form
// (WM_SYSKEYDOWN / WM_SYSKEYUP: while Alt is held without Ctrl, and for the Alt key
// itself).
struct KeyEvent {
    BYTE key;
    bool up;
    bool system;
};

// Steps through the events of a key list. Each entry gives, in this order: Alt down (when
// Alt is set and the key is not Alt itself), Ctrl down, Shift down (each when set), the
// key down and up, Shift up, Ctrl up and Alt up (the same conditions).
class KeyEventCursor {
public:
    // Back to before the first event of keys (which must outlive the cursor's use).
    void Reset(const KeyList *keys) {
        keys_ = keys;
        index_ = 0;
        phase_ = 0;
    }
    // The next event; false when every entry has been played.
    bool Next(KeyEvent &event);

private:
    const KeyList *keys_ = nullptr;
    int index_ = 0;   // the entry being played
    int phase_ = 0;   // 1 to 8 within it; past 8 the next entry begins
};

// The journal record of an event: the key message, the layout's scan code shifted left
// by 8 with the virtual key, a repeat count of 1 and the time given.
EVENTMSG JournalEvent(const KeyEvent &event, DWORD time);

// The same event as an input for SendInput.
INPUT KeyboardInput(const KeyEvent &event);

}  // namespace qv
