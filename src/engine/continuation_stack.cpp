// ContinuationStack: the run loop's records, the pending list and the step of the
// innermost record.
#include "engine/continuation_stack.h"

#include <string.h>

#include <new>

#include "core/raise.h"
#include "engine/code_object.h"
#include "core/condition_flags.h"

namespace qv {

ContinuationStack::~ContinuationStack() {
    ::operator delete(records_);
    ::operator delete(pending_);
}

bool ContinuationStack::Grow(Progress *&array, uint32_t &capacity, uint32_t needed) {
    uint32_t size = capacity ? capacity : kInitialCapacity;
    while (size < needed) {
        if (size > 0x0FFFFFFF / 2) return false;
        size *= 2;
    }
    void *raw = ::operator new(size * sizeof(Progress), std::nothrow);
    // One failed growth is this operation's 10001; the out-of-memory condition belongs to
    // the memory reserve alone, and would stop every unit of the process.
    if (!raw) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    Progress *grown = static_cast<Progress *>(raw);
    if (array) memcpy(grown, array, capacity * sizeof(Progress));
    ::operator delete(array);
    array = grown;
    capacity = size;
    return true;
}

bool ContinuationStack::Push(const Progress &record) {
    if (depth_ == capacity_ && !Grow(records_, capacity_, depth_ + 1)) return false;
    records_[depth_++] = record;
    return true;
}

// The record leaves the stack before Finish runs, so an object finishing (a frame
// being left) sees its callers on top.
void ContinuationStack::Pop() {
    if (!depth_) return;
    CodeObject *object = records_[--depth_].continuation;
    if (object) object->Finish();
}

void ContinuationStack::PopTo(uint32_t depth) {
    while (depth_ > depth) Pop();
}

void ContinuationStack::RemoveAt(uint32_t index) {
    CodeObject *object = records_[index].continuation;
    memmove(&records_[index], &records_[index + 1], (depth_ - index - 1) * sizeof(Progress));
    --depth_;
    if (object) object->Finish();
}

bool ContinuationStack::AddPending(const Progress &record) {
    if (pendingCount_ == pendingCapacity_ &&
        !Grow(pending_, pendingCapacity_, pendingCount_ + 1))
        return false;
    pending_[pendingCount_++] = record;
    return true;
}

bool ContinuationStack::MovePending() {
    if (!pendingCount_) return true;
    if (depth_ + pendingCount_ > capacity_ &&
        !Grow(records_, capacity_, depth_ + pendingCount_))
        return false;
    while (pendingCount_) records_[depth_++] = pending_[--pendingCount_];
    return true;
}

// The record is stepped in a copy and written back by position: Step may grow the
// arrays. A step registers its suspended children only in the pending list, so the
// position still holds this record afterwards; should something have been pushed
// directly above it, a completed record is taken out from under it.
ContinuationStack::StepResult ContinuationStack::StepInnermost() {
    if (!depth_) return StepResult::Empty;
    uint32_t index = depth_ - 1;
    Progress record = records_[index];
    bool complete = record.state == kStateFinished || !record.continuation ||
                    record.continuation->Step(record);
    if (index >= depth_) {
        // The record was popped during its own step (its activation was abandoned).
        return MovePending() ? StepResult::Completed : StepResult::Failed;
    }
    if (complete) {
        if (index == depth_ - 1) Pop();
        else RemoveAt(index);
        return MovePending() ? StepResult::Completed : StepResult::Failed;
    }
    records_[index] = record;
    return MovePending() ? StepResult::Suspended : StepResult::Failed;
}

bool ContinuationStack::RunTo(uint32_t depth) {
    if (!MovePending()) return false;
    while (depth_ > depth) {
        if (ConditionPending()) return false;
        if (StepInnermost() == StepResult::Failed) return false;
    }
    return true;
}

void ContinuationStack::ReleaseStorage() {
    if (depth_ || pendingCount_) return;
    ::operator delete(records_);
    ::operator delete(pending_);
    records_ = pending_ = nullptr;
    capacity_ = pendingCapacity_ = 0;
}

}  // namespace qv
