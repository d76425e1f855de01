// ContinuationStack: the run loop's stack of Progress records, innermost on top, and
// the pending list of records registered during the current step.
//
// Both are growable arrays of records (doubling, starting at 16 entries), so records
// cost no allocation of their own. A step takes the top record, steps its object and
// either pops it (complete, or state -1; then the object's Finish runs) or stores the
// record back as Step left it and moves the pending list on top: the list is taken
// from its end, so the record registered first, the innermost suspended object, ends
// on top and is stepped next, with its callers below it in calling order. The record
// is stepped in a copy and written back by position, because a step may grow either
// array. Records are added during a step only through the pending list (Execute);
// anything pushed directly (a RunRecord, a host call) is pushed between steps.
// Destroying the stack finishes nothing: the context pops its records (halting every
// run) before it goes.
#pragma once

#include <stdint.h>

#include "engine/progress.h"

namespace qv {

class ContinuationStack {
public:
    static constexpr uint32_t kInitialCapacity = 16;

    enum class StepResult {
        Empty,       // no record to step
        Completed,   // the top record's object completed and was popped
        Suspended,   // the record stays, with whatever the step registered above it
        Failed,      // the pending list could not be moved (memory exhausted)
    };

    ContinuationStack() = default;
    ~ContinuationStack();
    ContinuationStack(const ContinuationStack &) = delete;
    ContinuationStack &operator=(const ContinuationStack &) = delete;

    // Pushes a record directly (between steps). False when the array cannot grow.
    bool Push(const Progress &record);
    // The top record, or null when empty.
    Progress *Top() { return depth_ ? &records_[depth_ - 1] : nullptr; }
    // The record at a position counted from the bottom (0), or null.
    Progress *At(uint32_t index) { return index < depth_ ? &records_[index] : nullptr; }
    // Pops the top record and calls its object's Finish.
    void Pop();
    // Pops (with Finish) down to the given depth.
    void PopTo(uint32_t depth);
    uint32_t Depth() const { return depth_; }

    // Registers a suspended record during a step (Execute). False when the list cannot
    // grow; the record is then lost and the out-of-memory condition handles the rest.
    bool AddPending(const Progress &record);
    uint32_t PendingCount() const { return pendingCount_; }
    const Progress *PendingAt(uint32_t index) const {
        return index < pendingCount_ ? &pending_[index] : nullptr;
    }
    // Moves the pending list onto the stack, last registered first. False when the
    // stack cannot grow; the list is then kept.
    bool MovePending();
    // Forgets the pending list (after an aborted host call).
    void ClearPending() { pendingCount_ = 0; }

    // One step of the run loop: steps the innermost record (the caller tests the
    // condition byte afterwards and runs the condition check).
    StepResult StepInnermost();
    // Steps until the stack is back at the given depth; stops early when a condition is
    // pending or a step fails. Answers whether the depth was reached. The engine's turns
    // do more between steps (the condition check, the host's DoEvents); this is the loop
    // for code that only needs a suspended chain run to its end.
    bool RunTo(uint32_t depth);

    // Gives the arrays back when both are empty (a run has ended).
    void ReleaseStorage();

private:
    static bool Grow(Progress *&array, uint32_t &capacity, uint32_t needed);
    void RemoveAt(uint32_t index);

    Progress *records_ = nullptr;
    uint32_t depth_ = 0;
    uint32_t capacity_ = 0;
    Progress *pending_ = nullptr;
    uint32_t pendingCount_ = 0;
    uint32_t pendingCapacity_ = 0;
};

}  // namespace qv
