// SendKeys keys [, wait]: the key text is translated into the process-wide key buffer and
// played into the system's input stream, by a journal-playback hook where the platform
// calls one. A platform may install such a hook and never call it; the first playback
// finds that out (the hook has not been asked for an event by the time a timer of the
// same thread fires, and messages arrive in that order) and from then on the same events
// go through SendInput instead, in the same order and without delay, as the hook would
// give them.
#include <windows.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"
#include "builtins/interactive_host.h"
#include "builtins/key_playback.h"
#include "builtins/key_text.h"
#include "core/call_out.h"
#include "core/library_instance.h"
#include "quorvel.h"

namespace qv {

namespace {

// Whether the platform calls journal-playback hooks: learnt by the first playback.
enum class JournalCalls { Unknown, Called, NeverCalled };

// The key buffer and the playback state; one playback at a time in the process.
struct Playback {
    KeyList keys;
    KeyEventCursor cursor;
    HHOOK hook = nullptr;     // none when no playback runs
    bool running = false;     // a playback of either kind is in progress
    bool starting = false;    // the hook has not been asked for an event yet
    EVENTMSG event = {};      // the hook's current event
    UINT_PTR timer = 0;       // plays or learns what the hook does (below)
    JournalCalls journal = JournalCalls::Unknown;
    INPUT inputs[kKeyBufferSize * 8];   // the most events a full buffer makes
};

Playback playback;

// How long after the statement SendInput plays: long enough for a modal dialog shown
// next to have come up and taken the focus (its loop shows it when it first goes idle),
// as it would have by the time the hook is first asked for an event.
constexpr UINT kPlayDelay = 50;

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
    UINT n = 0;
    playback.cursor.Reset(&playback.keys);
    KeyEvent event;
    while (playback.cursor.Next(event)) playback.inputs[n++] = KeyboardInput(event);
    if (n) SendInput(n, playback.inputs, sizeof(INPUT));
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
    playback.cursor.Reset(&playback.keys);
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

// Between two DoEvents calls of a wait the thread sleeps until input comes or this long
// has passed, with the engine lock given up.
constexpr DWORD kIdleWait = 10;

// The host's DoEvents until no playback runs; false when the run is not to go on.
bool AwaitPlayback(InteractiveHost &host) {
    while (playback.running) {
        if (!host.DoEvents()) return false;
        if (!playback.running) break;
        CallOut out;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleWait, QS_ALLINPUT);
    }
    return true;
}

}  // namespace

namespace builtins {

void SendKeys(Token, Value *const *arguments, Value *) {
    InteractiveHost *host = Interactive();
    if (!host) return RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
    if (!AwaitPlayback(*host)) return;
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
    if (ErrorPending() || !wait || !AwaitPlayback(*host)) return;
    // Played through SendInput, the keys still wait in the input queue; one more round
    // lets this thread's windows take them before the statement ends.
    host->DoEvents();
}

}  // namespace builtins

constexpr BuiltinDescriptor kSendKeysRows[] = {
    {Token::SendKeys, 0, "$~", OptionalArgument(1), builtins::SendKeys,
     "Sends keystrokes written in the key notation to the active window, optionally waiting until they are processed."},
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
            playback.cursor.Reset(&playback.keys);
            KeyEvent event;
            if (!playback.cursor.Next(event)) {
                EndPlayback();
                return 0;
            }
            playback.event = JournalEvent(event, GetTickCount());
        }
        *reinterpret_cast<EVENTMSG *>(lParam) = playback.event;
        return 0;
    }
    case HC_SKIP: {
        if (playback.starting) return 0;
        KeyEvent event;
        if (playback.cursor.Next(event))
            playback.event = JournalEvent(event, GetTickCount());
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
