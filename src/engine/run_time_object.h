// RunTimeObject: the base of code objects that exist only while something runs (run
// records, call frames, the records of member calls). They come from the running
// context's run-time pool ("STACK") rather than from a module's code pool, so a call
// costs a bump allocation, and they give the space back when they end; run-time objects
// end in reverse order of their creation, which is what lets the pool reuse the space.
#pragma once

#include "engine/code_object.h"

namespace qv {

class RunTimeObject : public CodeObject {
public:
    // From current::runPool, or the heap when no context runs. Null when exhausted.
    static void *operator new(size_t n) noexcept;
    static void operator delete(void *p, size_t n) noexcept;

protected:
    ~RunTimeObject() override = default;
};

}  // namespace qv
