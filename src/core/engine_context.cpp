// The engine's side of the context: clearing the error parts, condition bits that
// follow the context whether or not it is current, the evaluation chain.
#include "core/engine_context.h"

#include "core/condition_flags.h"
#include "core/current.h"

namespace qv {

namespace {

void FreeText(BSTR &text) {
    SysFreeString(text);
    text = nullptr;
}

}  // namespace

void ErrorRecord::Clear() {
    number = 0;
    FreeText(description);
    FreeText(macroName);
    FreeText(lineText);
    lineNumber = 0;
    offset = -1;
}

void PendingError::Clear() {
    number = 0;
    FreeText(text);
    datum = 0;
}

void EngineContext::SetConditions(uint8_t bits) {
    if (current::context == this) SetCondition(bits);
    else conditions = static_cast<uint8_t>(conditions | bits);
}

void EngineContext::ClearConditions(uint8_t bits) {
    if (current::context == this) ClearCondition(bits);
    else conditions = static_cast<uint8_t>(conditions & ~bits);
}

void EngineContext::PushEvaluation(Evaluation &evaluation) {
    evaluation.outer = evaluations;
    evaluation.startFrame = topFrame;
    evaluations = &evaluation;
}

// Bit 8 lives until the outermost evaluation ends.
void EngineContext::PopEvaluation(Evaluation &evaluation) {
    evaluations = evaluation.outer;
    if (!evaluations) ClearConditions(kEvaluationError);
}

EngineContext *CurrentContext() { return current::context; }

}  // namespace qv
