// Compiled expressions: the form PackExpression picks, the stack effect of every form,
// suspension inside an expression, independent records of one expression active at
// many levels, errors inside operators, the general assignment and the infix listing.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "values/arena.h"
#include "engine/compact_expression.h"
#include "engine/constant_node.h"
#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "core/current.h"
#include "engine/expression.h"
#include "engine/operator_node.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "engine_test_values.h"
#include "core/tokens.h"
#include "values/temporaries.h"

namespace {

using engine_test::Literal;
using engine_test::Number;
using engine_test::Variable;
using qv::ExprNode;
using qv::OperatorKind;
using qv::OperatorNode;
using qv::Token;

int TokenOf(Token token) { return static_cast<int>(token); }

// Operator nodes hold no state of a run. One object for each operator is shared by the expressions
// below, so destroying an expression must leave its operators alive. The third argument rises in
// the order in which the operators bind, from Not at 190 to negation at 900.
OperatorNode plus(static_cast<int>(OperatorKind::Add), 2, 400, TokenOf(Token::Plus));
OperatorNode minus(static_cast<int>(OperatorKind::Subtract), 2, 400, TokenOf(Token::Minus));
OperatorNode times(static_cast<int>(OperatorKind::Multiply), 2, 700, TokenOf(Token::Star));
OperatorNode divide(static_cast<int>(OperatorKind::Divide), 2, 700, TokenOf(Token::Slash));
OperatorNode negate(static_cast<int>(OperatorKind::Negate), 1, 900, TokenOf(Token::Minus));
OperatorNode notOp(static_cast<int>(OperatorKind::Not), 1, 190, TokenOf(Token::Not));
OperatorNode equal(static_cast<int>(OperatorKind::Equal), 2, 200, TokenOf(Token::Equal));

class ExpressionTest : public ::testing::Test {
protected:
    // Installs stacks that belong to the fixture, so that a test can check absolute depths, and
    // keeps the former set for TearDown.
    void SetUp() override {
        qv::CurrentSet set;
        set.valueStack = &stack;
        set.arena = &arena;
        set.continuations = &continuations;
        previous = qv::SwitchCurrent(set);
    }
    // Some tests end with an error pending, a value on the stack and a record still waiting. All
    // of that is cleared while these stacks are still the current ones, and only then is the
    // former set restored.
    void TearDown() override {
        qv::ClearCondition(qv::kRunTimeErrorPending);
        stack.PopTo(0);
        continuations.PopTo(0);
        continuations.ClearPending();
        qv::SwitchCurrent(previous);
    }
    // Elements come in postfix order, with operands before their operator. The vector is gone when
    // this returns, so the packed expression cannot rely on the array it was given.
    ExprNode *Pack(std::vector<ExprNode *> elements) {
        return qv::PackExpression(0x404, elements.data(), static_cast<uint32_t>(elements.size()));
    }
    // Runs an expression to its end and answers its value, checking that it left
    // exactly one new value and that consuming it restores the stacks.
    long Evaluate(ExprNode *expression) {
        uint32_t depth = stack.Depth();
        uint32_t used = arena.Used();
        // False may only mean that an element suspended; running the waiting records down to none
        // then has to bring the expression to its end.
        if (!expression->Execute()) EXPECT_TRUE(continuations.RunTo(0));
        EXPECT_EQ(stack.Depth(), depth + 1);
        // The fallback lets an empty stack show up as a wrong value instead of a null access.
        long value = stack.Top() ? stack.Top()->GetLong() : -999;
        stack.Pop();
        EXPECT_EQ(stack.Depth(), depth);
        EXPECT_EQ(arena.Used(), used);
        return value;
    }
    std::wstring Listing(const ExprNode *expression) {
        qv::TextBuffer out;
        expression->List(out);
        return out.Text();
    }

    // Declared before the value stack, so it is destroyed after it: values on that stack may live
    // in the arena.
    qv::Arena arena;
    qv::ValueStack stack;
    qv::ContinuationStack continuations;
    qv::CurrentSet previous;
};

TEST_F(ExpressionTest, EachFormLeavesOneValue) {
    struct Case {
        const char *label;
        std::vector<ExprNode *> elements;
        const std::type_info &form;
        long value;
        const wchar_t *listing;
    };
    // The pairs 10 - b and b - 10 catch swapped operands. Two constants keep the general form,
    // since packing does not fold. In the last row 2 - 5 = -3 is negated to 3 and multiplied by 4,
    // giving 12; its listing shows no parentheses because postfix order alone does not record
    // them.
    Case cases[] = {
        {"single", {new Variable(L"a", 6)}, typeid(Variable), 6, L"a"},
        {"unary on variable", {new Variable(L"a", 6), &negate},
         typeid(qv::UnaryVariableExpression), -6, L"-a"},
        {"constant-variable", {new Literal(10), new Variable(L"b", 4), &minus},
         typeid(qv::BinaryOperandsExpression), 6, L"10 - b"},
        {"variable-constant", {new Variable(L"b", 4), new Literal(10), &minus},
         typeid(qv::BinaryOperandsExpression), -6, L"b - 10"},
        {"variable-variable", {new Variable(L"a", 3), new Variable(L"b", 4), &times},
         typeid(qv::BinaryOperandsExpression), 12, L"a * b"},
        {"constant-constant", {new Literal(2), new Literal(5), &plus}, typeid(qv::Expression), 7,
         L"2 + 5"},
        {"unary on constant", {new Literal(2), &negate}, typeid(qv::Expression), -2, L"-2"},
        {"a + b * c",
         {new Variable(L"a", 2), new Variable(L"b", 3), new Variable(L"c", 4), &times, &plus},
         typeid(qv::Expression), 14, L"a + b * c"},
        {"-(a - b) * c",
         {new Variable(L"a", 2), new Variable(L"b", 5), &minus, &negate, new Literal(4), &times},
         typeid(qv::Expression), 12, L"-a - b * 4"},
    };
    for (Case &c : cases) {
        ExprNode *expression = Pack(c.elements);
        ASSERT_NE(expression, nullptr) << c.label;
        // Compares the dynamic type, so a compact form cannot pass for the general one, and a
        // single element has to come back as itself.
        EXPECT_EQ(std::string(typeid(*expression).name()), c.form.name()) << c.label;
        EXPECT_EQ(Evaluate(expression), c.value) << c.label;
        // Run twice: nothing of the first run stays in the compiled objects.
        EXPECT_EQ(Evaluate(expression), c.value) << c.label;
        EXPECT_EQ(Listing(expression), c.listing) << c.label;
        // Releases the operands as well, which were created for this case alone.
        expression->Destroy();
    }
}

TEST_F(ExpressionTest, CompactFormsDoNotCopyTheirOperands) {
    Variable *a = new Variable(L"a", 3);
    Literal *one = new Literal(1);
    ExprNode *sum = Pack({a, one, &plus});
    // Reset after packing, so that only what Evaluate destroys is counted.
    Number::destroyed = 0;
    EXPECT_EQ(Evaluate(sum), 4);
    // Only the result was a temporary; the variable's storage and the constant stayed.
    EXPECT_EQ(Number::destroyed, 1);
    EXPECT_EQ(a->storage.GetLong(), 3);
    EXPECT_EQ(one->value.GetLong(), 1);
    sum->Destroy();
}

// A call-like element: its first step only registers it, as entering a procedure does;
// when stepped again it pushes its result, or at a lower level runs `body` (the very
// expression that contains it) one level deeper and takes that value as its result.
class Call final : public ExprNode {
public:
    Call(int levels) : levels(levels) {}
    ~Call() override = default;
    // The state is advanced before anything is started, because a step that answers false is
    // entered again with the state it left behind.
    bool Step(qv::Progress &progress) override {
        switch (progress.state) {
        case 0:
            progress.state = 1;
            return false;
        case 1:
            progress.state = 2;
            // The depth belongs to the object and not to the record, so all active levels share
            // it. It is raised before the body runs, since the body reaches this same element
            // again and has to see the new level.
            if (depth < levels && body) {
                ++depth;
                // False means that the body now waits. Once it has finished, its value is already
                // on the stack, and this element resumes in its last state, where nothing is left
                // to do.
                if (!body->Execute()) return false;
                return true;
            }
            Number::Push(1);
            // An element that raised an error must not report that it completed.
            return !qv::ConditionPending();
        default:
            return true;
        }
    }
    void List(qv::TextBuffer &out) const override { out.Append(L"f()"); }
    int levels;
    int depth = 0;
    // Not owned: the body contains this element, so destroying it from here would go round in a
    // circle.
    ExprNode *body = nullptr;
};

TEST_F(ExpressionTest, ACallSuspendsTheExpressionWithItsOperandsOnTheStack) {
    Call *call = new Call(0);
    ExprNode *expression = Pack({new Variable(L"a", 5), call, &plus});
    // The variable completes at once, but the first step of the call answers false, and that stops
    // the expression before its operator.
    EXPECT_FALSE(expression->Execute());
    // a is on the stack; the call and then the expression wait, innermost first.
    EXPECT_EQ(stack.Depth(), 1u);
    ASSERT_EQ(continuations.PendingCount(), 2u);
    EXPECT_EQ(continuations.PendingAt(0)->continuation, call);
    EXPECT_EQ(continuations.PendingAt(1)->continuation, expression);
    EXPECT_EQ(continuations.PendingAt(1)->state, 2);   // resumes with the operator
    // The call now pushes 1, and the expression resumes to compute 5 + 1.
    EXPECT_TRUE(continuations.RunTo(0));
    ASSERT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(stack.Top()->GetLong(), 6);
    stack.Pop();
    EXPECT_EQ(arena.Used(), 0u);
    EXPECT_EQ(Listing(expression), L"a + f()");
    expression->Destroy();
}

TEST_F(ExpressionTest, OneExpressionActiveAtManyLevelsKeepsARecordPerLevel) {
    // Deep enough to need more than one arena block. The levels wait as records, not as nested C++
    // calls, because running the body only registers its call and returns.
    constexpr int kLevels = 2000;
    Call *call = new Call(kLevels);
    ExprNode *expression = Pack({new Literal(1), call, &plus});
    call->body = expression;
    EXPECT_FALSE(expression->Execute());
    EXPECT_TRUE(continuations.RunTo(0));
    // Innermost: 1 + 1; each level outside adds one.
    ASSERT_EQ(stack.Depth(), 1u);
    // The innermost level gives 1 + 1 = 2 and each of the 2000 levels outside adds 1, which makes
    // 2002.
    EXPECT_EQ(stack.Top()->GetLong(), kLevels + 2);
    stack.Pop();
    EXPECT_EQ(arena.Used(), 0u);
    EXPECT_EQ(arena.BlockCount(), 1u);   // the emptied blocks went back
    expression->Destroy();
}

TEST_F(ExpressionTest, AnErrorInAnOperatorFinishesTheElementAndStopsTheExpression) {
    ExprNode *expression =
        Pack({new Variable(L"a", 1), new Literal(0), &divide, new Variable(L"c", 2), &plus});
    // False alone does not tell an error from a suspension; the pending condition checked next
    // does.
    EXPECT_FALSE(expression->Execute());
    EXPECT_TRUE(qv::ConditionSet(qv::kRunTimeErrorPending));
    // The division left its zero result; c was never pushed.
    ASSERT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(stack.Top()->GetLong(), 0);
    ASSERT_EQ(continuations.PendingCount(), 1u);
    // State 3 is the index of c: the division at index 2 counts as finished, so resuming would not
    // divide again.
    EXPECT_EQ(continuations.PendingAt(0)->state, 3);
    expression->Destroy();
}

TEST_F(ExpressionTest, TheGeneralAssignmentEvaluatesTargetThenValue) {
    Variable *target = new Variable(L"x", 0);
    Call *call = new Call(0);
    ExprNode *value = Pack({new Variable(L"a", 41), call, &plus});
    // Takes over target and value, so destroying the assignment at the end is enough. The target
    // may still be inspected until then.
    qv::CodeObject *assignment =
        target->MakeAssignment(static_cast<int>(qv::AssignMode::Let), value);
    ASSERT_NE(assignment, nullptr);
    // The suspended value must keep the assignment waiting too: the store may happen only after 41
    // + 1 has been computed.
    EXPECT_FALSE(assignment->Execute());   // the call suspends it
    EXPECT_TRUE(continuations.RunTo(0));
    EXPECT_EQ(target->storage.GetLong(), 42);
    EXPECT_EQ(stack.Depth(), 0u);
    EXPECT_EQ(arena.Used(), 0u);
    qv::TextBuffer out;
    assignment->List(out);
    EXPECT_STREQ(out.Text(), L"x = a + f()");
    assignment->Destroy();
}

TEST_F(ExpressionTest, PostfixListsAsCanonicalInfix) {
    // These live on the C++ stack, which works because listing only reads the elements and takes
    // no ownership.
    Variable a(L"a", 0), b(L"b", 0), c(L"c", 0);
    // Listing adds no parentheses, so two different orders can read the same: in the first row Not
    // applies to the comparison, in the second to a alone.
    struct {
        std::vector<ExprNode *> elements;
        const wchar_t *text;
    } const cases[] = {
        {{&a, &b, &equal, &notOp}, L"Not a = b"},
        {{&a, &notOp, &b, &equal}, L"Not a = b"},
        {{&a, &negate, &negate}, L"--a"},
        {{&a, &b, &c, &times, &minus}, L"a - b * c"},
        {{&a, &b, &plus, &c, &times}, L"a + b * c"},   // parentheses are elements of their own
        {{&a, &plus}, L" + a"},                         // short of an operand: still lists
        {{&plus}, L" + "},
        {{}, L""},
    };
    for (const auto &c : cases) {
        qv::TextBuffer out;
        qv::ListPostfix(out, c.elements.data(), static_cast<uint32_t>(c.elements.size()));
        EXPECT_STREQ(out.Text(), c.text);
    }
}

// Sets only the type. The caller has to store the matching payload before the value is used.
VARIANT Variant(VARTYPE type) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = type;
    return v;
}

TEST_F(ExpressionTest, AConstantPushesItsOwnValueObjectAndListsItsLiteral) {
    VARIANT text = Variant(VT_BSTR);
    V_BSTR(&text) = SysAllocString(L"say \"hi\"");
    VARIANT whole = Variant(VT_I2), wide = Variant(VT_I4), half = Variant(VT_R8);
    VARIANT single = Variant(VT_R4), yes = Variant(VT_BOOL), money = Variant(VT_CY);
    V_I2(&whole) = 5;
    V_I4(&wide) = 70000;
    V_R8(&half) = 2.5;
    V_R4(&single) = 1.5f;
    V_BOOL(&yes) = VARIANT_TRUE;
    // VT_CY counts ten-thousandths, so 12500 is 1.25.
    V_CY(&money).int64 = 12500;
    // The listing carries a type character after each number, so that reading it back gives the
    // same type. Quotes inside a string are doubled.
    struct {
        qv::TypeCode type;
        const VARIANT *value;
        const wchar_t *listing;
    } const cases[] = {
        {qv::type_code::Integer, &whole, L"5%"},
        {qv::type_code::Long, &wide, L"70000&"},
        {qv::type_code::Double, &half, L"2.5#"},
        {qv::type_code::Single, &single, L"1.5!"},
        {qv::type_code::Currency, &money, L"1.25@"},
        {qv::type_code::Boolean, &yes, L"True"},
        {qv::type_code::String, &text, L"\"say \"\"hi\"\"\""},
    };
    for (const auto &c : cases) {
        qv::ConstantNode *node = qv::ConstantNode::Create(c.type, *c.value);
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_EQ(node->TypeOf(), c.type);
        qv::Value *value = node->ConstantValue();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->StorageKind(), qv::StorageKind::Constant);
        EXPECT_TRUE(node->Execute());
        ASSERT_EQ(stack.Depth(), 1u);
        EXPECT_EQ(stack.Top(), value);   // the object itself, not a copy
        stack.Pop();
        // Since the constant pushes itself, nothing was allocated for the run.
        EXPECT_EQ(arena.Used(), 0u);
        EXPECT_EQ(Listing(node), c.listing) << c.type;
        node->Destroy();
    }
    // The string was allocated by this test, and the nodes made from it are already destroyed.
    VariantClear(&text);
}

TEST_F(ExpressionTest, TheEmptyFormPushesADefaultOrTheMissingValue) {
    qv::ExprNode *omitted = Pack({});
    ASSERT_NE(omitted, nullptr);
    EXPECT_TRUE(omitted->Execute());
    ASSERT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(stack.Top()->GetLong(), 0);   // type Long: a zero
    stack.Pop();
    omitted->Destroy();

    // A type of 0 with no elements stands for an argument that was left out, and no array is
    // needed for it.
    qv::ExprNode *missing = qv::PackExpression(0, nullptr, 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->Execute());
    ASSERT_EQ(stack.Depth(), 1u);
    EXPECT_TRUE(stack.Top()->IsMissing());
    // Automation passes an omitted argument as an error value, hence this type.
    EXPECT_EQ(stack.Top()->VarType(), VT_ERROR);
    stack.Pop();
    EXPECT_EQ(arena.Used(), 0u);
    EXPECT_EQ(Listing(missing), L"");
    missing->Destroy();
}

// A variable whose storage is a value class of the language, as declarations make it.
class TypedVariable final : public qv::ExprNode {
public:
    TypedVariable(const wchar_t *name, qv::TypeCode type, short value) : name(name), type(type) {
        // Constructs the value inside the buffer of this object, so no separate allocation has to
        // be freed.
        storage = qv::ConstructStorage(memory, type, qv::StorageKind::Storage);
        storage->StoreInteger(value);
    }
    // A value constructed in place needs its destructor called explicitly; delete would be wrong,
    // as the memory is part of this object.
    ~TypedVariable() override { storage->~Value(); }
    bool Execute() override { return qv::current::valueStack->Push(storage); }
    void List(qv::TextBuffer &out) const override { out.Append(name); }
    qv::TypeCode TypeOf() const override { return type; }
    // A non-null address marks this as a simple variable and so allows the compact forms. It does
    // not point to a real symbol.
    qv::VariableSymbol *VariableSymbol() const override {
        return reinterpret_cast<qv::VariableSymbol *>(const_cast<TypedVariable *>(this));
    }
    const wchar_t *name;
    qv::TypeCode type;
    // Has to be large and aligned enough for the value class that is constructed in it.
    alignas(8) unsigned char memory[32];
    qv::Value *storage;
};

TEST_F(ExpressionTest, TheFormsRunOverTheLanguagesValueClassesAndOperators) {
    using qv::type_code::Integer;
    VARIANT ten = Variant(VT_I2);
    V_I2(&ten) = 10;
    struct Case {
        const char *label;
        std::vector<ExprNode *> elements;
        long value;
    };
    // The rows cover the general form, both orders of constant and variable, two variables and the
    // unary form. Not works on the bits of an Integer, so Not 2 is -3.
    Case cases[] = {
        {"a + b * c",
         {new TypedVariable(L"a", Integer, 2), new TypedVariable(L"b", Integer, 3),
          new TypedVariable(L"c", Integer, 4), &times, &plus},
         14},
        {"10 - b",
         {qv::ConstantNode::Create(Integer, ten), new TypedVariable(L"b", Integer, 3), &minus},
         7},
        {"b - 10",
         {new TypedVariable(L"b", Integer, 3), qv::ConstantNode::Create(Integer, ten), &minus},
         -7},
        {"a * b",
         {new TypedVariable(L"a", Integer, 6), new TypedVariable(L"b", Integer, 7), &times},
         42},
        {"-a", {new TypedVariable(L"a", Integer, 5), &negate}, -5},
        {"Not a", {new TypedVariable(L"a", Integer, 2), &notOp}, -3},
    };
    for (Case &c : cases) {
        ExprNode *expression = qv::PackExpression(Integer, c.elements.data(),
                                                  static_cast<uint32_t>(c.elements.size()));
        ASSERT_NE(expression, nullptr) << c.label;
        EXPECT_EQ(Evaluate(expression), c.value) << c.label;
        EXPECT_FALSE(qv::ConditionPending()) << c.label;
        // The operands are unchanged: storage and constants are never results.
        EXPECT_EQ(Evaluate(expression), c.value) << c.label;
        expression->Destroy();
    }
}

}  // namespace
