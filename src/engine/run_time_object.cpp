// RunTimeObject: allocation from the run-time pool.
#include "engine/run_time_object.h"

#include <new>

#include "engine/code_pool.h"
#include "core/current.h"

namespace qv {

void *RunTimeObject::operator new(size_t n) noexcept {
    if (current::runPool) return current::runPool->Allocate(n);
    return ::operator new(n, std::nothrow);
}

// The run-time pool is tried first; Free finds any other pool the object came from
// (the context's pool may have been switched since).
void RunTimeObject::operator delete(void *p, size_t n) noexcept {
    if (current::runPool && current::runPool->Contains(p)) current::runPool->Free(p, n);
    else Free(p, n);
}

}  // namespace qv
