// The event order of SendKeys playback and the two forms the events are played in.
#include "builtins/key_playback.h"

namespace qv {

namespace {

constexpr int kLastPhase = 8;

bool EventOfPhase(KeyEntry entry, int phase, KeyEvent &out) {
    bool alt = (entry & kKeyAlt) && KeyCode(entry) != VK_MENU;
    bool system = ((entry & kKeyAlt) && !(entry & kKeyCtrl)) || KeyCode(entry) == VK_MENU;
    switch (phase) {
    case 1: out = {VK_MENU, false, system}; return alt;
    case 2: out = {VK_CONTROL, false, system}; return (entry & kKeyCtrl) != 0;
    case 3: out = {VK_SHIFT, false, system}; return (entry & kKeyShift) != 0;
    case 4: out = {KeyCode(entry), false, system}; return true;
    case 5: out = {KeyCode(entry), true, system}; return true;
    case 6: out = {VK_SHIFT, true, system}; return (entry & kKeyShift) != 0;
    case 7: out = {VK_CONTROL, true, system}; return (entry & kKeyCtrl) != 0;
    case 8: out = {VK_MENU, true, system}; return alt;
    default: return false;
    }
}

UINT ScanCode(BYTE key) { return MapVirtualKeyW(key, MAPVK_VK_TO_VSC); }

}  // namespace

bool KeyEventCursor::Next(KeyEvent &event) {
    if (!keys_) return false;
    while (index_ < keys_->count) {
        KeyEntry entry = keys_->entries[index_];
        while (++phase_ <= kLastPhase)
            if (EventOfPhase(entry, phase_, event)) return true;
        phase_ = 0;
        ++index_;
    }
    return false;
}

EVENTMSG JournalEvent(const KeyEvent &event, DWORD time) {
    EVENTMSG record = {};
    record.message = event.up ? (event.system ? WM_SYSKEYUP : WM_KEYUP)
                              : (event.system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    record.paramL = (ScanCode(event.key) << 8) | event.key;
    record.paramH = 1;
    record.time = time;
    return record;
}

INPUT KeyboardInput(const KeyEvent &event) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = event.key;
    input.ki.wScan = static_cast<WORD>(ScanCode(event.key));
    input.ki.dwFlags = event.up ? KEYEVENTF_KEYUP : 0;
    return input;
}

}  // namespace qv
