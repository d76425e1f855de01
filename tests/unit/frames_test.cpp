// Call frames and calls: parameter passing by reference and by value, argument
// adaptation, Optional and ParamArray parameters, locals per activation, deep recursion
// through the continuation stack, and the host's call with its error numbers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/call.h"
#include "core/current.h"
#include "engine/frame.h"
#include "values/value_stack.h"
#include "engine_fixture.h"
#include "language/statements/procedures.h"
#include "values/temporaries.h"
#include "values/value_classes.h"

namespace {

using namespace qv;

// Pushes a value object (a variable's storage), or a temporary of a Variant, or the
// value a function computes at run time.
class PushNode final : public ExprNode {
public:
    // This form pushes the variable's own storage, which lets a callee work on the caller's
    // variable by reference. The other form runs its function at every Step, so the value is
    // computed anew for each evaluation.
    explicit PushNode(Value *value) : value_(value) {}
    explicit PushNode(std::function<void()> push) : push_(std::move(push)) {}
    bool Step(Progress &) override {
        if (value_) current::valueStack->Push(value_);
        else push_();
        return true;
    }

private:
    Value *value_ = nullptr;
    std::function<void()> push_;
};

// The body receives the Progress itself and follows the same protocol as Step: true ends the
// statement, false means that a call it started must run first. It is then entered again with the
// state it left.
class LambdaStatement final : public Statement {
public:
    explicit LambdaStatement(std::function<bool(Progress &)> body) : body_(std::move(body)) {}
    bool Step(Progress &progress) override { return body_(progress); }

private:
    std::function<bool(Progress &)> body_;
};

// Runs an element and keeps its result as a Variant, popping it.
class CaptureNode final : public CodeObject {
public:
    // Neither pointer is owned. Both the call and the result must stay alive until the run has
    // ended.
    CaptureNode(CodeObject *call, VARIANT *result) : call_(call), result_(result) {}
    bool Step(Progress &progress) override {
        if (progress.state == 0) {
            // The state moves on before Execute, because a false return leads to a second Step.
            // Without this the second Step would start the call again instead of fetching its
            // result.
            progress.state = 1;
            if (!call_->Execute()) return false;
        }
        // Whether Execute finished at once or the node was entered again, the result is on top of
        // the stack here. The value is copied out before the pop that gives up its place.
        StackTop()->GetVariant(result_);
        StackPop();
        return true;
    }

private:
    CodeObject *call_;
    VARIANT *result_;
};

// Reports itself as loaded and hands its main straight to entry, so a run consists of that one
// element. The entry has to be set before the run starts.
class CallModule final : public RunModule {
public:
    CodeObject *entry = nullptr;
    void AddLoad() override {}
    void EndRun() override {}
    bool LoadedForRun() override { return true; }
    void PrepareRun() override {}
    bool ExecuteMain() override { return entry->Execute(); }
};

// With the defaults a parameter is passed by reference and carries no marker, so a test names only
// what differs.
struct ParameterSpec {
    const wchar_t *name;
    TypeCode type;
    bool byValue = false;
    ParameterMarker marker = ParameterMarker::None;
};

// A procedure made by hand: its parameters, locals and a line array of statements.
struct TestProcedure {
    Procedure *procedure = nullptr;
    std::vector<VariableSymbol *> locals;

    // A result type of 0 makes a Sub without a result symbol; any other type makes a Function
    // whose result symbol bears its name.
    TestProcedure(const wchar_t *name, TypeCode result, std::vector<ParameterSpec> parameters,
                  std::vector<std::pair<const wchar_t *, TypeCode>> localSpecs = {}) {
        procedure = new Procedure();
        procedure->name = name;
        procedure->keyword = static_cast<int>(result ? Token::Function : Token::Sub);
        procedure->resultType = result;
        // The entry at index i describes the parameter at index i. The extra element means that
        // the array is not empty even without parameters.
        procedure->parameterInfo = new ParameterInfo[parameters.size() + 1];
        for (size_t i = 0; i < parameters.size(); ++i) {
            VariableSymbol *symbol = NewSymbol(parameters[i].name, parameters[i].type,
                                               VariableKind::Parameter);
            procedure->parameters.Append(symbol);
            procedure->parameterInfo[i] = ParameterInfo{parameters[i].byValue, parameters[i].marker};
        }
        procedure->body = new ProcedureBody();
        procedure->body->procedure = procedure;
        for (auto &[localName, type] : localSpecs) {
            locals.push_back(NewSymbol(localName, type, VariableKind::Local));
            procedure->body->locals.Append(locals.back());
        }
        if (result) procedure->body->result = NewSymbol(name, result, VariableKind::Result);
        // A statement that does nothing comes first, so a procedure without further lines still
        // has one to run and those from AddLine follow it.
        procedure->body->lines.Append(new LambdaStatement([](Progress &) { return true; }));
    }
    // The body and the parameter infos are reached through the procedure, so the procedure goes
    // last. The object must outlive each run that calls it.
    ~TestProcedure() {
        delete procedure->body;
        delete[] procedure->parameterInfo;
        delete procedure;
    }
    static VariableSymbol *NewSymbol(const wchar_t *name, TypeCode type, VariableKind kind) {
        auto *symbol = new VariableSymbol();
        symbol->name = name;
        symbol->type = type;
        symbol->kind = kind;
        return symbol;
    }
    // Lines run in the order they are added. The bodies are kept beyond this call, so whatever
    // they capture by reference must live until the run ends.
    void AddLine(std::function<bool(Progress &)> body) {
        procedure->body->lines.Append(new LambdaStatement(std::move(body)));
    }
    VariableSymbol *Parameter(int i) const { return procedure->parameters.At(static_cast<uint32_t>(i)); }
    VariableSymbol *Result() const { return procedure->body->result; }
};

class FramesTest : public EngineTest {
protected:
    // Runs the call to its end through the engine's run loop; answers its result.
    VARIANT Run(TestProcedure &callee, std::vector<ExprNode *> arguments) {
        VARIANT result;
        VariantInit(&result);
        // A null entry in arguments stands for an argument that the call leaves out.
        CallNode *call = CallNode::Create(callee.procedure, arguments.data(),
                                          static_cast<uint32_t>(arguments.size()));
        CaptureNode capture(call, &result);
        CallModule runModule;
        runModule.entry = &capture;
        // Taken before the run starts, so a value left behind by the call, the callee or the
        // capture shows as a difference to depthAfter.
        depthBefore = context->values->Depth();
        EXPECT_NE(RunRecord::Start(*context, &runModule, nullptr), nullptr);
        // Start only sets the run up as far as this function relies on it; this command drives it
        // to the end. The capture and the module are locals, so the run must be over before Run
        // returns.
        context->Command(CommandCode::RunToDepth, 0);
        depthAfter = context->values->Depth();
        // The call is destroyed only now, since the capture refers to it during the run. The
        // caller owns the returned VARIANT and clears it if it may hold a String.
        call->Destroy();
        return result;
    }
    Value *Variable(TypeCode type) {
        // The block is zeroed before the value is constructed in it. Growing the outer vector
        // moves the inner ones without moving their bytes, so the Value pointers given out earlier
        // remain valid.
        storage.emplace_back(64, 0);
        return ConstructStorage(storage.back().data(), type, StorageKind::Storage);
    }

    std::vector<std::vector<char>> storage;
    uint32_t depthBefore = 0;
    uint32_t depthAfter = 0;
};

// Passing: what an assignment of 5.7 to the parameter leaves in the caller's variable.
TEST_F(FramesTest, ParameterPassingReachesTheCallerOnlyByReference) {
    struct Case {
        TypeCode parameter;
        bool byValue;
        TypeCode variable;
        double expected;
    } cases[] = {
        {type_code::Integer, false, type_code::Integer, 6},    // same type: by reference
        {type_code::Integer, false, type_code::Long, 1},       // converted copy
        {type_code::Integer, true, type_code::Integer, 1},     // ByVal
        {type_code::Variant, false, type_code::Integer, 6},    // by-reference Variant
        {type_code::Double, false, type_code::Double, 5.7},
        {type_code::Variant, true, type_code::Double, 1},
    };
    for (const Case &c : cases) {
        TestProcedure sub(L"S", 0, {{L"x", c.parameter, c.byValue}});
        VariableSymbol *x = sub.Parameter(0);
        sub.AddLine([x](Progress &) {
            // An Integer that receives 5.7 holds 6, hence the expected 6 where the caller's
            // Integer is reached. That also holds through the Variant parameter, since the
            // variable keeps its own type.
            LocalValue(x)->StoreDouble(5.7);
            return true;
        });
        Value *v = Variable(c.variable);
        // Starting from 1 tells the cases apart: a variable that the callee cannot reach still
        // reads 1 afterwards.
        v->StoreDouble(1);
        VARIANT result = Run(sub, {new PushNode(v)});
        EXPECT_DOUBLE_EQ(v->GetDouble(), c.expected)
            << "parameter " << c.parameter << " byValue " << c.byValue << " variable " << c.variable;
        // CaptureNode pops one value even after a Sub, so equal depths mean that the call left
        // exactly one value and took its arguments away.
        EXPECT_EQ(depthAfter, depthBefore);
        EXPECT_EQ(context->errorRecord.number, 0);
        VariantClear(&result);
    }
}

TEST_F(FramesTest, FunctionResultAndLocalsPerActivationThroughDeepRecursion) {
    // Function F(n As Long) As Long: Dim k As Long: k = n: If n > 0 Then F = F(n - 1) + 1
    // and k must still be n afterwards.
    TestProcedure f(L"F", type_code::Long, {{L"n", type_code::Long}}, {{L"k", type_code::Long}});
    VariableSymbol *n = f.Parameter(0);
    VariableSymbol *k = f.locals[0];
    VariableSymbol *result = f.Result();
    // Reads n when the argument is evaluated, so every activation passes its own n less one, as a
    // temporary.
    PushNode *argument = new PushNode([n] { PushLong(LocalValue(n)->GetLong() - 1); });
    // This one node serves all the nested calls. What belongs to a single activation must
    // therefore be kept in its locals and its Progress, not in the node.
    CallNode *inner = CallNode::Create(f.procedure, reinterpret_cast<ExprNode *const *>(&argument), 1);
    bool localsKept = true;
    long outerSeen = 0;
    f.AddLine([&, n, k, result](Progress &progress) {
        if (progress.state == 0) {
            long value = LocalValue(n)->GetLong();
            LocalValue(k)->StoreLong(value);
            if (value == 0) {
                // Outer call depths reach their own activations.
                outerSeen = LocalValue(n, 1)->GetLong() * 100 + LocalValue(k, 7)->GetLong();
                // The result is left untouched here, so F(0) answers the 0 a fresh Long holds, and
                // each level above adds 1.
                return true;
            }
            progress.state = 1;
            // Returning false hands control back to the run loop instead of nesting C++ calls,
            // which is what allows 10000 levels. C++ locals such as value are lost by then, so the
            // code below reads everything again.
            if (!inner->Execute()) return false;
        }
        long below = StackTop()->GetLong();
        StackPop();
        // The inner activations have stored their own k by now. If they shared storage with this
        // one, k would no longer equal n.
        if (LocalValue(k)->GetLong() != LocalValue(n)->GetLong()) localsKept = false;
        LocalValue(result)->StoreLong(below + 1);
        return true;
    });
    Value *start = Variable(type_code::Long);
    start->StoreLong(10000);
    VARIANT value = Run(f, {new PushNode(start)});
    EXPECT_EQ(V_VT(&value), VT_I4);
    EXPECT_EQ(V_I4(&value), 10000);
    EXPECT_TRUE(localsKept);
    EXPECT_EQ(outerSeen, 107);
    EXPECT_EQ(depthAfter, depthBefore);
    // Once the run is over no activation may remain, and the symbol must not point at the storage
    // of one that has ended.
    EXPECT_EQ(context->stackDepth, 0);
    EXPECT_EQ(n->storage, nullptr);
    // The lambda only refers to the inner call, so nothing else frees it; it may go only after the
    // last activation has finished.
    inner->Destroy();
}

TEST_F(FramesTest, OmittedOptionalArgumentIsMissing) {
    TestProcedure sub(L"S", 0, {{L"a", type_code::Variant, false, ParameterMarker::Optional}});
    VariableSymbol *a = sub.Parameter(0);
    std::vector<bool> missing;
    sub.AddLine([&, a](Progress &) {
        missing.push_back(LocalValue(a)->IsMissing());
        return true;
    });
    // The null argument makes the parameter missing. The second run passes a variable that was
    // never assigned, which still counts as given.
    Run(sub, {nullptr});
    Value *v = Variable(type_code::Integer);
    Run(sub, {new PushNode(v)});
    EXPECT_EQ(missing, (std::vector<bool>{true, false}));
}

TEST_F(FramesTest, ParamArrayCollectsItsArgumentsByReference) {
    TestProcedure sub(L"S", 0,
                      {{L"a", WithDimensions(type_code::Variant, type_code::kAnyDimensions), false,
                        ParameterMarker::ParamArray}});
    VariableSymbol *a = sub.Parameter(0);
    // Neither run expects these bounds, so a line that did not execute cannot pass the checks on
    // the first run.
    long lower = -1, upper = -2;
    sub.AddLine([&, a](Progress &) {
        // The storage of an array parameter holds the SAFEARRAY pointer, so its address is read as
        // a pointer to that pointer.
        SAFEARRAY *array = *static_cast<SAFEARRAY **>(LocalValue(a)->Address());
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        // An empty ParamArray has the bounds 0 to -1 and no first element to write to.
        if (upper >= 0) {
            VARIANT *first = static_cast<VARIANT *>(array->pvData);
            VARIANT nine;
            VariantInit(&nine);
            nine.vt = VT_I2;
            nine.iVal = 9;
            // The element refers to the caller's variable, so the store has to go through that
            // reference. Overwriting the VARIANT itself would replace the reference and leave the
            // variable alone.
            StoreIntoVariant(first, &nine);
        }
        return true;
    });
    Value *v = Variable(type_code::Integer);
    ExprNode *three[] = {new PushNode(v), new PushNode([] { PushInteger(2); }),
                         new PushNode([] { PushString(SysAllocString(L"c")); })};
    Run(sub, {ParamArrayNode::Create(three, 3)});
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 2);
    EXPECT_EQ(v->GetInteger(), 9);   // the variable was passed by reference
    Run(sub, {ParamArrayNode::Create(nullptr, 0)});
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, -1);
}

// AdaptTop on its own: which values stay (passed by reference) and what others become.
TEST_F(FramesTest, AdaptTopKeepsOwnTypesAndConvertsTheRest) {
    // AdaptTop is called here without a call around it, so the test keeps a run open with a main
    // that does not complete and ends it with HaltAll.
    FakeModule idle;
    idle.mainCompletes = false;
    StartRun(idle);
    struct Case {
        TypeCode variable;      // 0: a String temporary "12"
        TypeCode parameter;
        bool same;              // the same object stays on the stack
        VARTYPE vt;
    } cases[] = {
        {type_code::Integer, type_code::Integer, true, VT_I2},
        {type_code::Integer, type_code::Long, false, VT_I4},
        {type_code::String, type_code::String, true, VT_BSTR},
        {type_code::Long, type_code::String, false, VT_BSTR},
        {type_code::Double, type_code::AnyNumeric, true, VT_R8},
        {0, type_code::AnyNumeric, false, VT_I2},
        {type_code::Variant, type_code::Variant, true, VT_EMPTY},
        {type_code::Integer, type_code::Variant, false, VT_I2},
    };
    for (const Case &c : cases) {
        Value *pushed = c.variable ? Variable(c.variable) : PushString(SysAllocString(L"12"));
        // PushString has already put its temporary on the stack, whereas a variable is only
        // constructed and still has to be pushed.
        if (c.variable) current::valueStack->Push(pushed);
        AdaptTop(c.parameter);
        Value *top = StackTop();
        // A converted temporary may reuse the arena bytes of the one it replaced, so the
        // identity is only telling for variables.
        if (c.variable)
            EXPECT_EQ(top == pushed, c.same) << "variable " << c.variable << " parameter " << c.parameter;
        EXPECT_EQ(top->VarType(), c.vt) << "variable " << c.variable << " parameter " << c.parameter;
        StackPop();
    }
    // A String is read as the parameter type, and a string never reads as a number, not
    // even a numeric text; a Variant holding one converts.
    PushString(SysAllocString(L"12"));
    AdaptTop(type_code::Integer);
    EXPECT_EQ(context->pendingError.number, 10080);
    StackPop();
    // Both the error record and the condition that announces it are reset, so the failed
    // conversion does not carry over into the next ones.
    context->pendingError.Clear();
    qv::ClearCondition(qv::kRunTimeErrorPending);
    VARIANT text;
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"12");
    PushVariantTaking(&text);
    AdaptTop(type_code::Integer);
    EXPECT_EQ(StackTop()->VarType(), VT_I2);
    EXPECT_EQ(StackTop()->GetInteger(), 12);
    StackPop();
    // Numbers read as an integer type round half up.
    PushDouble(2.5);
    AdaptTop(type_code::Long);
    // Rounding half to even would give 2 here.
    EXPECT_EQ(StackTop()->GetLong(), 3);
    StackPop();
    context->Command(CommandCode::HaltAll);
}

TEST_F(FramesTest, HostCallChecksCountsAndNamesTheMismatchedParameter) {
    TestProcedure sub(L"S", 0, {{L"a", type_code::Integer}, {L"b", type_code::Integer}});
    // A wrong number of arguments gives 10019, whether too few or too many. A text that does not
    // convert gives 10080 plus the position counted from 1, so "x" as the second argument gives
    // 10082.
    struct Case {
        std::vector<const wchar_t *> texts;
        int error;
    } cases[] = {
        {{L"1", L"2"}, 0},
        {{L"1"}, 10019},
        {{L"1", L"2", L"3"}, 10019},
        {{L"1", L"x"}, 10082},
        {{L"x", L"1"}, 10081},
    };
    for (const Case &c : cases) {
        FakeModule idle;
        idle.mainCompletes = false;
        StartRun(idle);
        std::vector<VARIANT> arguments(c.texts.size());
        for (size_t i = 0; i < c.texts.size(); ++i) {
            VariantInit(&arguments[i]);
            arguments[i].vt = VT_BSTR;
            arguments[i].bstrVal = SysAllocString(c.texts[i]);
        }
        // Remembered so that the stack can be brought back to this height whatever the call has
        // left on it, a result or the remains of a failed one.
        uint32_t depth = context->values->Depth();
        bool started = CallWithVariants(sub.procedure, arguments.data(), static_cast<int>(arguments.size()));
        EXPECT_EQ(context->pendingError.number, c.error) << "arguments " << c.texts.size();
        if (!c.error) {
            // A successful CallWithVariants has only prepared the call, which is why started is
            // false. MovePending puts it on the continuation stack, and running to one level less
            // executes just this call, not the idle main beneath it.
            context->continuation->MovePending();
            EXPECT_FALSE(started);
            context->continuation->RunTo(context->continuation->Depth() - 1);
        }
        context->values->PopTo(depth);
        // The texts were allocated here and remain the test's own after the call, in the failing
        // cases too.
        for (VARIANT &v : arguments) VariantClear(&v);
        // Each case has its own run, which must end before its idle module goes out of scope.
        context->Command(CommandCode::HaltAll);
    }
}

}  // namespace
