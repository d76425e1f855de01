// Loops: While ... Wend, Do [While|Until c] ... Loop [While|Until c], For ... Next and
// For Each ... Next.
//
// A loop's head records the index of its closer, the closer the head's own index (its
// LineIndex). Wend and plain Loop send control back to the head, which tests again;
// Next re-enters its For or For Each with state -3, which then steps the variable (or
// fetches the next element) before the same test. The end and step values of a For and
// the source of a For Each live in hidden locals of the procedure, so every activation
// keeps its own loop state.
#pragma once

#include "language/keyword_registry.h"

namespace qv {

extern const HandlerFamily kLoopFamily;

}  // namespace qv
