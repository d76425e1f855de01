// RunRecord: creation, its single step and its end.
#include "engine/run_record.h"

#include <new>
#include <stdlib.h>

#include "engine/continuation_stack.h"
#include "core/engine_context.h"

namespace qv {

RunRecord *RunRecord::Start(EngineContext &context, RunModule *module, BSTR commandText) {
    if (!context.continuation) return nullptr;
    auto *record = new RunRecord(context);
    if (!record) return nullptr;
    if (commandText && SysStringLen(commandText)) {
        record->commandText = SysAllocStringLen(commandText, SysStringLen(commandText));
        if (!record->commandText) {
            record->Destroy();
            return nullptr;
        }
    }
    record->stackIndex = context.continuation->Depth();
    if (!context.continuation->Push(Progress{record, kStateStart})) {
        record->Destroy();
        return nullptr;
    }
    record->module = module;
    record->startFrame = context.topFrame;
    context.RunRecordCreated(record);
    if (module) {
        module->AddLoad();
        if (module->LoadedForRun()) module->PrepareRun();
    }
    return record;
}

void RunRecord::Destroy() { delete this; }

RunRecord::~RunRecord() {
    SysFreeString(commandText);
}

// Popped from the continuation stack: the run is over.
void RunRecord::Finish() {
    // The module goes first: its unload (notification 10) comes before the context
    // reports that it is idle (notification 2).
    RunModule *ending = module;
    module = nullptr;
    if (ending) ending->EndRun();
    context.RunRecordDestroyed(this);
    Destroy();
}

// The record finishes itself first, so that whatever Main leaves on the stack above
// it runs to its end and the record is then popped without another step.
bool RunRecord::Step(Progress &progress) {
    progress.state = kStateFinished;
    if (module && module->LoadedForRun()) return module->ExecuteMain();
    return true;
}

}  // namespace qv
