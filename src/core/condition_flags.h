// ConditionFlags: the byte of pending conditions every engine operation tests after
// something that may fail. The process-wide copy mirrors the current context's bits,
// so the hot test is one byte compare with no lock; setting and clearing bits goes
// through the functions below, which take the copy's own small lock and update the
// current context's own byte as well.
#pragma once

#include <stdint.h>

namespace qv {

enum ConditionBit : uint8_t {
    kRunTimeErrorPending = 1,   // a run-time error is pending in the running macro
    kDeferredCommand = 2,       // a deferred command or start is pending
    kOutOfMemory = 4,           // the memory reserve is gone (never cleared by a context)
    kEvaluationError = 8,       // an error occurred inside an expression evaluation
    kYieldRequested = 16,       // QV_Yield asked for the engine lock to be released
};

extern volatile uint8_t processConditions;

inline bool ConditionPending() { return processConditions != 0; }
inline bool ConditionSet(uint8_t bits) { return (processConditions & bits) != 0; }
// The one error predicate: an error is pending, in a run or in an evaluation. A yield
// request, a deferred command or a memory reserve that is gone does not make an
// operation fail (an allocation that fails answers null where it happens), so code that
// asks whether its work failed tests this, not ConditionPending.
inline bool ErrorPending() { return ConditionSet(kRunTimeErrorPending | kEvaluationError); }

// What an element that has done all its work answers from its step: complete unless an
// error is pending. A deferred request or a yield waits for the check after the step;
// answering incomplete for it would run the finished element again when the run goes on.
// (Sequences answer incomplete for any condition: their state makes a second step harmless.)
inline bool StepFinished() { return !ErrorPending(); }

// Set or clear bits of the current context and of the process-wide copy.
void SetCondition(uint8_t bits);
void ClearCondition(uint8_t bits);

// Makes contextBits (the current context's own byte, or null for none) the byte that
// SetCondition and ClearCondition update, and copies it into the process-wide copy,
// keeping an out-of-memory bit or a yield request that is already set there. The EngineGuard calls it on
// every entry and exit.
void BindConditionBits(uint8_t *contextBits);

// Takes the current context's bits and clears the given ones (in the context and in
// the copy) in one locked step; answers the bits as they were.
uint8_t TakeConditions(uint8_t clearBits);

}  // namespace qv
