// The step check every frame makes before an executable line: Step stops at the next
// new line of the top frame, and Run with a negative depth traces every line.
#include "engine/frame.h"
#include "core/engine_context.h"

namespace qv {

namespace {

void TraceLine(EngineContext &context, CallFrame &frame) {
    BSTR reference = frame.LineReference();
    if (reference) context.DebugPrint(reference, SysStringLen(reference));
    SysFreeString(reference);
    context.DebugPrint(L"\r\n", 2);
}

}  // namespace

bool StepCheck(CallFrame &frame, int lineIndex) {
    EngineContext *context = CurrentContext();
    // Only the top frame checks; a host call during an evaluation never stops.
    if (!context || context->topFrame != &frame || context->Evaluating()) return false;
    if (context->stepMode == StepMode::Trace) {
        TraceLine(*context, frame);
        return false;
    }
    if (context->stepMode != StepMode::StopAtNewLine || lineIndex == frame.rememberedLine) return false;
    context->stepMode = StepMode::Finished;
    frame.rememberedLine = lineIndex;
    context->EndStepAfterThisStep();
    return true;
}

}  // namespace qv
