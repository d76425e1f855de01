// SendKeys keys [, wait]: the key text is translated into the process-wide key buffer and
// played into the system's input stream, by a journal-playback hook where the platform
// calls one. A platform may install such a hook and never call it; the first playback
// finds that out (the hook has not been asked for an event by the time a timer of the
// same thread fires, and messages arrive in that order) and from then on the same events
// go through SendInput instead, in the same order and without delay, as the hook would
// give them.
#include <windows.h>

#include "builtins/builtin.h"
#include "builtins/builtin_support.h"
#include "builtins/interactive_host.h"
#include "builtins/key_text.h"
#include "core/library_instance.h"
#include "quorvel.h"

namespace qv {

namespace {

// Whether the platform calls journal-playback hooks: learnt by the first playback.
enum class JournalCalls { Unknown, Called, NeverCalled };

// The key buffer and the playback state; one playback at a time in the process.
struct Playback {
    KeyList keys;
    int index = 0;            // the entry being played
    HHOOK hook = nullptr;     // none when no playback runs
    bool running = false;     // a playback of either kind is in progress
    bool starting = false;    // the hook has not been asked for an event yet
    int phase = 0;            // 1 to 8 within the current entry; 9 moves on
    EVENTMSG event = {};
    UINT_PTR timer = 0;       // plays or learns what the hook does (below)
    JournalCalls journal = JournalCalls::Unknown;
};

Playback playback;

// How long after the statement SendInput plays: long enough for a modal dialog shown
// next to have come up and taken the focus (its loop shows it when it first goes idle),
// as it would have by the time the hook is first asked for an event.
constexpr UINT kPlayDelay = 50;

// The events of one entry, phases 1 to 8: Alt, Ctrl and Shift down (each when set, Alt
// not for the Alt key itself), the key down and up, Shift, Ctrl and Alt up.
struct KeyEvent {
    BYTE key;
    bool up;
};

bool EventOfPhase(KeyEntry entry, int phase, KeyEvent &out) {
    bool alt = (entry & kKeyAlt) && KeyCode(entry) != VK_MENU;
    switch (phase) {
    case 1: out = {VK_MENU, false}; return alt;
    case 2: out = {VK_CONTROL, false}; return (entry & kKeyCtrl) != 0;
    case 3: out = {VK_SHIFT, false}; return (entry & kKeyShift) != 0;
    case 4: out = {KeyCode(entry), false}; return true;
    case 5: out = {KeyCode(entry), true}; return true;
    case 6: out = {VK_SHIFT, true}; return (entry & kKeyShift) != 0;
    case 7: out = {VK_CONTROL, true}; return (entry & kKeyCtrl) != 0;
    case 8: out = {VK_MENU, true}; return alt;
    default: return false;
    }
}

// The system-key messages while Alt is held without Ctrl, and for the Alt key itself.
bool SystemKeys(KeyEntry entry) {
    return ((entry & kKeyAlt) && !(entry & kKeyCtrl)) || KeyCode(entry) == VK_MENU;
}

// Moves to the next event of the buffer; false when every entry has been played.
bool NextEvent(KeyEvent &event) {
    while (playback.index < playback.keys.count) {
        KeyEntry entry = playback.keys.entries[playback.index];
        while (++playback.phase <= 8)
            if (EventOfPhase(entry, playback.phase, event)) return true;
        playback.phase = 0;
        ++playback.index;
    }
    return false;
}

void MakeJournalEvent(const KeyEvent &key) {
    KeyEntry entry = playback.keys.entries[playback.index];
    bool system = SystemKeys(entry);
    UINT scan = MapVirtualKeyW(key.key, MAPVK_VK_TO_VSC);
    playback.event.message = key.up ? (system ? WM_SYSKEYUP : WM_KEYUP)
                                    : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    playback.event.paramL = (scan << 8) | key.key;
    playback.event.paramH = 1;
    playback.event.time = GetTickCount();
    playback.event.hwnd = nullptr;
}

void EndPlayback() {
    if (playback.hook) UnhookWindowsHookEx(playback.hook);
    playback.hook = nullptr;
    if (playback.timer) KillTimer(nullptr, playback.timer);
    playback.timer = 0;
    if (!playback.running) return;
    playback.running = false;
    if (InteractiveHost *host = Interactive()) host->ClassLock(-1);
}

// Plays the whole buffer through SendInput, one input per event.
void PlayThroughInput() {
    INPUT inputs[kKeyBufferSize * 8];
    UINT n = 0;
    playback.index = 0;
    playback.phase = 0;
    KeyEvent key;
    while (NextEvent(key)) {
        INPUT &input = inputs[n++];
        input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key.key;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key.key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = key.up ? KEYEVENTF_KEYUP : 0;
    }
    if (n) SendInput(n, inputs, sizeof(INPUT));
    EndPlayback();
}

// The thread processes messages a moment after the keys were buffered. Where the
// platform calls the hook it has been asked for an event by then; otherwise the keys are
// played now.
void CALLBACK PlayWhereNotCalled(HWND, UINT, UINT_PTR, DWORD) {
    KillTimer(nullptr, playback.timer);
    playback.timer = 0;
    if (!playback.running) return;
    if (!playback.starting) {
        playback.journal = JournalCalls::Called;
        return;
    }
    playback.journal = JournalCalls::NeverCalled;
    UnhookWindowsHookEx(playback.hook);
    playback.hook = nullptr;
    PlayThroughInput();
}

// The keys are in the buffer: the hook is installed (10116 when refused) and the
// playback begins, through the hook or, where the platform never calls it, SendInput.
void StartPlayback() {
    playback.index = 0;
    playback.phase = 0;
    playback.starting = true;
    playback.hook = SetWindowsHookExW(WH_JOURNALPLAYBACK, QV_JrnlPlayBackHook, LibraryInstance(), 0);
    if (!playback.hook) return RaiseError(ErrorCode::SendKeysCouldnotInstallWindowsJournal);
    playback.running = true;
    Interactive()->ClassLock(1);
    if (playback.journal == JournalCalls::Called) return;
    playback.timer = SetTimer(nullptr, 0, kPlayDelay, PlayWhereNotCalled);
}

// Sets every key of the thread's keyboard state to up.
void ReleaseKeyboardState() {
    BYTE state[256];
    if (!GetKeyboardState(state)) return;
    for (BYTE &key : state) key &= 0x7F;
    SetKeyboardState(state);
}

}  // namespace

namespace builtins {

void SendKeys(Token, Value *const *arguments, Value *) {
    InteractiveHost *host = Interactive();
    if (!host) return RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
    while (playback.running)
        if (!host->DoEvents()) return;
    TextHolder text(ArgumentText(arguments[0]));
    bool wait = arguments[1] && arguments[1]->GetBoolean();
    if (ErrorPending()) return;
    ReleaseKeyboardState();
    bool capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    ErrorCode error = TranslateKeys(text.Get(), text.Length(), capsLock, playback.keys);
    if (error != ErrorCode::None) {
        playback.keys.count = 0;
        return RaiseError(error);
    }
    if (playback.keys.count == 0) return;
    StartPlayback();
    if (ErrorPending() || !wait) return;
    while (playback.running)
        if (!host->DoEvents()) return;
    // Played through SendInput, the keys still wait in the input queue; one more round
    // lets this thread's windows take them before the statement ends.
    host->DoEvents();
}

}  // namespace builtins

constexpr BuiltinDescriptor kSendKeysRows[] = {
    {Token::SendKeys, 0, "$~", OptionalArgument(1), builtins::SendKeys},
    {},
};
static_assert(BuiltinListValid(kSendKeysRows, true), "SendKeys rows are valid");

const BuiltinDescriptor *const kSendKeysInstructions = kSendKeysRows;

}  // namespace qv

// HC_GETNEXT copies the current event (the first request makes the first one); HC_SKIP
// moves on and, after the last event, removes the hook; a system-modal box coming up
// ends the playback.
extern "C" LRESULT WINAPI QV_JrnlPlayBackHook(int code, WPARAM wParam, LPARAM lParam) {
    using namespace qv;
    switch (code) {
    case HC_GETNEXT: {
        if (playback.starting) {
            playback.starting = false;
            playback.index = 0;
            playback.phase = 0;
            KeyEvent key;
            if (!NextEvent(key)) {
                EndPlayback();
                return 0;
            }
            MakeJournalEvent(key);
        }
        *reinterpret_cast<EVENTMSG *>(lParam) = playback.event;
        return 0;
    }
    case HC_SKIP: {
        KeyEvent key;
        if (playback.starting) return 0;
        if (NextEvent(key))
            MakeJournalEvent(key);
        else
            EndPlayback();
        return 0;
    }
    case HC_SYSMODALON:
        EndPlayback();
        return 0;
    default:
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
}
