// Transfers of control inside a procedure's line array, shared by the structured
// statements, and the unstructured statements: GoTo, Exit, End, Stop and With.
//
// A construct never holds another statement's code: its members record the line array
// index of the next member (BlockStatement::ContinuationIndex) and control moves by
// setting the running frame's next line. A member whose own test must run (an ElseIf,
// a Case, the head of a loop entered from its closer) is handed the progress record
// with state -2 or -3 and stepped at once; so the jump costs no turn of the run loop,
// and a stop requested on the way (a break point on the target) leaves the handed
// record for the run loop to resume.
#pragma once

#include <stdint.h>

#include "engine/progress.h"
#include "language/keyword_registry.h"
#include "engine/line_array.h"

namespace qv {

class CallFrame;

// The frame whose lines are running (the innermost one).
CallFrame *RunningFrame();
// The statement at a line array index of the running frame's procedure (null beyond).
Statement *LineAt(int index);
// Execution goes on at the line (the labelled line of a GoTo, the head of a While).
void JumpTo(int index);
// The member at index runs its own test now: the frame's current line becomes index,
// its next line index + 1, and the record's continuation the member with the state.
// Answers what the member's Step answers; false, with the record handed over, when a
// condition became pending on the way.
bool HandOver(Progress &progress, BlockStatement *member, int index, int32_t state);
// Goes on with the line at index: a chain member there whose BlockOf(true) answers
// (ElseIf, Case; or any member that carries a break point) is handed the record with
// state -2, any other line is passed and execution continues after it.
bool EnterBranch(Progress &progress, int index);
// The closer of the construct a member belongs to (End If, End Select, Wend, Loop,
// Next): the member's next index, followed through chain members.
int CloserIndex(const BlockStatement *member);
// Execution goes on after the closer of the member's construct.
void JumpPastEnd(const BlockStatement *member);
// A jump from one line to another of the running procedure leaves every For block that
// holds the first but not the second (a For Each lets go of its enumerator).
void LeaveLoops(int from, int to);

// The With slots of the running frame: each slot is two ValueStack entries above the
// frame's base, the With line's index (a Long) and the object.
bool PushWithSlot(int withLine);
// Pops the slot of the With line and every slot pushed after it.
void PopWithSlots(int withLine);
// The object of the innermost slot, which must be the slot of withLine (else 10035).
class Value;
Value *InnermostWithObject(int withLine);
// The object of a frame's innermost With slot (any frame of the chain), or null when
// the frame has none.
Value *FrameWithObject(CallFrame *frame);

// `.` at the start of a factor: an element that pushes (a copy of) the object of the
// innermost open With block, for the member access that follows it. 10609 when no With
// block is open; at run time 10035 when the running frame's innermost With slot belongs
// to another block (a GoTo into or out of a With block). Null after an error.
class Compiler;
class ExprNode;
ExprNode *MakeWithObjectElement(Compiler &compiler);

// The statements of this file (GoTo, Exit, End, Stop) and the With line statement.
extern const HandlerFamily kJumpFamily;

}  // namespace qv
