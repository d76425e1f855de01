// Capturing run-time errors raised at compile time, on the current context's error
// record under an evaluation of its own.
#include "language/evaluator_capture.h"

#include <new>

#include "core/condition_flags.h"
#include "core/language_services.h"
#include "core/engine_context.h"

namespace qv {

// While the scope lasts, the context is evaluating (so errors go to its record, with
// condition bit 8) and has no compile position (so the raise does not mark the line
// as reported: the compiler reports it afterwards with the line's position) and is
// not reporting (a raise while reporting would be reported at once, without a
// position, and then again by the compiler). The position and the reporting mark in
// effect before are put back at the end, and the record too unless a compile error
// was reported meanwhile.
struct CompileTimeErrors::Saved {
    Evaluation evaluation;
    ErrorRecord record;
    CompilePosition *position = nullptr;
    bool reporting = false;
};

CompileTimeErrors::CompileTimeErrors() : context_(CurrentContext()), saved_(nullptr) {
    if (!context_) return;
    saved_ = new (std::nothrow) Saved;
    if (!saved_) {
        context_ = nullptr;
        return;
    }
    saved_->record = context_->errorRecord;
    context_->errorRecord = ErrorRecord();
    saved_->position = context_->compilePosition;
    context_->compilePosition = nullptr;
    saved_->reporting = context_->reporting;
    context_->reporting = false;
    context_->PushEvaluation(saved_->evaluation);
}

CompileTimeErrors::~CompileTimeErrors() {
    if (!context_) return;
    Take();
    context_->PopEvaluation(saved_->evaluation);
    context_->compilePosition = saved_->position;
    context_->reporting = saved_->reporting;
    // A compile error reported meanwhile (the captured error is reported as one) is
    // what the host reads after the compile; otherwise the record is as it was.
    if (context_->errorRecord.number) saved_->record.Clear();
    else context_->errorRecord = saved_->record;
    delete saved_;
}

int CompileTimeErrors::Take() {
    if (!context_ || !ConditionSet(kEvaluationError)) return 0;
    int number = static_cast<int>(context_->errorRecord.number);
    context_->errorRecord.Clear();
    ClearCondition(kEvaluationError);
    return number;
}

}  // namespace qv
