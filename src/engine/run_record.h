// RunRecord: one started macro, pushed on the context's ContinuationStack. Runs nest
// (a macro may start another); the innermost is the context's current run. The
// module behind a run belongs to the macro manager, which implements RunModule.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <stdint.h>

#include "engine/run_time_object.h"

namespace qv {

class ErrorFrame;
class EngineContext;

// What a run needs of its module.
class RunModule {
public:
    // The run holds one load count of its module from creation to destruction.
    virtual void AddLoad() = 0;
    // Frees the module's per-run lists and releases the load count; a module loaded
    // for this run is unloaded (notification 10).
    virtual void EndRun() = 0;
    virtual bool LoadedForRun() = 0;
    // Prepares the module-level code of a module loaded for this run.
    virtual void PrepareRun() = 0;
    // Executes Main: true when it completed, false when its call suspended.
    virtual bool ExecuteMain() = 0;

protected:
    ~RunModule() = default;
};

class RunRecord final : public RunTimeObject {
public:
    // Creates the record (state active and notification 1 when the context was idle)
    // and pushes it on the context's continuation stack; null when memory ran out.
    static RunRecord *Start(EngineContext &context, RunModule *module, BSTR commandText);

    void Destroy() override;
    void Finish() override;
    bool Step(Progress &progress) override;

    RunRecord *previous = nullptr;   // the run that was current before this one
    RunModule *module = nullptr;
    ErrorFrame *startFrame = nullptr;
    BSTR commandText = nullptr;      // what the language's Command function answers
    uint32_t stackIndex = 0;         // its position on the continuation stack

private:
    explicit RunRecord(EngineContext &context) : context(context) {}
    ~RunRecord() override;
    EngineContext &context;
};

}  // namespace qv
