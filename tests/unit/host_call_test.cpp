// Calling a procedure for the host (CodeUnit Call): the call is pushed by the language
// services, run to completion by the engine's turns, and the stack is put back.
#include "engine_fixture.h"

#include "engine/runtime_error.h"
#include "core/language_services.h"
#include "scoped_hook.h"

using Codes = std::vector<int>;

namespace {

// The body of a called procedure: one frame deep while it is on the stack; it
// completes at its first step, raising its error first when it has one.
class FakeCall : public qv::CodeObject {
public:
    qv::EngineContext *context = nullptr;
    int error = 0;
    bool Step(qv::Progress &) override {
        if (error) qv::RaiseError(error);
        return !qv::ConditionPending();
    }
    void Finish() override { --context->stackDepth; }
    void Destroy() override {}
};

class FakeLanguage : public qv::LanguageServices {
public:
    FakeModule *module = nullptr;
    FakeCall call;
    std::wstring calledName;
    int argumentCount = -1;

    bool CreateKeywordRegistry() override { return true; }
    void DestroyKeywordRegistry() override {}
    bool CreateContextParts(qv::EngineContext &) override { return true; }
    void DestroyContextParts(qv::EngineContext &) override {}
    qv::ResolveResult Resolve(qv::EngineContext &, qv::ResolveType, BSTR) override {
        return qv::ResolveResult::DoesNotExist;
    }
    BSTR LoadedMacroName(qv::EngineContext &, int) override { return nullptr; }
    void AddExtension(qv::EngineContext &, BSTR, IDispatch *) override {}
    ITypeInfo *ExtensionType(qv::EngineContext &, int) override { return nullptr; }
    BSTR ExtensionTypeName(qv::EngineContext &, int) override { return nullptr; }
    BSTR Keywords(qv::EngineContext &) override { return nullptr; }
    bool ToggleBreak(qv::EngineContext &, BSTR, int) override { return false; }
    bool SetNextLine(qv::EngineContext &, int) override { return false; }
    void StartPending(qv::EngineContext &, BSTR) override {}
    BSTR EvaluateText(qv::EngineContext &, BSTR, int) override { return nullptr; }
    void AssignText(qv::EngineContext &, BSTR, int, BSTR) override {}
    IDispatch *EvaluateObject(qv::EngineContext &, BSTR, int) override { return nullptr; }

    // The call suspends at once: its record waits on the pending list.
    qv::CallStart BeginCall(qv::EngineContext &context, BSTR name, const VARIANT *,
                            int count) override {
        calledName = name;
        argumentCount = count;
        if (!context.currentRun) qv::RunRecord::Start(context, module, nullptr);
        call.context = &context;
        ++context.stackDepth;
        context.continuation->AddPending(qv::Progress{&call, qv::kStateStart});
        return qv::CallStart::Suspended;
    }
};

class HostCallTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        delete guard;
        guard = nullptr;
        module.forRun = false;
        language.module = &module;
        previous = qv::Language();
        hook.Set(&language);
    }
    // The engine's own services go back, so tests after these still compile.
    void TearDown() override {
        hook.Set(previous);
        EngineTest::TearDown();
    }
    VARIANT_BOOL Call(const wchar_t *procedure) {
        BSTR name = SysAllocString(procedure);
        VARIANT a1, a2;
        VariantInit(&a1);
        V_VT(&a1) = VT_I4;
        V_I4(&a1) = 5;
        VariantInit(&a2);
        V_VT(&a2) = VT_ERROR;
        V_ERROR(&a2) = DISP_E_PARAMNOTFOUND;
        VARIANT_BOOL ok = 1;
        EXPECT_EQ(unit->Call2(name, a1, a2, &ok), S_OK);
        SysFreeString(name);
        return ok;
    }
    FakeLanguage language;
    qv::LanguageServices *previous = nullptr;
    ScopedHook<qv::LanguageServices *> hook{&qv::EngineHooks::language, qv::Language()};
};

TEST_F(HostCallTest, CallRunsToCompletionAndPutsTheStackBack) {
    EXPECT_EQ(Call(L"Go"), VARIANT_TRUE);
    EXPECT_EQ(language.calledName, L"Go");
    EXPECT_EQ(language.argumentCount, 1);   // up to the first missing argument
    EXPECT_EQ(context->stackDepth, 0);
    EXPECT_EQ(context->continuation->Depth(), 0u);
    EXPECT_EQ(context->State(), qv::RunState::Idle);
    EXPECT_EQ(Notified(), (Codes{1, 2}));   // the call's own run begins and ends
    EXPECT_EQ(context->errorRecord.number, 0);
}

TEST_F(HostCallTest, ErrorInTheCallFillsTheRecordAndAnswersFalse) {
    language.call.error = 10061;
    EXPECT_EQ(Call(L"Go"), VARIANT_FALSE);
    EXPECT_EQ(context->errorRecord.number, 10061);
    EXPECT_STREQ(context->errorRecord.description, L"Divide by zero.");
    EXPECT_FALSE(context->Evaluating());
    EXPECT_EQ(context->stackDepth, 0);
    EXPECT_EQ(context->State(), qv::RunState::Idle);
    EXPECT_EQ(Notified(), (Codes{1, 3, 2}));   // the failed call stops its run
}

// A call into a paused macro runs and leaves the macro paused.
TEST_F(HostCallTest, CallIntoAStoppedRunLeavesItStopped) {
    module.forRun = true;
    module.mainCompletes = false;
    {
        qv::EngineGuard inside(*unit);
        StartRun(module);
        context->Command(qv::CommandCode::Stop);
    }
    Notified();
    EXPECT_EQ(Call(L"Go"), VARIANT_TRUE);
    EXPECT_EQ(Notified(), (Codes{4, 3}));
    EXPECT_EQ(context->State(), qv::RunState::Stopped);
    EXPECT_EQ(context->continuation->Depth(), 1u);   // the paused run is still there
    qv::EngineGuard inside(*unit);
    context->Command(qv::CommandCode::HaltAll);
}

TEST_F(HostCallTest, CallIsRefusedInsideAStepOrAfterAnUnhandledError) {
    context->stoppedByError = true;
    EXPECT_EQ(Call(L"Go"), VARIANT_FALSE);
    context->stoppedByError = false;
    context->running = qv::RunLoop::InStep;
    EXPECT_EQ(Call(L"Go"), VARIANT_FALSE);
    context->running = qv::RunLoop::Outside;
    EXPECT_EQ(language.argumentCount, -1);   // never reached the lookup
}

}  // namespace
