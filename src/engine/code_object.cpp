// CodeObject: allocation from the active pool, the default Execute and the defaults of
// the shared operations.
#include "engine/code_object.h"

#include "engine/code_pool.h"
#include "engine/continuation_stack.h"
#include "core/current.h"
#include "engine/text_buffer.h"
#include "core/tokens.h"

namespace qv {

void *CodeObject::operator new(size_t n) noexcept { return Allocate(n); }

void CodeObject::operator delete(void *p, size_t n) noexcept { Free(p, n); }

void CodeObject::Destroy() { delete this; }

void CodeObject::Finish() {}

// The record is made here and handed to Step; only a suspended record outlives the
// call, in the pending list, from which the run loop moves it onto the stack.
bool CodeObject::Execute() {
    Progress record{this, kStateStart};
    if (Step(record)) return true;
    if (current::continuations) current::continuations->AddPending(record);
    return false;
}

bool CodeObject::Step(Progress &) { return true; }

bool CodeObject::StepItem(Progress &) { return true; }

void CodeObject::Name(TextBuffer &out) const {
    int token = Keyword();
    if (token) out.Append(TokenText(token));
}

bool CodeObject::Reserved7() const { return false; }

void CodeObject::List(TextBuffer &out) const { Name(out); }

int CodeObject::Keyword() const { return 0; }

TypeCode CodeObject::TypeOf() const { return 0; }

}  // namespace qv
