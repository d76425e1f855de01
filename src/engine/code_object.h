// CodeObject: the base of all compiled code, and the Execute/Step contract that lets
// the run loop suspend any statement or expression without machine-stack recursion.
//
// A macro compiles to a tree of these objects, not to byte code. Execute runs an
// object to completion when it can: it makes a Progress record (this, state 0) and
// calls Step with it. A Step that must wait (for a called procedure, a dialog, the
// debugger, the host) answers false with the record saying where to resume; Execute
// then appends the record to the pending list of the current ContinuationStack and
// answers false, and a caller that sees false from a child answers false from its own
// Step at once. The suspended chain thus registers itself innermost first, and the
// run loop moves it onto the ContinuationStack so that the innermost object is
// stepped next. An object never keeps activation state in itself: that lives in its
// record, so one compiled object can be active at several call depths.
//
// A run-time error never unwinds: it is raised as a pending condition, the failing
// operation returns a zero value, and a Step answers complete only when no condition
// is pending, which returns control to the run loop.
//
// Code objects are allocated from the active CodePool (or the heap with none) and are
// released through Destroy, which returns the memory to the pool it came from. Shared
// objects (operators, categories) override Destroy to do nothing.
//
// The virtual operations keep the order every derived class shares; the statement
// base adds its operations after TypeOf, ExprNode adds the expression operations.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "engine/progress.h"
#include "values/type_code.h"

namespace qv {

class TextBuffer;

class CodeObject {
public:
    static void *operator new(size_t n) noexcept;
    static void operator delete(void *p, size_t n) noexcept;

    CodeObject() = default;
    CodeObject(const CodeObject &) = delete;
    CodeObject &operator=(const CodeObject &) = delete;

    // 1. Frees the object into the pool it came from.
    virtual void Destroy();
    // 2. Called when the object's record is popped from the ContinuationStack after
    //    completing (or being finished with state -1).
    virtual void Finish();
    // 3. Runs to completion if possible: true when complete, false when suspended (the
    //    record is then in the pending list) or when a condition is pending.
    virtual bool Execute();
    // 4. The object's own step: true when complete, false to suspend with the record.
    virtual bool Step(Progress &progress);
    // 5. The step of statements that iterate over items.
    virtual bool StepItem(Progress &progress);
    // 6. The text of the keyword or operator token that Keyword answers.
    virtual void Name(TextBuffer &out) const;
    // 7. Kept in its slot; answers false.
    virtual bool Reserved7() const;
    // 8. The canonical source text; by default the Name.
    virtual void List(TextBuffer &out) const;
    // 9. The token number of the object's keyword or operator, 0 if none.
    virtual int Keyword() const;
    // 10. The TypeCode of the value the object yields; 0 when it yields none.
    virtual TypeCode TypeOf() const;

protected:
    virtual ~CodeObject() = default;
};

// Destroys a code object that may be null.
inline void DestroyCode(CodeObject *code) {
    if (code) code->Destroy();
}

// Destroys count code objects (any may be null), the last first, as they were made.
template <typename T>
void DestroyCodes(T *const *codes, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) DestroyCode(codes[i]);
}

}  // namespace qv
