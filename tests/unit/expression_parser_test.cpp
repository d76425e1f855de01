// The expression parser: precedence and associativity, the compile-time type check and
// its errors, constant folding, the listing in canonical form, the compact forms, name
// lookup through the scope, call arguments, and the stack effect of running the result.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "values/arena.h"
#include "engine/call.h"
#include "engine/compact_expression.h"
#include "core/current.h"
#include "engine/expression.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "expression_fakes.h"
#include "language/expression.h"
#include "language/expression_elements.h"
#include "language/expression_members.h"
#include "language/expression_user_type.h"
#include "operator_test_support.h"

namespace qv {
namespace {

using namespace qv::testing;

// Compares without regard to case, through a terminated copy, because the token gives a pointer
// and a length rather than a string that ends by itself.
bool Is(const NameToken &name, const wchar_t *text) {
    return _wcsicmp(std::wstring(name.text, name.length).c_str(), text) == 0;
}

// Only its address matters: compact forms ask whether an element is a simple variable.
alignas(8) const char kSymbol = 0;

// A simple variable: pushes its storage, lists its name.
class VariableElement final : public ExprNode {
public:
    // The storage stays with the scope. The element only points to it, so the scope has to outlive
    // the expressions compiled against it.
    VariableElement(const wchar_t *name, Value *storage, TypeCode type)
        : name_(name), storage_(storage), type_(type) {}
    // Pushes the variable's own Value and not a copy, so an operator that wrote its result into
    // its operand would change the variable for later cases.
    bool Execute() override { return current::valueStack->Push(storage_); }
    // The listed name is the one the scope passed in, not the spelling in the source: X would list
    // as x.
    void List(TextBuffer &out) const override { out.Append(name_.c_str()); }
    TypeCode TypeOf() const override { return type_; }
    int ElementClass() const override { return kOperandElement; }
    // The result must not be null, since that is how a simple variable is recognised, and it must
    // not be dereferenced, since no symbol stands behind it. All elements of this class answer the
    // same address.
    qv::VariableSymbol *VariableSymbol() const override {
        return reinterpret_cast<qv::VariableSymbol *>(const_cast<char *>(&kSymbol));
    }

private:
    std::wstring name_;
    Value *storage_;
    TypeCode type_;
};

// F(a, b): pushes the Long a + 10 * b; an omitted or missing argument counts 0.
class CallElement final : public ExprNode {
public:
    explicit CallElement(std::vector<ExprNode *> arguments) : arguments_(std::move(arguments)) {}
    // The call owns its argument nodes from construction on, so destroying the expression that
    // holds the call releases them too.
    ~CallElement() override {
        for (ExprNode *a : arguments_) DestroyCode(a);
    }
    // Arguments run from left to right, so the last one ends on top and argument i lies at
    // Top(size - i). For F(1, 2), a is at Top(2) and b at Top(1), which gives 1 + 2 * 10 = 21.
    // Position is what counts: a name before an argument does not move it. If an argument answers
    // false, the values already pushed stay for the caller to remove.
    bool Execute() override {
        for (ExprNode *a : arguments_)
            if (!a->Execute()) return false;
        long total = 0, scale = 1;
        // The scale grows for a missing argument as well, so F(, 3) gives 30 and not 3.
        for (size_t i = 0; i < arguments_.size(); ++i, scale *= 10) {
            Value *v = current::valueStack->Top(static_cast<uint32_t>(arguments_.size() - i));
            if (!v->IsMissing()) total += v->GetLong() * scale;
        }
        // The arguments have to be read before they are popped, and popped before the result is
        // pushed. That leaves one value in place of all of them, or one on an empty list.
        current::valueStack->Pop(static_cast<uint32_t>(arguments_.size()));
        return PushLong(total) != nullptr;
    }
    void List(TextBuffer &out) const override {
        out.Append(L"F(");
        for (size_t i = 0; i < arguments_.size(); ++i) {
            if (i) out.Append(L", ");
            arguments_[i]->List(out);
        }
        out.Append(L')');
    }
    TypeCode TypeOf() const override { return type_code::Long; }
    int ElementClass() const override { return kOperandElement; }

private:
    std::vector<ExprNode *> arguments_;
};

// The signature that ParseArgument checks arguments of F against. Names are compared with their
// case here, unlike in Is, and -1 marks an unknown name, which F(zz:=1) turns into error 10628.
// Both parameters are Integer whatever index is asked for.
class TwoParameters : public CalleeSignature {
public:
    int ParameterCount() const override { return 2; }
    int NamedParameter(const wchar_t *name, int length) const override {
        std::wstring n(name, length);
        return n == L"a" ? 0 : n == L"b" ? 1 : -1;
    }
    TypeCode ParameterType(int) const override { return type_code::Integer; }
};

// Type U: s As String. Type T: a As Integer, b(1 To 3) As Long, inner As U,
// m(0 To 1, 0 To 2) As Integer.
const UserTypeElement kUElements[] = {{L"s", 0, type_code::String, 0, {}, {}, nullptr}};
// The size of 4 is that of one string pointer, so this layout and the one of T hold where a
// pointer takes four bytes.
const UserTypeLayout kU = {L"U", UserTypeCode(2), 4, 1, kUElements};
// The second field is the byte offset, and FakeScope writes through the same offsets by hand, so
// both must change together. The Integer a is at 0, the three Longs of b fill 4 to 15, the string
// pointer of inner fills 16 to 19, and the six Integers of m fill 20 to 31.
const UserTypeElement kTElements[] = {
    {L"a", 0, type_code::Integer, 0, {}, {}, nullptr},
    {L"b", 4, type_code::Long, 1, {1}, {3}, nullptr},
    {L"inner", 16, UserTypeCode(2), 0, {}, {}, &kU},
    {L"m", 20, type_code::Integer, 2, {0, 0}, {1, 2}, nullptr},
};
// The size of 32 is where m ends: 20 plus 2 * 3 elements of two bytes each.
const UserTypeLayout kT = {L"T", UserTypeCode(1), 32, 4, kTElements};

// Variables x (Integer 21), s (String "ab"), v (Variant "3"), o (Object Nothing) and t
// (T with a = 7, b(2) = 22, m(1, 2) = 5, inner.s = "in"); the procedure F; everything
// else is unknown (10608, as under Option Explicit).
class FakeScope : public ExpressionScope {
public:
    // One VARIANT is reused for the initial values. The two strings are cleared after use because
    // this constructor allocated them; the other values own nothing that needs clearing.
    FakeScope() {
        VARIANT value = Make(I2(21));
        x = std::make_unique<TestStorage>(type_code::Integer, StorageKind::Storage, value);
        value = Make(Str(L"ab"));
        s = std::make_unique<TestStorage>(type_code::String, StorageKind::Storage, value);
        VariantClear(&value);
        value = Make(Str(L"3"));
        v = std::make_unique<TestStorage>(type_code::Variant, StorageKind::Storage, value);
        VariantClear(&value);
        V_VT(&value) = VT_DISPATCH;
        V_DISPATCH(&value) = nullptr;
        o = std::make_unique<TestStorage>(type_code::Object, StorageKind::Storage, value);
        t = std::make_unique<TestStorage>(kT.code, StorageKind::Storage, value, &kT);
        // The pointer to app goes in without AddRef, so this VARIANT must not be cleared
        // afterwards. That would release a reference it never took and upset the count of 2 the
        // member tests expect.
        V_VT(&value) = VT_DISPATCH;
        V_DISPATCH(&value) = &app;
        obj = std::make_unique<TestStorage>(type_code::Object, StorageKind::Storage, value);
        // The record is filled through raw offsets so that the element tests read data that the
        // code under test did not place itself.
        auto *bytes = static_cast<unsigned char *>(t->value()->Address());
        *reinterpret_cast<short *>(bytes) = 7;
        // The lower bound of b is 1, so b(2) is the second Long, at index 1.
        reinterpret_cast<long *>(bytes + 4)[1] = 22;
        *reinterpret_cast<BSTR *>(bytes + 16) = SysAllocString(L"in");
        // The first dimension varies fastest: m(1, 2) is at index 1 + 2 * 2 = 5, because the first
        // dimension has two elements.
        reinterpret_cast<short *>(bytes + 20)[1 + 2 * 2] = 5;
    }
    // NotFound leaves the factor untouched and lets the parser ask elsewhere, Failed means that an
    // error has already been reported, and Found hands over a new node. The name has been read by
    // now, so the current token is the one after it.
    Lookup Variable(ExpressionParser &parser, const NameToken &name, ExprNode **factor) override {
        struct { const wchar_t *name; TestStorage *storage; TypeCode type; } const vars[] = {
            {L"x", x.get(), type_code::Integer}, {L"s", s.get(), type_code::String},
            {L"v", v.get(), type_code::Variant}, {L"o", o.get(), type_code::Object},
            {L"obj", obj.get(), type_code::Object},
        };
        for (const auto &var : vars) {
            if (!Is(name, var.name)) continue;
            *factor = new VariableElement(var.name, var.storage->value(), var.type);
            return Lookup::Found;
        }
        if (!Is(name, L"t")) return Lookup::NotFound;
        *factor = new VariableElement(L"t", t->value(), kT.code);
        // A bare t is a valid factor here, and refusing it in t + 1 is left to the type check.
        // After a dot, the base element is handed on and replaced by the node for the whole chain;
        // null from there counts as a reported failure.
        if (parser.Tokens().Current() != Token::Dot) return Lookup::Found;
        *factor = ParseUserTypeElements(parser, *factor, &kT);
        return *factor ? Lookup::Found : Lookup::Failed;
    }
    Lookup DialogCall(ExpressionParser &, ExprNode **) override { return Lookup::NotFound; }
    // Parses an optional argument list in parentheses and builds the call. F without parentheses
    // becomes a call with no arguments, which runs to 0.
    Lookup Procedure(ExpressionParser &parser, const NameToken &name, ExprNode **factor) override {
        if (!Is(name, L"F")) return Lookup::NotFound;
        std::vector<ExprNode *> arguments;
        Lexer &lexer = parser.Tokens();
        if (lexer.Current() == Token::LeftParen) {
            lexer.Advance();
            // Shared by all arguments of the call, so that ParseArgument can refuse a positional
            // argument after a named one: F(a:=1, 2) gives 10512.
            bool named = false;
            for (int i = 0; lexer.Current() != Token::RightParen; ++i) {
                ExprNode *a = parser.ParseArgument(&signature, i, &named);
                if (!a) break;
                arguments.push_back(a);
                // The comma is consumed here, so an omitted argument is seen by the next
                // ParseArgument as a comma standing where its expression should be.
                if (lexer.Current() == Token::Comma) lexer.Advance();
                else if (lexer.Current() != Token::RightParen) parser.Report(ErrorCode::ExpectingComma);
                // The loop condition looks only for the right parenthesis, so a failure has to
                // leave the loop explicitly.
                if (parser.Failed()) break;
            }
            // No CallElement exists yet to own the arguments, so they must be destroyed here or
            // they would leak.
            if (parser.Failed()) {
                for (ExprNode *a : arguments) DestroyCode(a);
                return Lookup::Failed;
            }
            // Steps over the right parenthesis, so that the parser goes on with the token after
            // the call.
            lexer.Advance();
        }
        *factor = new CallElement(std::move(arguments));
        return Lookup::Found;
    }
    // There is no With block in these tests, so a leading dot is an error at once: .a gives 10609.
    // Reporting and answering Failed belong together.
    Lookup WithMember(ExpressionParser &parser, ExprNode **) override {
        parser.Report(ErrorCode::NotInWithBlock);
        return Lookup::Failed;
    }
    Lookup GlobalObject(ExpressionParser &, const NameToken &, ExprNode **) override {
        return Lookup::NotFound;
    }
    // The place where an unknown name ends: y + 1 gives 10608 from here, after the other lookups
    // have answered NotFound.
    Lookup ImplicitVariable(ExpressionParser &parser, const NameToken &, ExprNode **) override {
        parser.Report(ErrorCode::ExpectingExistingScalarVar);
        return Lookup::Failed;
    }

    TwoParameters signature;
    // Declared before the storages, so it is destroyed after them. The storage of obj refers to it
    // and would otherwise be left with a dangling pointer.
    MemberObject app;
    std::unique_ptr<TestStorage> x, s, v, o, t, obj;
};

// What one source expression compiled to: its listing, TypeCode and the value it
// pushes when run, or the compile error.
struct Compiled {
    // Both strings stay empty when nothing was compiled, and ExpectErrors relies on that for the
    // listing.
    std::string listing, value;
    TypeCode type = 0;
    int error = 0, column = -1;
};

// Keeps the low byte of each character, which is enough for the ASCII text of these cases. A null
// pointer gives an empty string.
std::string Narrow(const wchar_t *text) {
    std::string s;
    for (; text && *text; ++text) s += static_cast<char>(*text);
    return s;
}

// The value is text as Run returns it: a VARIANT type with its value, or "error" and the number
// when the run fails. An expression that fails only when run still has to list and type correctly.
struct ListingCase {
    const wchar_t *text;
    const char *listing;
    const char *value;
    TypeCode type;
};

// The compile-time type of arithmetic and comparisons over typed operands that are not folded. It
// leaves the exact type to the run: x + 6% has this type but runs to the Integer 27.
constexpr TypeCode kNumeric = type_code::AnyNumeric;

struct ErrorCase {
    const wchar_t *text;
    int error, column;
};

class ExpressionParserTest : public OperatorTest {
protected:
    // A required type of 0 means that any type will do. Lexer and parser report into the same
    // sink, so the first error is found whichever of them raised it. An expression that compiles
    // is also run and destroyed, so each case checks the stacks as well.
    Compiled Compile(const wchar_t *text, TypeCode required = 0, bool mustExist = true) {
        RecordingSink sink;
        Lexer lexer(sink);
        lexer.SetText(text);
        ExpressionParser parser(lexer, scope, sink);
        ExprNode *expression =
            required ? parser.ParseExpressionOfType(required) : parser.ParseExpression(mustExist);
        Compiled result;
        result.error = sink.FirstNumber();
        result.column = sink.FirstColumn();
        // The parser's own state has to agree with the sink: an error without Failed, or Failed
        // without an error, is a defect of its own.
        EXPECT_EQ(result.error != 0, parser.Failed()) << Narrow(text);
        if (!expression) return result;
        TextBuffer listing;
        expression->List(listing);
        result.listing = Narrow(listing.Text());
        result.type = expression->TypeOf();
        result.value = Run(expression);
        DestroyCode(expression);
        return result;
    }

    // Runs the expression and checks that it leaves exactly one value, whose popping
    // brings the ValueStack and the Arena back to where they were.
    std::string Run(ExprNode *expression) {
        // Taken before the run, because the stacks need not be empty. The checks below compare
        // against these levels and not against zero.
        uint32_t depth = current::valueStack->Depth(), used = current::arena->Used();
        bool complete = expression->Execute();
        int error = TakeError();
        if (error) {
            // A failed run may leave operands on the stack. Dropping them keeps one failing case
            // from disturbing the next, and the checks for a single value do not apply.
            current::valueStack->PopTo(depth);
            return "error " + std::to_string(error);
        }
        // Nothing in these expressions suspends, so a run without an error has to finish in this
        // one call.
        EXPECT_TRUE(complete);
        EXPECT_EQ(current::valueStack->Depth(), depth + 1);
        VARIANT value;
        VariantInit(&value);
        // The value has to be taken before the Pop, which may end the life of a temporary in the
        // Arena.
        current::valueStack->Top(1)->GetVariant(&value);
        current::valueStack->Pop();
        EXPECT_EQ(current::valueStack->Depth(), depth);
        EXPECT_EQ(current::arena->Used(), used);
        std::string text = Describe(value);
        VariantClear(&value);
        return text;
    }

    // Each case compiles without error to its listing, value and type.
    template <size_t N>
    void ExpectCompiled(const ListingCase (&cases)[N]) {
        for (const ListingCase &c : cases) {
            Compiled compiled = Compile(c.text);
            EXPECT_EQ(compiled.error, 0) << Narrow(c.text);
            EXPECT_EQ(compiled.listing, c.listing) << Narrow(c.text);
            EXPECT_EQ(compiled.value, c.value) << Narrow(c.text);
            EXPECT_EQ(compiled.type, c.type) << Narrow(c.text);
        }
    }
    // Each case reports its error at its column and compiles to nothing.
    template <size_t N>
    void ExpectErrors(const ErrorCase (&cases)[N]) {
        for (const ErrorCase &c : cases) {
            Compiled compiled = Compile(c.text);
            EXPECT_EQ(compiled.error, c.error) << Narrow(c.text);
            EXPECT_EQ(compiled.column, c.column) << Narrow(c.text);
            EXPECT_EQ(compiled.listing, "") << Narrow(c.text);
        }
    }

    // One scope serves all cases of a test, so a case that changed a variable would show up in the
    // cases after it.
    FakeScope scope;
};

TEST_F(ExpressionParserTest, PrecedenceFoldingAndListing) {
    // Folding joins constants only where they meet in the tree: 1 + 2 + x becomes 3% + x, but
    // x-1-1 is (x - 1) - 1 and stays whole. Parentheses survive around a folded constant. The
    // Integer product 21 * 2000 = 42000 exceeds 32767 and fails with 10062 when run, while a
    // Variant widens: "3" + 32767 gives the Long 32770.
    const ListingCase cases[] = {
        {L"1 + 2 * 3", "7%", "I2 7", type_code::Integer},
        {L"-2 ^ 2", "4#", "R8 4", type_code::Double},
        {L"2 ^ 3 ^ 2", "64#", "R8 64", type_code::Double},
        {L"Not 1 = 2", "True", "BOOL True", type_code::Boolean},
        {L"7 \\ 2", "3%", "I2 3", type_code::Integer},
        {L"-7 \\ 2", "-3%", "I2 -3", type_code::Integer},
        {L"-7 Mod 3", "-1%", "I2 -1", type_code::Integer},
        {L"\"a\" & \"b\"\"c\"", "\"ab\"\"c\"", "BSTR \"ab\"c\"", type_code::String},
        {L"Empty + 1", "1%", "I2 1", type_code::Variant},
        {L"Null + 1", "Null", "Null", type_code::Variant},
        {L"x + 2 * 3", "x + 6%", "I2 27", kNumeric},
        {L"x-1-1", "x - 1% - 1%", "I2 19", kNumeric},
        {L"1 + 2 + x", "3% + x", "I2 24", kNumeric},
        {L"x + (2 + 3)", "x + (5%)", "I2 26", kNumeric},
        {L"Not x = 2", "Not x = 2%", "BOOL True", kNumeric},
        {L"-x ^ 2", "-x ^ 2%", "R8 441", kNumeric},
        {L"(x + 1) * 2", "(x + 1%) * 2%", "I2 44", kNumeric},
        {L"x & \"a\"", "x & \"a\"", "BSTR \"21a\"", type_code::String},
        {L"s + \"c\"", "s + \"c\"", "BSTR \"abc\"", type_code::String},
        {L"s < \"b\"", "s < \"b\"", "BOOL True", kNumeric},
        {L"s Like \"a*\"", "s Like \"a*\"", "BOOL True", kNumeric},
        {L"v + 1", "v + 1%", "I2 4", type_code::Variant},
        {L"v + \"b\"", "v + \"b\"", "BSTR \"3b\"", type_code::Variant},
        {L"v & s", "v & s", "BSTR \"3ab\"", type_code::Variant},
        {L"o Is Nothing", "o Is Nothing", "BOOL True", kNumeric},
        {L"1 < 2 And x > 3", "True And x > 3%", "BOOL True", kNumeric},
        {L"x Mod 0", "x Mod 0%", "error 10061", kNumeric},
        {L"x * 2000", "x * 2000%", "error 10062", kNumeric},
        {L"F(1, 2) + 1", "F(1%, 2%) + 1%", "I4 22", kNumeric},
        {L"x", "x", "I2 21", type_code::Integer},
        {L"5", "5%", "I2 5", type_code::Integer},
        {L"v + 32767", "v + 32767%", "I4 32770", type_code::Variant},
    };
    ExpectCompiled(cases);
}

TEST_F(ExpressionParserTest, CompileErrors) {
    // Columns count from 0 and often show the token after the operand just read: y + 1 reports at
    // 2, where the plus stands, and s = 1 at 5, the end of the text. Folding makes 1 / 0 and 32767
    // + 1 compile errors, although x Mod 0 fails only when run.
    const ErrorCase cases[] = {
        {L"s = 1", 10538, 5},       {L"\"a\" * 2", 10538, 7},   {L"-\"a\"", 10538, 4},
        {L"x Like \"a\"", 10538, 10}, {L"v Like \"a\"", 10538, 10}, {L"x Is o", 10538, 6},
        {L"x +", 10537, 3},         {L"x * * 2", 10537, 4},     {L"", 10539, 1},
        {L"(x + 1", 10586, 6},      {L"1 / 0", 10061, 5},       {L"32767 + 1", 10062, 9},
        {L"y + 1", 10608, 2},       {L".a", 10609, 0},          {L"F(a:=1, 2)", 10512, 8},
        {L"F(zz:=1)", 10628, 2},    {L"F(a:=)", 10539, 5},
        // The rest of the check table: what a category refuses.
        {L"s + x", 10538, 5},       {L"s - s", 10538, 5},       {L"s And s", 10538, 7},
        {L"s Is v", 10538, 6},      {L"1 Like s", 10538, 8},    {L"Not s", 10538, 5},
        {L"t + 1", 10538, 5},       {L"x = s", 10538, 5},
        // `!` after a value that is neither a Variant nor an object.
        {L"x!y", 10080, 2},         {L"x !y", 10080, 2},        {L"s!y + 1", 10080, 2},
    };
    ExpectErrors(cases);
}

TEST_F(ExpressionParserTest, UserTypeElements) {
    // Bounds are checked when the expression runs, even for a constant index: t.b(4) compiles and
    // then fails with 10023. The listing uses the declared name and drops a matching type suffix,
    // so t.A% lists as t.a.
    const ListingCase cases[] = {
        {L"t.a + 1", "t.a + 1%", "I2 8", kNumeric},
        {L"t.A%", "t.a", "I2 7", type_code::Integer},
        {L"t.b(2)", "t.b(2%)", "I4 22", type_code::Long},
        {L"t.b(1 + 1) * 2", "t.b(2%) * 2%", "I4 44", kNumeric},
        {L"t.m(1, 2) * 2", "t.m(1%, 2%) * 2%", "I2 10", kNumeric},
        {L"t.inner.s & \"!\"", "t.inner.s & \"!\"", "BSTR \"in!\"", type_code::String},
        {L"t.b(4)", "t.b(4%)", "error 10023", type_code::Long},
        {L"t.m(2, 0)", "t.m(2%, 0%)", "error 10023", type_code::Integer},
    };
    ExpectCompiled(cases);
    // The number of indexes is checked while compiling: t.b and t.m(1) miss some and give 10586. A
    // suffix that contradicts the element's type gives 10580.
    const ErrorCase errors[] = {
        {L"t.zz", 10579, 2}, {L"t.a$", 10580, 4}, {L"t.b", 10586, 3}, {L"t.b(1", 10586, 5},
        {L"t.m(1)", 10586, 5}, {L"t.inner + 1", 10538, 11}, {L"t.b(\"x\")", 10080, 7},
    };
    ExpectErrors(errors);
}

TEST_F(ExpressionParserTest, MemberAccess) {
    // Members are resolved when run, so these compile as Variant, and an unknown member or
    // argument name is a run-time error, unlike F(zz:=1). Here names do place arguments: Add(b:=1,
    // a:=2) is 2 + 10 * 1 = 12. The rows with a key give the length of the key, so obj!abcd runs
    // to 4.
    const ListingCase cases[] = {
        {L"obj.Name", "obj.Name", "BSTR \"app\"", type_code::Variant},
        {L"obj.name & \"!\"", "obj.name & \"!\"", "BSTR \"app!\"", type_code::Variant},
        {L"obj.Add(1, 2) + 1", "obj.Add(1%, 2%) + 1%", "I4 22", type_code::Variant},
        {L"obj.Add(b:=1, a:=2)", "obj.Add(b:=1%, a:=2%)", "I4 12", type_code::Variant},
        {L"obj.Add(x, 0)", "obj.Add(x, 0%)", "I4 21", type_code::Variant},
        {L"obj!abcd", "obj!abcd", "I2 4", type_code::Variant},
        {L"obj![a b]", "obj![a b]", "I2 3", type_code::Variant},
        {L"obj(\"xyz\")", "obj(\"xyz\")", "I2 3", type_code::Variant},
        {L"obj.Nope", "obj.Nope", "error 10091", type_code::Variant},
        {L"o.Name", "o.Name", "error 10094", type_code::Variant},
        {L"obj.Add(zz:=1, a:=2)", "obj.Add(zz:=1%, a:=2%)", "error 10099", type_code::Variant},
    };
    ExpectCompiled(cases);
    const ErrorCase errors[] = {
        {L"obj.", 10550, 4}, {L"obj.Add(a:=1, 2)", 10512, 14}, {L"obj(\"a\")!+", 10528, 9},
        {L"obj.Add(1", 10586, 9},
    };
    ExpectErrors(errors);
    EXPECT_EQ(scope.app.refs, 2u);  // the variable's own reference only
}

// In a call statement the last member takes arguments without parentheses.
TEST_F(ExpressionParserTest, MemberCallStatementArguments) {
    // A chain that ends in a key is no call, so !k and .Add(1)!k are refused. In .Name = 1 parsing
    // stops before the equals sign without an error and leaves the rest unread.
    struct { const wchar_t *text; const char *listing; int error; } const cases[] = {
        {L".Add 1, 2", "obj.Add 1%, 2%", 0},
        {L".Add(3, 0)", "obj.Add(3%, 0%)", 0},
        {L"!k 1", "", 10511},
        {L"!k", "", 10080},
        {L".Add(1)!k", "", 10080},
        {L".Name = 1", "obj.Name", 0},
    };
    for (const auto &c : cases) {
        RecordingSink sink;
        Lexer lexer(sink);
        lexer.SetText(c.text);
        ExpressionParser parser(lexer, scope, sink);
        // The text holds only what follows the object, so the element for obj is built by hand and
        // handed to the parser.
        ExprNode *base = new VariableElement(L"obj", scope.obj->value(), type_code::Object);
        ExprNode *call = ParseMemberAccess(parser, base, MemberContext::Call);
        EXPECT_EQ(sink.FirstNumber(), c.error) << Narrow(c.text);
        if (!call) continue;
        TextBuffer listing;
        call->List(listing);
        EXPECT_EQ(Narrow(listing.Text()), c.listing);
        // A call used as a statement has no type, although its run still leaves one value, which
        // Run checks and pops.
        EXPECT_EQ(call->TypeOf(), 0);
        EXPECT_NE(Run(call), "") << Narrow(c.text);
        DestroyCode(call);
    }
}

// obj.Name = value: the value runs first, then the chain puts it; the stack is left as
// it was found.
TEST_F(ExpressionParserTest, MemberAssignmentPutsTheValue) {
    // Mode 2 lists as a plain assignment and puts the property; mode 3 lists with Set and puts it
    // by reference. The last row names a member that cannot be assigned, so app must not record a
    // put.
    struct { const wchar_t *target, *value; int mode; const char *listing; WORD flags; int error; } const cases[] = {
        {L"obj.Name", L"\"new\" & x", 2, "obj.Name = \"new\" & x", DISPATCH_PROPERTYPUT, 0},
        {L"obj.Name", L"5", 3, "Set obj.Name = 5%", DISPATCH_PROPERTYPUTREF, 0},
        {L"obj.Add", L"1", 2, "obj.Add = 1%", 0, 10091},
    };
    for (const auto &c : cases) {
        // app is shared by the rows. Without this reset, the failing row would see the flags of
        // the row before it.
        scope.app.name.clear();
        scope.app.lastPutFlags = 0;
        RecordingSink sink;
        Lexer lexer(sink);
        ExpressionParser parser(lexer, scope, sink);
        lexer.SetText(c.target);
        ExprNode *target = parser.ParseExpression(true);
        // The same lexer and parser read a second text. The target is complete by then and does
        // not depend on the first one.
        lexer.SetText(c.value);
        ExprNode *value = parser.ParseExpression(true);
        ASSERT_TRUE(target && value) << Narrow(c.target);
        // The assignment takes over both nodes, so destroying it at the end of the row is the only
        // cleanup needed.
        CodeObject *assignment = target->MakeAssignment(c.mode, value);
        ASSERT_NE(assignment, nullptr);
        TextBuffer listing;
        assignment->List(listing);
        EXPECT_EQ(Narrow(listing.Text()), c.listing);
        uint32_t depth = current::valueStack->Depth();
        assignment->Execute();
        EXPECT_EQ(TakeError(), c.error) << Narrow(c.target);
        // This holds for the failing row too: its value has already run when the put fails, and
        // must not stay behind.
        EXPECT_EQ(current::valueStack->Depth(), depth);
        EXPECT_EQ(scope.app.lastPutFlags, c.flags);
        if (!c.error) EXPECT_EQ(Narrow(scope.app.name.c_str()), c.mode == 3 ? "5" : "new21");
        DestroyCode(assignment);
    }
    EXPECT_EQ(scope.app.refs, 2u);
}

TEST_F(ExpressionParserTest, RequiredTypes) {
    // Numbers convert among themselves and a Variant is left to the run, but a String for an
    // Integer, or an Integer for a String, is refused with 10080.
    struct { const wchar_t *text; TypeCode type; int error; } const cases[] = {
        {L"x + 1", type_code::Long, 0},   {L"s", type_code::Integer, 10080},
        {L"x", type_code::String, 10080}, {L"v", type_code::String, 0},
        {L"s & x", type_code::String, 0}, {L"o", type_code::Object, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(Compile(c.text, c.type).error, c.error) << Narrow(c.text);
}

TEST_F(ExpressionParserTest, AbsentExpressionIsNotAnErrorUnlessRequired) {
    // With mustExist false the parser answers null and reports nothing; the same empty text gives
    // 10539 when an expression is required.
    Compiled compiled = Compile(L"", 0, false);
    EXPECT_EQ(compiled.error, 0);
    EXPECT_EQ(compiled.listing, "");
}

TEST_F(ExpressionParserTest, DeepNestingReportsInsteadOfExhaustingTheStack) {
    // Each parenthesis nests the parser one level deeper, so it needs a limit of its own and
    // reports 10539 on reaching it.
    std::wstring text(5000, L'(');
    text += L"1";
    text += std::wstring(5000, L')');
    EXPECT_EQ(Compile(text.c_str()).error, 10539);
    // Signs are not subject to that limit. An even number of them folds back to 1 without an
    // error.
    std::wstring unary(5000, L'-');
    unary += L"1";
    Compiled compiled = Compile(unary.c_str());
    EXPECT_EQ(compiled.error, 0);
    EXPECT_EQ(compiled.value, "I2 1");
}

TEST_F(ExpressionParserTest, CompactFormsForShortExpressions) {
    // Form 0 is the bare element, 1 one operator on a variable, 2 two simple operands with one
    // operator, and 3 the general form. A second operator already needs the general form, and so
    // does (x) + 1, because the parentheses are kept for the listing.
    struct { const wchar_t *text; int form; } const cases[] = {
        {L"x + 1", 2}, {L"1 + x", 2}, {L"x * x", 2}, {L"-x", 1}, {L"Not x", 1},
        {L"x + 1 + 1", 3}, {L"(x) + 1", 3}, {L"x", 0},
    };
    for (const auto &c : cases) {
        RecordingSink sink;
        Lexer lexer(sink);
        lexer.SetText(c.text);
        ExpressionParser parser(lexer, scope, sink);
        ExprNode *expression = parser.ParseExpression(true);
        ASSERT_NE(expression, nullptr) << Narrow(c.text);
        int form = dynamic_cast<UnaryVariableExpression *>(expression)    ? 1
                   : dynamic_cast<BinaryOperandsExpression *>(expression) ? 2
                   : dynamic_cast<Expression *>(expression)               ? 3
                                                                          : 0;
        EXPECT_EQ(form, c.form) << Narrow(c.text);
        // Run for its checks of the stacks; the value itself is covered by the other tests.
        Run(expression);
        DestroyCode(expression);
    }
}

TEST_F(ExpressionParserTest, NamedAndOmittedArguments) {
    // CallElement weighs arguments as written, so F(b:=2, a:=1) gives 2 + 10 * 1 = 12. The value
    // thus shows that the parser kept the source order.
    const ListingCase cases[] = {
        {L"F(1, b:=2)", "F(1%, b:=2%)", "I4 21", type_code::Long},
        {L"F(b:=2, a:=1)", "F(b:=2%, a:=1%)", "I4 12", type_code::Long},
        {L"F(, 3)", "F(, 3%)", "I4 30", type_code::Long},
    };
    ExpectCompiled(cases);
}

TEST_F(ExpressionParserTest, ArgumentLists) {
    // A list ends without an error at a colon, at a comment or at a token that cannot continue it,
    // so 1 2 yields one argument. A trailing comma demands another expression, and the failure
    // leaves the vector empty.
    struct { const wchar_t *text; int count, error; } const cases[] = {
        {L"1, x, \"a\"", 3, 0}, {L"", 0, 0}, {L"x : y = 1", 1, 0}, {L"x ' note", 1, 0},
        {L"1,", 0, 10539}, {L"1 2", 1, 0},
    };
    for (const auto &c : cases) {
        RecordingSink sink;
        Lexer lexer(sink);
        lexer.SetText(c.text);
        ExpressionParser parser(lexer, scope, sink);
        std::vector<ExprNode *> arguments;
        bool ok = parser.ParseArgumentList(arguments);
        EXPECT_EQ(ok, c.error == 0) << Narrow(c.text);
        EXPECT_EQ(sink.FirstNumber(), c.error) << Narrow(c.text);
        EXPECT_EQ(static_cast<int>(arguments.size()), c.count) << Narrow(c.text);
        // On success the arguments belong to the caller.
        for (ExprNode *a : arguments) DestroyCode(a);
    }
}

}  // namespace
}  // namespace qv
