// The wait of the Wait statement: about 100 ms during which the host's messages are
// still dispatched. On systems whose version word has its top bit set this uses a
// hidden window of class "_QuorvelBasicTimerWindow" with a 100 ms timer; elsewhere it
// is a 100 ms sleep. Either way the engine lock is released while waiting.
#pragma once

#include <windows.h>

namespace qv {

class EngineContext;

void RegisterTimerWindowClass();
void UnregisterTimerWindowClass();

// Waits about 100 ms inside host callback scopes of the context.
void WaitTick(EngineContext &context);

}  // namespace qv
