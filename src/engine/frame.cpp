// CallFrame: entering a procedure (binding parameters, creating locals), running its
// lines step by step, leaving it, and the frame side of error dispatch.
#include "engine/frame.h"

#include <new>

#include "core/engine_hooks.h"
#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "core/current.h"
#include "core/raise.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "core/engine_context.h"
#include "engine/compiler_symbols.h"
#include "values/value.h"

namespace qv {

namespace {


bool IsStatic(const VariableSymbol *symbol) { return symbol->kind == VariableKind::Static; }

void *AllocateRunTime(size_t bytes) {
    // Without a current pool the block comes from the heap; the nothrow form answers null on
    // failure, which Bind tests.
    if (current::runPool) return current::runPool->Allocate(bytes);
    return ::operator new(bytes, std::nothrow);
}

void FreeRunTime(void *p, size_t bytes) {
    if (!p) return;
    // The block's own address decides where it goes back, not the mere presence of a pool, since
    // AllocateRunTime may have run while there was none.
    if (current::runPool && current::runPool->Contains(p)) current::runPool->Free(p, bytes);
    else Free(p, bytes);
}

// The index of a code object's record on the ContinuationStack, searched from the top.
int32_t RecordIndexOf(const CodeObject *object) {
    ContinuationStack *stack = current::continuations;
    if (!stack) return -1;
    // The unsigned index is tested before it is decremented, so the loop ends cleanly after record
    // 0 and an empty stack skips it.
    for (uint32_t i = stack->Depth(); i-- > 0;)
        if (stack->At(i)->continuation == object) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace


// Must run while the adapted arguments are still the topmost values, because base_ is taken from
// the present depth and the slots of arguments and result are computed back from it. caller_ and
// callerError_ name the same previous top frame, one for walking the call chain, the other for
// Leave to restore.
CallFrame::CallFrame(ProcedureSymbol *procedure, ModuleCode *module, int argumentCount)
    : procedure_(procedure), module_(module), caller_(Top()), argumentCount_(argumentCount) {
    EngineContext *context = CurrentContext();
    callerError_ = context ? context->topFrame : nullptr;
    base_ = current::valueStack ? current::valueStack->Depth() : 0;
}

CallFrame *CallFrame::Top() {
    EngineContext *context = CurrentContext();
    if (!context || !context->topFrame) return nullptr;
    // The cast holds only as long as every frame made the context's topFrame is a CallFrame, as
    // Bind does with this.
    return static_cast<CallFrame *>(context->topFrame);
}

// Answers null when the chain is shorter than depth; zero or a negative depth gives the innermost
// frame.
CallFrame *CallFrame::AtDepth(int depth) {
    CallFrame *frame = Top();
    while (frame && depth-- > 0) frame = frame->caller_;
    return frame;
}

// Calls nest this deep at most (a frame takes a few hundred bytes): an endless recursion
// ends with 10001 while the process still has memory, instead of exhausting it.
constexpr int kMaxCallDepth = 1000000;

bool CallFrame::Enter(ProcedureSymbol *procedure, ModuleCode *module, int argumentCount) {
    // These preconditions fail without raising a condition; the later failures in this function
    // leave one pending.
    if (!procedure || !procedure->body || !current::valueStack) return false;
    EngineContext *context = CurrentContext();
    if (context && context->stackDepth >= kMaxCallDepth) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    CallFrame *frame = new CallFrame(procedure, module, argumentCount);
    if (!frame) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    if (!frame->Bind()) {
        // A condition raised while binding is kept; only a silent failure is reported as lack of
        // memory.
        if (!ConditionPending()) RaiseError(ErrorCode::OutOfMemory);
        frame->Leave();
        return false;
    }
    // A procedure that runs to its end is left through Finish, which deletes the frame, so the
    // frame must not be touched after this call.
    return frame->Execute();
}

// Parameters first, then locals and the result variable; on failure what was bound is
// undone by Leave.
bool CallFrame::Bind() {
    ProcedureBody *body = procedure_->body;
    // Statics are counted too although they take no binding, and the extra one is for the result
    // variable. With 2 parameters and 3 locals there is room for 6.
    int capacity = static_cast<int>(procedure_->parameters.Count() + body->locals.Count()) + 1;
    bindings_ = static_cast<Binding *>(AllocateRunTime(capacity * sizeof(Binding)));
    if (!bindings_) return false;
    bindingCapacity_ = capacity;
    EngineContext *context = CurrentContext();
    if (context) {
        context->topFrame = this;
        ++context->stackDepth;
    }
    // Tells Leave that topFrame and stackDepth have to be put back. It is set before anything is
    // bound, so a failure halfway through binding is undone as well, while a failed allocation
    // above leaves both untouched.
    entered_ = true;
    return BindParameters() && CreateLocals();
}

bool CallFrame::BindParameters() {
    const ParameterInfo *info = procedure_->parameterInfo;
    uint32_t count = procedure_->parameters.Count();
    for (uint32_t i = 0; i < count; ++i) {
        VariableSymbol *symbol = procedure_->parameters.At(i);
        Value *argument = Argument(static_cast<int>(i));
        if (!argument) return false;
        // Without parameter information every parameter is bound by reference. The binding is not
        // owned: the value stays on the ValueStack, where Leave pops it.
        if (!info || !info[i].byValue) {
            if (!AddBinding(symbol, argument, false)) return false;
            continue;
        }
        Value *storage = CreateVariableStorage(symbol, false);
        // The storage is bound before the argument is copied in, so from here on ReleaseStorage
        // destroys it.
        if (!storage || !AddBinding(symbol, storage, true)) return false;
        argument->StoreInto(storage);
    }
    return true;
}

bool CallFrame::AddBinding(VariableSymbol *symbol, Value *storage, bool owned) {
    if (boundCount_ >= bindingCapacity_) {
        // Ownership passes to this method with the call, so a refused binding has to destroy the
        // storage itself.
        if (owned) DestroyVariableStorage(symbol, storage, false);
        return false;
    }
    // The previous pointer is saved before the new one replaces it; the reverse order would lose
    // the caller's activation.
    bindings_[boundCount_++] = Binding{symbol, symbol->storage, owned};
    symbol->storage = storage;
    return true;
}

bool CallFrame::CreateLocals() {
    ProcedureBody *body = procedure_->body;
    bool resultSeen = false;
    // Runs one step past the locals to reach the result variable: with 3 locals, index 3 is
    // body->result. A null result ends the loop, and resultSeen prevents a second binding when the
    // result is also listed among the locals.
    for (uint32_t i = 0; i <= body->locals.Count(); ++i) {
        VariableSymbol *symbol = i < body->locals.Count() ? body->locals.At(i) : body->result;
        if (!symbol || (i == body->locals.Count() && resultSeen)) break;
        if (symbol == body->result) resultSeen = true;
        if (symbol->kind == VariableKind::Parameter) continue;
        if (IsStatic(symbol)) {
            // One storage for all activations, made by the first.
            if (!symbol->storage) symbol->storage = CreateVariableStorage(symbol, true);
            if (!symbol->storage) return false;
            continue;
        }
        Value *storage = CreateVariableStorage(symbol, false);
        if (!storage || !AddBinding(symbol, storage, true)) return false;
    }
    return true;
}

Value *CallFrame::Argument(int index) const {
    if (index < 0 || index >= argumentCount_ || !current::valueStack) return nullptr;
    uint32_t depth = current::valueStack->Depth();
    // With base_ 5 and 2 arguments, argument 0 is at position 3; at depth 7 that is Top(4), as Top
    // counts from 1 at the top. The position stays right while the body pushes more values.
    uint32_t position = base_ - argumentCount_ + index;   // from the bottom
    if (position >= depth) return nullptr;
    return current::valueStack->Top(depth - position);
}

void CallFrame::ExitProcedure() {
    // An index equal to the line count ends the loop in RunLines; clearing resumeLine also ends
    // any handler in progress.
    nextLine_ = static_cast<int>(procedure_->body->lines.Count());
    resumeLine = -1;
}

bool CallFrame::MoveTo(int sourceLine, bool abandon) {
    int index = sourceLine - procedure_->headerLine;
    if (index < 0 || static_cast<uint32_t>(index) >= procedure_->body->lines.Count()) return false;
    if (abandon) UnwindToThis();
    currentLine_ = index;
    nextLine_ = index;
    rememberedLine = index;
    return true;
}

// The first step only registers the frame: from the next one on its record lies on the
// ContinuationStack, and each step runs lines until one suspends.
bool CallFrame::Step(Progress &progress) {
    if (progress.state == kStateStart) {
        progress.state = 1;
        return false;
    }
    return RunLines();
}

// Runs lines until one suspends, a condition is pending or the end is passed. All its state is in
// the frame's line indexes, so the next Step simply continues at nextLine_.
bool CallFrame::RunLines() {
    LineArray &lines = procedure_->body->lines;
    EngineContext *context = CurrentContext();
    while (nextLine_ >= 0 && static_cast<uint32_t>(nextLine_) < lines.Count()) {
        currentLine_ = nextLine_;
        Statement *statement = lines.At(static_cast<uint32_t>(currentLine_));
        if (!statement || statement->IsInert()) {
            ++nextLine_;
            continue;
        }
        // Checked before nextLine_ advances, so a stop here leaves the same line to be run by the
        // next Step.
        if (Hooks().lineCheck && Hooks().lineCheck(*this, currentLine_)) return false;
        // Advanced before the statement runs, so that a statement that transfers control can
        // overwrite it, and one that suspends is followed by the right line.
        ++nextLine_;
        if (!statement->Execute()) return false;
        if (ConditionPending()) return false;
        // The line is complete and nextLine_ already moved on, so pausing here neither repeats nor
        // skips a line.
        if (context && context->pacing == Pacing::Due) return false;
    }
    return !ConditionPending();
}

void CallFrame::Finish() {
    Leave();
}

void CallFrame::ReleaseStorage() {
    // Goes from the newest binding to the oldest, mirroring the order of saving. It relies on
    // inner frames having been left already, so that each symbol's storage is the one this frame
    // installed.
    for (int i = boundCount_; i-- > 0;) {
        Binding &binding = bindings_[i];
        if (binding.owned)
            DestroyVariableStorage(binding.symbol, static_cast<Value *>(binding.symbol->storage), false);
        binding.symbol->storage = binding.saved;
    }
    boundCount_ = 0;
}

// Leaving: values above the base go, the result is stored into the result slot, the
// activation storage is released, the arguments are popped and the caller's frame is
// the top frame again. The result slot is then the top of the ValueStack.
void CallFrame::Leave() {
    if (left_) return;
    left_ = true;
    ValueStack *values = current::valueStack;
    // The result slot is addressed from the top of the stack, so everything above the arguments
    // must be gone first.
    if (values && values->Depth() > base_) values->PopTo(base_);
    ProcedureBody *body = procedure_->body;
    // The bound check matters when binding failed early: the result symbol's storage would then
    // still be an outer activation's, and its value must not be stored as this call's result. The
    // store comes before ReleaseStorage, which destroys the result variable.
    if (values && body->result && procedure_->resultType && values->Depth() == base_ &&
        SavedStorage(body->result) != NotBound()) {
        Value *slot = values->Top(static_cast<uint32_t>(argumentCount_) + 1);
        Value *result = static_cast<Value *>(body->result->storage);
        if (slot && result) result->StoreInto(slot);
    }
    ReleaseStorage();
    Attach(nullptr);
    // Follows ReleaseStorage, so no by-reference parameter still points at an argument when it is
    // popped.
    if (values) values->PopTo(base_ >= static_cast<uint32_t>(argumentCount_) ? base_ - argumentCount_ : 0);
    if (entered_) {
        EngineContext *context = CurrentContext();
        if (context) {
            context->topFrame = callerError_;
            --context->stackDepth;
        }
    }
    FreeRunTime(bindings_, bindingCapacity_ * sizeof(Binding));
    delete this;
}

void CallFrame::List(TextBuffer &out) const {
    out.Append(procedure_->name);
}

ErrorFrame *CallFrame::Caller() { return callerError_; }

BSTR CallFrame::StatementListing() {
    TextBuffer out;
    Statement *statement = procedure_->body->lines.At(static_cast<uint32_t>(currentLine_));
    if (statement) statement->List(out);
    return out.ToBstr();
}

BSTR CallFrame::LineReference() {
    TextBuffer out;
    out.Append(L'[');
    out.Append(module_ && module_->name ? module_->name : L"");
    out.Append(L'|');
    out.Append(procedure_->name);
    out.Append(L'#');
    wchar_t number[16];
    wsprintfW(number, L"%3d", LineNumber());
    out.Append(number);
    out.Append(L"] ");
    Statement *statement = procedure_->body->lines.At(static_cast<uint32_t>(currentLine_));
    if (statement) statement->List(out);
    return out.ToBstr();
}

BSTR CallFrame::ModuleName() {
    return SysAllocString(module_ && module_->name ? module_->name : L"");
}

// The inverse of the index computation in MoveTo.
int CallFrame::LineNumber() { return procedure_->headerLine + currentLine_; }

void CallFrame::UnwindToThis() {
    int32_t index = RecordIndexOf(this);
    // Keeps the frame's own record and drops those above it; with the record at index 3, the stack
    // is cut to 4.
    if (index >= 0) current::continuations->PopTo(static_cast<uint32_t>(index) + 1);
    current::continuations->ClearPending();
    ValueStack *values = current::valueStack;
    // Objects of open With blocks survive: with base_ 5 and 2 of them, the stack is cut to depth
    // 7.
    if (values) values->PopTo(base_ + static_cast<uint32_t>(withCount_));
}

void CallFrame::UnwindAndPop() {
    int32_t index = RecordIndexOf(this);
    UnwindToThis();
    // Popping the record runs Finish and so Leave; a frame without a record is left directly.
    // Either way the frame is deleted and must not be used afterwards.
    if (index >= 0) current::continuations->PopTo(static_cast<uint32_t>(index));
    else Leave();
}

void CallFrame::EnterHandler() {
    if (handlerKind == ErrorHandlerKind::GoToLabel) {
        resumeLine = currentLine_ + 1;
        nextLine_ = handlerLine;
    } else {
        nextLine_ = currentLine_ + 1;
    }
}

Value *LocalValue(const VariableSymbol *symbol, int depth) {
    if (!symbol) return nullptr;
    if (symbol->kind == VariableKind::Static || depth <= 0) return static_cast<Value *>(symbol->storage);
    CallFrame *target = CallFrame::AtDepth(depth);
    if (!target) return nullptr;
    // The activation of the target frame was saved by the next frame inside it that
    // bound the same symbol; with none, it is still the newest one.
    void *storage = symbol->storage;
    // In a recursion three deep with storages A1, A2 and A3, the symbol points at A3, the
    // innermost frame saved A2 and the middle one A1. Depth 2 visits both frames and ends with A1;
    // depth 1 stops after the first with A2.
    for (CallFrame *frame = CallFrame::Top(); frame && frame != target; frame = frame->CallerFrame()) {
        void *saved = frame->SavedStorage(symbol);
        if (saved != CallFrame::NotBound()) storage = saved;
    }
    return static_cast<Value *>(storage);
}

void *CallFrame::SavedStorage(const VariableSymbol *symbol) const {
    for (int i = 0; i < boundCount_; ++i)
        if (bindings_[i].symbol == symbol) return bindings_[i].saved;
    // A distinct marker is needed because null is a valid saved pointer: the symbol had no
    // activation before this frame.
    return NotBound();
}

}  // namespace qv
