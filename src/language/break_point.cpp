// Break points, their break steps and the break-point list of a module.
#include "language/break_point.h"

#include <algorithm>
#include <new>

#include "core/condition_flags.h"
#include "engine/frame.h"
#include "engine/run_time_object.h"
#include "core/engine_context.h"

namespace qv {

namespace {

bool MayStop() {
    EngineContext *context = CurrentContext();
    return context && !context->Evaluating();
}

// The stop request of a break point: deferred to the end of the step in progress
// (notification 8), then the context stands stopped before the line. Never during an
// evaluation (a host call runs through break points); refused while the context is
// reporting. Answers whether the stop was requested.
bool RequestStop() {
    EngineContext *context = CurrentContext();
    if (!MayStop()) return false;
    return context->Command(CommandCode::Stop) != CommandResult::Busy;
}

// A line the step check has just stopped before is the line a Step now executes: its
// break point does not stop a second time.
bool SteppedOnto() {
    EngineContext *context = CurrentContext();
    CallFrame *frame = CallFrame::Top();
    return context && frame && context->stepMode == StepMode::StopAtNewLine &&
           frame->rememberedLine == frame->CurrentLine();
}

// The break step: state 0 stops, state 1 runs the wrapped statement, state 2 waits for it
// to complete.
class BreakStep final : public RunTimeObject {
public:
    explicit BreakStep(Statement *statement) : statement_(statement) {}

    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            progress.state = 1;
            if (RequestStop()) return false;
        }
        if (progress.state == 1) {
            progress.state = 2;
            if (!statement_->Execute()) return false;
        }
        return StepFinished();
    }
    void Finish() override { delete this; }
    void List(TextBuffer &out) const override {
        out.Append(L"Break: ");
        statement_->List(out);
    }
    int Keyword() const override { return statement_->Keyword(); }

private:
    ~BreakStep() override = default;
    Statement *statement_;
};

}  // namespace

void *BreakPoint::operator new(size_t n) noexcept { return ::operator new(n, std::nothrow); }
void BreakPoint::operator delete(void *p, size_t) noexcept { ::operator delete(p); }

BreakPoint *BreakPoint::Place(LineArray &lines, uint32_t index) {
    Statement *statement = lines.At(index);
    if (!statement) return nullptr;
    BreakPoint *point = new BreakPoint(statement, &lines, index);
    if (point) lines.Replace(index, point);
    return point;
}

void BreakPoint::Destroy() {
    if (lines_->At(index_) == this) lines_->Replace(index_, wrapped_);
    delete this;
}

// Executing the line: during an evaluation, or when a Step stands on the line already,
// the statement simply runs; otherwise a break step stops first.
bool BreakPoint::Execute() {
    if (SteppedOnto() || !MayStop()) return wrapped_->Execute();
    BreakStep *step = new BreakStep(wrapped_);
    if (!step) return wrapped_->Execute();
    if (!step->Execute()) return false;
    step->Finish();   // completed without being registered: nothing will pop it
    return true;
}

// A construct handed this entry its record (a transfer that found the break point as
// the line object): the record goes to the wrapped statement with the state it came
// with, and the stop comes first.
bool BreakPoint::Step(Progress &progress) {
    progress.continuation = wrapped_;
    if (progress.state < 0 && RequestStop()) return false;
    return wrapped_->Step(progress);
}

void BreakPoint::Name(TextBuffer &out) const { wrapped_->Name(out); }
void BreakPoint::List(TextBuffer &out) const { wrapped_->List(out); }
int BreakPoint::Keyword() const { return wrapped_->Keyword(); }
TypeCode BreakPoint::TypeOf() const { return wrapped_->TypeOf(); }

// A jump of an If or Select Case chain asks its target line for a branch: the target
// stops before it when a break point stands there. Any block the line opens counts, so
// that a break point on an Else line stops too.
BlockStatement *BreakPoint::BlockOf(bool conditionalOnly) {
    if (!conditionalOnly) return wrapped_->BlockOf(false);
    BlockStatement *block = wrapped_->BlockOf(false);
    if (block) RequestStop();
    return block;
}

BreakPoint *AsBreakPoint(Statement *line) {
    return BreakPoint::placed_ ? dynamic_cast<BreakPoint *>(line) : nullptr;
}

void StopAtBreakPoint(Statement *line) {
    if (AsBreakPoint(line)) RequestStop();
}

bool BreakPointList::Toggle(LineArray &lines, uint32_t index) {
    Statement *line = lines.At(index);
    if (!line) return false;
    auto found = std::find(points_.begin(), points_.end(), line);
    if (found != points_.end()) {
        points_.erase(found);
        line->Destroy();
        return true;
    }
    if (line->IsInert()) return false;
    points_.reserve(points_.size() + 1);   // so that recording it cannot fail once placed
    BreakPoint *point = BreakPoint::Place(lines, index);
    if (!point) return false;
    points_.push_back(point);
    return true;
}

void BreakPointList::Clear() {
    // Last set first, so that entries come back in reverse order of their wrapping.
    while (!points_.empty()) {
        BreakPoint *point = points_.back();
        points_.pop_back();
        point->Destroy();
    }
}

}  // namespace qv
