// The process-wide engine state: the engine lock, the list and counts of live
// CodeUnits, the class lock and fire-object counts, the thread-local slot of the
// context driving each thread, and the library's attach and detach steps.
#pragma once

#include <windows.h>

namespace qv {

class CodeUnit;
class MacroContext;

// Library load and unload (DllMain); the unit tests, which link the engine directly,
// get the same attach on their first CodeUnit through EnsureAttached.
bool ProcessAttach(HINSTANCE instance);
void ProcessDetach();
void EnsureAttached();

// Whether the system's version word has its top bit clear (newer than version 3).
bool NewerSystem();

// The engine lock exists from the first live CodeUnit to the last.
void EnterEngineLock();
void LeaveEngineLock();
// A yield was asked for by a thread that may not be waiting for the lock yet (QV_Yield
// comes before the call that needs the lock): waits a short while for a waiter to appear.
void AwaitLockWaiter();

// Creation and destruction bookkeeping. RegisterUnit answers false when the
// process-wide parts of a first unit could not be created.
bool RegisterUnit(CodeUnit *unit);
void UnregisterUnit(CodeUnit *unit);
long LiveUnitCount();
CodeUnit *FirstUnit();
// Whether the address is a live CodeUnit of this library; whether it is one of the units
// released most recently and not live again (an export called after the last Release).
bool IsLiveUnit(const void *unit);
bool IsReleasedUnit(const void *unit);

// Fire objects (handlers and events) count towards the library being in use.
void AddFireObject();
void RemoveFireObject();

// The context whose run loop drives the calling thread (null when none).
MacroContext *DrivingContext();
void SetDrivingContext(MacroContext *context);

}  // namespace qv
