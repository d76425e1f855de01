// If (block and single-line), ElseIf, Else, End If; Select Case, Case, End Select; and
// the Else handler that ends the Then part of a single-line If.
//
// A block If chain is If -> ElseIf ... -> Else -> End If, each member holding the index
// of the next; a false condition goes to the next member, whose own test runs at once
// (state -2); a member reached by running off the end of the previous branch leaves
// the construct. Select Case keeps its test value on the ValueStack while its Case
// lines test their items in turn, and removes it when one matches or at End Select.
#pragma once

#include "language/keyword_registry.h"

namespace qv {

extern const HandlerFamily kIfSelectFamily;

}  // namespace qv
