// The direct evaluator: constant expressions at compile time, run-time evaluation with
// variables, procedures, builtins, global objects and members, assignments, and the
// ValueStack left as it was found.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "core/current.h"
#include "values/value_stack.h"
#include "expression_fakes.h"
#include "language/evaluator.h"
#include "language/evaluator_requests.h"
#include "operator_test_support.h"
#include "values/array_store.h"
#include "values/temporaries.h"

namespace qv {
namespace {

using namespace qv::testing;

// Runs expression text through a Lexer and a DirectEvaluator against a fake scope that answers
// name lookups from test storages, two small functions and a MemberObject. RunIn reduces an
// evaluation to a string, either the described value or the first error, and the case tables
// compare that string. Compile errors reach the RecordingSink with a column, while run-time errors
// are fetched with TakeError. Scope, evaluator and tests share current::valueStack: a lookup that
// answers Found leaves its value on top, and the tests check that the depth returns to where it
// began.
bool Is(const NameToken &name, const wchar_t *text) {
    return _wcsicmp(std::wstring(name.text, name.length).c_str(), text) == 0;
}

// Constants c = 10 and s = "ab"; variables x (Integer 21) and v (Variant), the builtin
// Len, the procedure Twice (run time only), the global object App and, when set, a
// With object.
class FakeEvaluationScope : public EvaluationScope {
public:
    explicit FakeEvaluationScope(bool compileTime) : compileTime_(compileTime) {
        VARIANT v = Make(I2(10));
        c = std::make_unique<TestStorage>(type_code::Integer, StorageKind::Constant, v);
        VARIANT text = Make(Str(L"ab"));
        s = std::make_unique<TestStorage>(type_code::String, StorageKind::Constant, text);
        // The variant is cleared as soon as the storage is built, so the fixture relies on the
        // storage keeping a string of its own; the array below is handled the same way.
        VariantClear(&text);
        v = Make(I2(21));
        x = std::make_unique<TestStorage>(type_code::Integer, StorageKind::Storage, v);
        VARIANT empty = Make(kEmpty);
        variant = std::make_unique<TestStorage>(type_code::Variant, StorageKind::Storage, empty);
        // Indexes start at 0: arr(1) + arr(2) is 20 + 30 = 50, and arr(3) is one past the end and
        // raises 10023.
        VARIANT items[3] = {Make(I2(10)), Make(I2(20)), Make(I2(30))};
        VARIANT array;
        VariantInit(&array);
        V_VT(&array) = VT_ARRAY | VT_VARIANT;
        VariantArrayOf(3, items, &V_ARRAY(&array));
        arr = std::make_unique<TestStorage>(type_code::Variant, StorageKind::Storage, array);
        VariantClear(&array);
    }
    bool AtCompileTime() const override { return compileTime_; }
    Lookup PushVariable(DirectEvaluator &evaluator, const NameToken &name) override {
        Value *found = Is(name, L"c") ? c->value() : Is(name, L"s") ? s->value()
                       : Is(name, L"x") ? x->value() : Is(name, L"v") ? variant->value()
                       : Is(name, L"arr") ? arr->value() : nullptr;
        if (!found) return Lookup::NotFound;
        // A variable is known but has no value at compile time, so the scope reports the error
        // itself at the name's column and answers Failed rather than NotFound. The constant
        // expression x therefore gives 10614@0.
        if (compileTime_ && found->StorageKind() != StorageKind::Constant) {
            evaluator.ReportAt(ErrorCode::ExpectingConstantFunctionName, name.column);
            return Lookup::Failed;
        }
        current::valueStack->Push(found);
        return Lookup::Found;
    }
    Lookup CallProcedure(DirectEvaluator &evaluator, const NameToken &name) override {
        if (!Is(name, L"Twice")) return Lookup::NotFound;
        int count = 0;
        // EvaluateArguments leaves the arguments on the ValueStack. The single argument is read
        // and popped before the result is pushed, so one value takes the place of the other:
        // Twice(x) turns 21 into the Long 42.
        if (!evaluator.EvaluateArguments(&count) || count != 1) return Lookup::Failed;
        long value = current::valueStack->Top(1)->GetLong();
        current::valueStack->Pop();
        PushLong(value * 2);
        return Lookup::Found;
    }
    Lookup CallBuiltin(DirectEvaluator &evaluator, const NameToken &name) override {
        // Len is recognised by its token, not by its spelling as the other names are.
        if (name.token != Token::Len) return Lookup::NotFound;
        int count = 0;
        if (!evaluator.EvaluateArguments(&count) || count != 1) return Lookup::Failed;
        // The string is freed here, after the Pop, so it must not depend on the argument that the
        // Pop removes.
        BSTR text = current::valueStack->Top(1)->GetString(true);
        current::valueStack->Pop();
        PushLong(static_cast<long>(SysStringLen(text)));
        SysFreeString(text);
        return Lookup::Found;
    }
    Lookup PushGlobalObject(DirectEvaluator &, const NameToken &name) override {
        if (!Is(name, L"App")) return Lookup::NotFound;
        PushObject(&app);
        return Lookup::Found;
    }
    Lookup PushWithObject(DirectEvaluator &) override {
        // With no With object set, .Name ends as error 10552 at column 0.
        if (!withObject) return Lookup::NotFound;
        PushObject(withObject);
        return Lookup::Found;
    }

    // Release in MemberObject counts but does not delete, so the object can live inside the scope.
    // The count starts at 1, and a test that finds 1 again knows that the references taken on the
    // way were given back.
    MemberObject app;
    IDispatch *withObject = nullptr;
    std::unique_ptr<TestStorage> c, s, x, variant, arr;

private:
    bool compileTime_;
};

class EvaluatorTest : public OperatorTest {
protected:
    // Evaluates text as a constant or a run-time value; answers the value's description
    // or "error N@column" (column -1 for errors raised at run time).
    std::string Run(const wchar_t *text, bool compileTime) {
        FakeEvaluationScope scope(compileTime);
        return RunIn(scope, text);
    }
    // Taking the scope from the caller lets several expressions see the same variables and With
    // object; Run builds a new one for each text, so its cases cannot affect each other.
    std::string RunIn(FakeEvaluationScope &scope, const wchar_t *text) {
        RecordingSink sink;
        Lexer lexer(sink);
        lexer.SetText(text);
        DirectEvaluator evaluator(lexer, scope, sink);
        uint32_t depth = current::valueStack->Depth();
        VARIANT value;
        VariantInit(&value);
        bool ok;
        // EvaluateConstant delivers straight into the variant. EvaluateText leaves its result on
        // the ValueStack, so it has to be copied out and popped before the depth is compared.
        if (scope.AtCompileTime()) {
            ok = evaluator.EvaluateConstant(&value);
        } else {
            ok = evaluator.EvaluateText(EvaluationMode::Value);
            if (ok) current::valueStack->Top(1)->GetVariant(&value);
            if (ok) current::valueStack->Pop();
        }
        // This holds for failed evaluations too: whatever was pushed before the error has to be
        // gone again.
        EXPECT_EQ(current::valueStack->Depth(), depth) << "the ValueStack after " << Describe(Str(text));
        int raised = TakeError();
        std::string result;
        // A compile error takes precedence over a raised one. Division by zero shows both routes:
        // 1 / 0 gives 10061@5 as a constant but 10061@-1 at run time, where no column is known.
        if (sink.FirstNumber())
            result = "error " + std::to_string(sink.FirstNumber()) + "@" + std::to_string(sink.FirstColumn());
        else if (raised)
            result = "error " + std::to_string(raised) + "@-1";
        else
            result = ok ? Describe(value) : "failed without error";
        VariantClear(&value);
        return result;
    }
};

struct EvaluatorCase {
    const wchar_t *text;
    const char *expected;
};

// The results fix the grammar: unary minus binds tighter than ^, so -2 ^ 2 is 4, and ^ groups from
// the left, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64. Integer arithmetic does not widen for constants, hence the
// overflow of 32767 + 1. Columns count from 0, and 1 / 0 is reported at 5, the end of the text.
TEST_F(EvaluatorTest, ConstantExpressions) {
    const EvaluatorCase cases[] = {
        {L"2 + 3 * 4", "I2 14"},
        {L"-2 ^ 2", "R8 4"},
        {L"2 ^ 3 ^ 2", "R8 64"},
        {L"Not 1 = 2", "BOOL False"},          // (Not 1) = 2 in this evaluator
        {L"(1 + 2) * 3", "I2 9"},
        {L"10 - 4 - 3", "I2 3"},
        {L"c * 2 + 1", "I2 21"},
        {L"s & \"c\"", "BSTR \"abc\""},
        {L"Len(\"abc\")", "I4 3"},
        {L"Len(s & s) \\ 2", "I4 2"},
        {L"1 < 2 And 3 > 2", "BOOL True"},
        {L"\"a\" & 1", "BSTR \"a1\""},
        {L"x", "error 10614@0"},
        {L"y", "error 10614@0"},
        {L"1 / 0", "error 10061@5"},
        {L"32767 + 1", "error 10062@9"},
        {L"1 +", "error 10614@3"},
        {L"(1 + 2", "error 10586@6"},
    };
    for (const EvaluatorCase &c : cases) EXPECT_EQ(Run(c.text, true), c.expected) << Describe(Str(c.text));
}

// Add answers a + 10 * b, which exposes swapped arguments: Add(1, 2) is 21 and Add(b:=1, a:=2) is
// 12. App + 1 uses the default member, 41 + 1, and App!abcd passes "abcd" to it and gets the
// length 4. A positional argument after a named one is a syntax error with a column, whereas an
// unknown argument name is found only when the object is asked, so it has none.
TEST_F(EvaluatorTest, RunTimeNamesAndMembers) {
    const EvaluatorCase cases[] = {
        {L"x * 2", "I2 42"},
        {L"Twice(x) + 1", "I4 43"},
        {L"v + 1", "I2 1"},
        {L"v + 1 + 32767", "I4 32768"},  // a Variant result widens again
        {L"App.Name", "BSTR \"app\""},
        {L"App.Name & \"!\"", "BSTR \"app!\""},
        {L"App.Add(1, 2)", "I4 21"},
        {L"App.Add(b:=1, a:=2)", "I4 12"},
        {L"App.Add(1, b:=3)", "I4 31"},
        {L"App", "vt 9"},
        {L"App + 1", "I2 42"},
        {L"App!abcd", "I2 4"},
        {L"App(\"xyz\")", "I2 3"},
        {L"App.Add(a:=1, 2)", "error 10512@14"},
        {L"App.Add(zz:=1, a:=2)", "error 10099@-1"},
        {L"App.Nope", "error 10091@-1"},
        {L"App.+", "error 10550@4"},
        {L"x!abc", "error 10080@2"},
        {L"App.Name!x", "error 10080@9"},   // the `!` starts a step: Name is no object
        {L".Name", "error 10552@0"},
        {L"nothingKnown + 1", "error 10551@0"},
        {L"x(1)", "error 10542@1"},
        {L"arr(1) + arr(2)", "I2 50"},
        {L"arr(3)", "error 10023@-1"},
        {L"1 / 0", "error 10061@-1"},
        {L"x 2", "error 10576@2"},
        {L"x ' comment", "I2 21"},
    };
    for (const EvaluatorCase &c : cases) EXPECT_EQ(Run(c.text, false), c.expected) << Describe(Str(c.text));
}

TEST_F(EvaluatorTest, WithObjectMember) {
    FakeEvaluationScope scope(false);
    MemberObject object;
    scope.withObject = &object;
    EXPECT_EQ(RunIn(scope, L".Name"), "BSTR \"app\"");
    EXPECT_EQ(RunIn(scope, L".Add(2, 0) * 2"), "I4 4");
    // Every reference taken while evaluating the two members has been released.
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(scope.app.refs, 1u);
}

// EvaluatePut: the target's value object and the value are on the ValueStack, then the
// value is assigned and both are removed.
TEST_F(EvaluatorTest, AssignmentToStorageOnly) {
    // One scope serves all the cases, so their order matters: x becomes 5, then 5 * 3 + 1 = 16,
    // and has to stay 16 through the two rejected assignments.
    FakeEvaluationScope scope(false);
    struct {
        const wchar_t *target, *value;
        int error;
        const char *x;
    } const cases[] = {
        {L"x", L"5", 0, "I2 5"},
        {L"x", L"x * 3 + 1", 0, "I2 16"},
        {L"x + 1", L"5", 10549, "I2 16"},
        {L"c", L"5", 10549, "I2 16"},
    };
    for (const auto &c : cases) {
        RecordingSink sink;
        Lexer lexer(sink);
        uint32_t depth = current::valueStack->Depth();
        DirectEvaluator evaluator(lexer, scope, sink);
        // The evaluator reads from this lexer, so setting a new text between the calls is enough.
        // The target goes first, which puts the value above it for AssignTop.
        lexer.SetText(c.target);
        ASSERT_TRUE(evaluator.EvaluateText(EvaluationMode::Value));
        lexer.SetText(c.value);
        ASSERT_TRUE(evaluator.EvaluateText(EvaluationMode::Value));
        // A computed result and a constant are refused with 10549, yet both entries must still
        // leave the stack.
        evaluator.AssignTop(EvaluationMode::LetAssignment);
        EXPECT_EQ(sink.FirstNumber(), c.error) << Describe(Str(c.target));
        EXPECT_EQ(current::valueStack->Depth(), depth);
        VARIANT x;
        VariantInit(&x);
        scope.x->value()->GetVariant(&x);
        EXPECT_EQ(Describe(x), c.x) << Describe(Str(c.target));
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace qv::testing;

TEST_F(EvaluatorTest, RequestsGiveTextObjectOrAssign) {
    FakeEvaluationScope scope(false);
    // The sink keeps its first entry and is shared by the whole test, so the text with the syntax
    // error has to come last.
    RecordingSink sink;
    uint32_t depth = current::valueStack->Depth();
    BSTR text = EvaluateToText(L"x * 2", scope, sink);
    // The text form is source-like: an Integer carries its % suffix, and a string is quoted with
    // its inner quotes doubled.
    EXPECT_STREQ(text, L"42%");
    SysFreeString(text);
    text = EvaluateToText(L"s & \"\"\"\"", scope, sink);
    EXPECT_STREQ(text, L"\"ab\"\"\"");
    SysFreeString(text);
    IDispatch *object = EvaluateToObject(L"App", scope, sink);
    EXPECT_EQ(object, &scope.app);
    // The caller owns the returned reference; without this Release the final count of 1 would not
    // hold.
    if (object) object->Release();
    EXPECT_EQ(EvaluateToObject(L"x", scope, sink), nullptr);
    EXPECT_EQ(TakeError(), 10080);
    EXPECT_TRUE(EvaluatePut(L"x", L"Let 7", scope, sink));
    EXPECT_EQ(scope.x->value()->GetInteger(), 7);
    // An object cannot be Set into the Integer x, which keeps its 7; the "put7" below depends on
    // that.
    EXPECT_FALSE(EvaluatePut(L"x", L"Set App", scope, sink));
    EXPECT_NE(TakeError(), 0);
    // The errors so far were raised at run time and did not go through the sink.
    EXPECT_EQ(sink.FirstNumber(), 0);
    EXPECT_TRUE(EvaluatePut(L"App.Name", L"\"put\" & x", scope, sink));
    EXPECT_EQ(scope.app.name, L"put7");
    EXPECT_EQ(scope.app.lastPutFlags, DISPATCH_PROPERTYPUT);
    text = EvaluateToText(L"App.Name", scope, sink);
    EXPECT_STREQ(text, L"\"put7\"");
    SysFreeString(text);
    // Add is a method, and MemberObject refuses a put to anything but Name, which surfaces as
    // 10091.
    EXPECT_FALSE(EvaluatePut(L"App.Add", L"1", scope, sink));
    EXPECT_EQ(TakeError(), 10091);
    EXPECT_EQ(EvaluateToText(L"1 +", scope, sink), nullptr);
    EXPECT_EQ(sink.FirstNumber(), 10551);
    EXPECT_EQ(current::valueStack->Depth(), depth);
    EXPECT_EQ(scope.app.refs, 1u);
}

}  // namespace
}  // namespace qv
