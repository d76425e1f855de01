// The builtin framework: row validity, the registry's builtin tables, argument binding
// by the signature text, `$` and type characters, folding of pure calls, listings,
// the instruction statement and the framework's own errors (10900 to 10902).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "builtins/builtin_families.h"
#include "macros/keyword_families.h"
#include "language/builtin_call.h"
#include "core/current.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "expression_fakes.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/keyword_registry.h"
#include "values_test_support.h"

namespace qv::testing {
namespace {

// ---- Row validity, checked at compile time. ----

constexpr BuiltinDescriptor kValidRow = {Token::Abs, type_code::Variant, "?&", OptionalArgument(1),
                                         NotImplemented};
// One character of the signature text stands for one argument, so the length of the text is the
// argument count; this row goes beyond the limit.
constexpr BuiltinDescriptor kTooManyArguments = {Token::Abs, type_code::Variant,
                                                 "????????????????", 0, NotImplemented};
// Positions count from zero: OptionalArgument(1) marks the second argument, and a one-character
// signature has only the first.
constexpr BuiltinDescriptor kOptionalBeyondCount = {Token::Abs, type_code::Variant, "?",
                                                    OptionalArgument(1), NotImplemented};
constexpr BuiltinDescriptor kUnknownCharacter = {Token::Abs, type_code::Variant, "?x", 0,
                                                 NotImplemented};
constexpr BuiltinDescriptor kNoRoutine = {Token::Abs, type_code::Variant, "?", 0, nullptr};
// A zero result type marks an instruction, which leaves no value behind. The same row is therefore
// valid or invalid depending on the kind of list it stands in.
constexpr BuiltinDescriptor kInstructionRow = {Token::Beep, 0, "", 0, NotImplemented};

static_assert(BuiltinRowValid(kValidRow, false));
static_assert(!BuiltinRowValid(kTooManyArguments, false));
static_assert(!BuiltinRowValid(kOptionalBeyondCount, false));
static_assert(!BuiltinRowValid(kUnknownCharacter, false));
static_assert(!BuiltinRowValid(kNoRoutine, false));
static_assert(BuiltinRowValid(kInstructionRow, true));
static_assert(!BuiltinRowValid(kInstructionRow, false), "an instruction row in a function list");
static_assert(!BuiltinRowValid(kValidRow, true), "a function row in an instruction list");

// Without the empty closing row, a walk that stops at a zero token, like the registry loops below,
// would run past the end of the array.
constexpr BuiltinDescriptor kUnterminated[] = {kValidRow};
constexpr BuiltinDescriptor kTerminated[] = {kValidRow, {}};
static_assert(!BuiltinListValid(kUnterminated, false));
static_assert(BuiltinListValid(kTerminated, false));

static_assert(ArgumentKindType('/') == type_code::AnyNumeric);
static_assert(ArgumentKindType('s') == WithDimensions(type_code::String, 1));
// Both ends are included: positions 1 to 3 set the bits 2 + 4 + 8 = 14, which is 0x000E.
static_assert(OptionalArguments(1, 3) == 0x000E);

using BuiltinFrameworkTest = ValueTest;

// Pointers are compared, so the registry has to hand out the very descriptor of the registration
// list, not a copy with equal content.
TEST_F(BuiltinFrameworkTest, RegistryHoldsEveryRowUnderItsToken) {
    const KeywordRegistry *registry = Registry();
    ASSERT_NE(registry, nullptr);
    int functions = 0;
    for (auto list = BuiltinFunctionRegistrations(); *list; ++list)
        for (auto entry = *list; entry->token; ++entry, ++functions) {
            EXPECT_EQ(registry->BuiltinForValue(entry->token), entry->descriptor)
                << Narrow(TokenText(entry->token));
            EXPECT_NE(entry->descriptor->result, 0) << Narrow(TokenText(entry->token));
        }
    // A floor on the count keeps the test from passing on lists that are empty or cut short, where
    // the loop would check little or nothing.
    EXPECT_GE(functions, 60);
    for (auto list = BuiltinInstructionRegistrations(); *list; ++list)
        for (auto entry = *list; entry->token; ++entry) {
            EXPECT_EQ(registry->BuiltinForStatement(entry->token), entry->descriptor);
            EXPECT_EQ(entry->descriptor->result, 0);
        }
    // Error has both rows: a value finds the function, a statement the instruction.
    EXPECT_EQ(registry->BuiltinForValue(static_cast<int>(Token::Error))->result, type_code::String);
    EXPECT_EQ(registry->BuiltinForStatement(static_cast<int>(Token::Error))->result, 0);
    // A value lookup still finds the instruction row of Randomize; the zero result is what tells
    // the caller that it cannot serve as a value. The parse table expects error 10581 for that
    // use.
    EXPECT_EQ(registry->BuiltinForValue(static_cast<int>(Token::Randomize))->result, 0);
    EXPECT_EQ(registry->BuiltinForValue(static_cast<int>(Token::DDEExecute)), nullptr);
}

TEST_F(BuiltinFrameworkTest, CallBuiltinRefusesBrokenRows) {
    Value *result = PushDefault(type_code::Variant);
    Value *none[kMaxBuiltinArguments] = {};
    struct { BuiltinDescriptor row; Value *result; int error; } cases[] = {
        {kNoRoutine, result, 10901},
        {kInstructionRow, result, 10900},
        {kValidRow, result, 10902},
        {kInstructionRow, nullptr, 10902},
    };
    // A row without a routine gives 10901, and a result slot handed to a row without a result
    // gives 10900. In the last two cases row and slot agree, so the call gets as far as
    // NotImplemented, which raises 10902.
    for (const auto &c : cases) {
        CallBuiltin(c.row, none, c.result);
        EXPECT_EQ(TakeError(), c.error);
    }
    // The one result slot served the whole table, so it is popped once, after the loop.
    StackPop();
}

// VT_EMPTY stands for a name without a type character, and a result of 0 means the character is
// refused. Asc takes `%`, its own type, but not `&`, which the parse table below sees as error
// 10523.
TEST_F(BuiltinFrameworkTest, ResultTypeOfTypeCharacters) {
    const BuiltinDescriptor &left = *FindBuiltinFunction(Token::Left);
    const BuiltinDescriptor &asc = *FindBuiltinFunction(Token::Asc);
    const BuiltinDescriptor &chr = *FindBuiltinFunction(Token::Chr);
    EXPECT_EQ(BuiltinResultType(left, VT_EMPTY), type_code::Variant);
    EXPECT_EQ(BuiltinResultType(left, VT_BSTR), type_code::String);
    EXPECT_EQ(BuiltinResultType(left, VT_I2), 0);
    EXPECT_EQ(BuiltinResultType(asc, VT_I2), type_code::Integer);
    EXPECT_EQ(BuiltinResultType(asc, VT_I4), 0);
    EXPECT_EQ(BuiltinResultType(chr, VT_BSTR), type_code::String);
}

// Variables s (String "abcdef"), n (Integer 2), v (Variant Null); names of builtins are
// builtin calls; anything else is refused.
class BuiltinScope : public ExpressionScope {
public:
    BuiltinScope() {
        VARIANT value = Make(Str(L"abcdef"));
        s = std::make_unique<TestStorage>(type_code::String, StorageKind::Storage, value);
        // The string VARIANT owns memory and has to be cleared before the variable is reused. An
        // Integer or Null holds nothing to free, so the later values are simply overwritten.
        VariantClear(&value);
        value = Make(I2(2));
        n = std::make_unique<TestStorage>(type_code::Integer, StorageKind::Storage, value);
        value = Make(kNull);
        v = std::make_unique<TestStorage>(type_code::Variant, StorageKind::Storage, value);
    }
    // Names are matched by length and first character, so the token text need not end in a null. A
    // match hands the parser a new node that points into this scope's storage.
    Lookup Variable(ExpressionParser &, const NameToken &name, ExprNode **factor) override {
        struct { const wchar_t *name; TestStorage *storage; TypeCode type; } const vars[] = {
            {L"s", s.get(), type_code::String},
            {L"n", n.get(), type_code::Integer},
            {L"v", v.get(), type_code::Variant},
        };
        for (const auto &var : vars) {
            if (name.length != 1 || name.text[0] != var.name[0]) continue;
            *factor = new Variable_(var.name, var.storage->value(), var.type);
            return Lookup::Found;
        }
        return Lookup::NotFound;
    }
    Lookup DialogCall(ExpressionParser &, ExprNode **) override { return Lookup::NotFound; }
    // Names that are not variables end up here, which puts the real builtin parser under test
    // while the rest of the scope stays fake.
    Lookup Procedure(ExpressionParser &parser, const NameToken &name, ExprNode **factor) override {
        return ParseBuiltinFactor(parser, name, factor);
    }
    Lookup WithMember(ExpressionParser &, ExprNode **) override { return Lookup::NotFound; }
    Lookup GlobalObject(ExpressionParser &, const NameToken &, ExprNode **) override {
        return Lookup::NotFound;
    }
    // Failed is returned together with a reported error, unlike NotFound, which reports nothing.
    // An unknown name therefore shows up in the sink instead of quietly becoming a variable.
    Lookup ImplicitVariable(ExpressionParser &parser, const NameToken &, ExprNode **) override {
        parser.Report(ErrorCode::ExpectingExistingScalarVar);
        return Lookup::Failed;
    }

    // Parsed nodes keep raw pointers to these slots, so the scope must outlive any expression
    // built with it. Compile keeps to this by destroying the tree before it returns.
    std::unique_ptr<TestStorage> s, n, v;

private:
    // The node offers no constant value of its own, so a call with one of these variables among
    // its arguments stays unfolded and runs at execution time.
    class Variable_ final : public ExprNode {
    public:
        Variable_(const wchar_t *name, Value *storage, TypeCode type)
            : name_(name), storage_(storage), type_(type) {}
        bool Execute() override { return current::valueStack->Push(storage_); }
        void List(TextBuffer &out) const override { out.Append(name_); }
        TypeCode TypeOf() const override { return type_; }
        int ElementClass() const override { return kOperandElement; }

    private:
        const wchar_t *name_;
        Value *storage_;
        TypeCode type_;
    };
};

// When the parse yields no expression, only the error is filled in and the other fields keep their
// defaults.
struct Compiled {
    std::string listing, value;
    TypeCode type = 0;
    int error = 0;
    bool folded = false;
};

class BuiltinParseTest : public ValueTest {
protected:
    // Parses the text, reads listing, type and folding from the tree, then runs and destroys it. A
    // non-null constant value means that the whole expression collapsed into a constant while
    // parsing. Compile errors come from the sink and run errors from Run, so the two cannot be
    // confused.
    Compiled Compile(const wchar_t *text) {
        RecordingSink sink;
        Lexer lexer(sink);
        lexer.SetText(text);
        ExpressionParser parser(lexer, scope, sink);
        ExprNode *expression = parser.ParseExpression(true);
        Compiled result;
        result.error = sink.FirstNumber();
        if (!expression) return result;
        TextBuffer listing;
        expression->List(listing);
        result.listing = Narrow(listing.Text());
        result.type = expression->TypeOf();
        result.folded = expression->ConstantValue() != nullptr;
        result.value = Run(expression);
        DestroyCode(expression);
        return result;
    }

    // Runs the code and describes its outcome, then returns the stack to the depth it had before.
    // Expressions must leave exactly one value and statements none; the depth is not checked after
    // an error, since a failed run may stop with a partial stack.
    std::string Run(CodeObject *code, bool value = true) {
        int depth = StackDepth();
        code->Execute();
        // Taken before the stack is looked at: it decides whether there is a result to read, and
        // it keeps the error from being seen by the next case.
        int error = TakeError();
        std::string text;
        if (error) {
            text = "error " + std::to_string(error);
        } else if (value) {
            EXPECT_EQ(StackDepth(), depth + 1);
            VARIANT v;
            VariantInit(&v);
            StackTop()->GetVariant(&v);
            text = Describe(v);
            VariantClear(&v);
        } else {
            EXPECT_EQ(StackDepth(), depth);
            text = "none";
        }
        StackPop(StackDepth() - depth);
        return text;
    }

    BuiltinScope scope;
};

struct ParseCase {
    const wchar_t *text;
    int error;             // the compile error, 0 for none
    const char *listing;
    const char *value;     // Describe of the value or "error N" of the run
    bool folded;
};

// With s = "abcdef" and n = 2, variables keep a call from folding. Mid(s, 0) therefore compiles
// and fails with 10619 when run, while Mid("abc", 0) is evaluated during parsing and gives the
// same number as a compile error. Error$(10061) stays a call although its argument is constant.
// Listings show the type the parser gave a literal, so 1 comes back as 1%.
TEST_F(BuiltinParseTest, BindingFoldingAndListing) {
    const ParseCase cases[] = {
        {L"Left(\"abcdef\", 2)", 0, "\"ab\"", "BSTR \"ab\"", true},
        {L"Left$(\"abcdef\", 2)", 0, "\"ab\"", "BSTR \"ab\"", true},
        {L"Left(s, n)", 0, "Left(s, n)", "BSTR \"ab\"", false},
        {L"Left$(v, 1)", 0, "Left$(v, 1%)", "error 10075", false},
        {L"Left(v, 1)", 0, "Left(v, 1%)", "Null", false},
        {L"InStr(\"abcbc\", \"bc\")", 0, "2&", "I4 2", true},
        {L"InStr(n, s, \"c\")", 0, "InStr(n, s, \"c\")", "I4 3", false},
        {L"InStr(s, \"c\")", 0, "InStr(s, \"c\")", "I4 3", false},
        {L"Choose(n, , s)", 0, "Choose(n, , s)", "BSTR \"abcdef\"", false},
        {L"Choose(1, , s)", 0, "Choose(1%, , s)", "Null", false},
        {L"Mid(s, n)", 0, "Mid(s, n)", "BSTR \"bcdef\"", false},
        {L"Mid(s, 0)", 0, "Mid(s, 0%)", "error 10619", false},
        {L"Asc%(\"A\") + 1", 0, "66%", "I2 66", true},
        {L"Len(s)", 0, "Len(s)", "I4 6", false},
        {L"Str(5)", 0, "\" 5\"", "BSTR \" 5\"", true},
        {L"Rnd", 0, "Rnd", "", false},
        {L"Rnd()", 0, "Rnd", "", false},
        {L"Err", 0, "Err", "I4 0", false},
        {L"Error$(10061)", 0, "Error$(10061%)", "BSTR \"Divide by zero.\"", false},
        {L"Mid(\"abc\", 0)", 10619, "", "", false},
        {L"Sqr(-1)", 10060, "", "", false},
        {L"Left(\"abc\")", 10500, "", "", false},
        {L"Left(1, 2)", 10500, "", "", false},
        {L"Left(\"a\", 1, 2)", 10019, "", "", false},
        {L"Asc&(\"A\")", 10523, "", "", false},
        {L"Randomize", 10581, "", "", false},
        {L"Left(s, 1", 10586, "", "", false},
        {L"Left(s, )", 10539, "", "", false},
    };
    for (const ParseCase &c : cases) {
        Compiled got = Compile(c.text);
        std::string source = Narrow(c.text);
        EXPECT_EQ(got.error, c.error) << source;
        if (c.error) continue;
        EXPECT_EQ(got.listing, c.listing) << source;
        EXPECT_EQ(got.folded, c.folded) << source;
        // An empty expectation skips the check, as for Rnd, whose value depends on the state of
        // the generator.
        if (c.value[0]) EXPECT_EQ(got.value, c.value) << source;
    }
}

TEST_F(BuiltinParseTest, BlockedBuiltinsReport10540) {
    ASSERT_NE(current::compiler, nullptr);
    // The block list belongs to the shared compiler, so it has to be cleared again before the test
    // ends, or later tests would find Left blocked. The last line confirms that the clearing took
    // effect.
    current::compiler->Blocked().Block(Token::Left);
    EXPECT_EQ(Compile(L"Left(s, 1)").error, 10540);
    EXPECT_EQ(Compile(L"Right(s, 1)").error, 0);
    current::compiler->Blocked().Clear();
    EXPECT_EQ(Compile(L"Left(s, 1)").error, 0);
}

// The static type matters here, not the value: a bare Left is a Variant because it may have to
// pass Null on, and the `$` form gives that up for a String.
TEST_F(BuiltinParseTest, DollarFormsAreStrings) {
    EXPECT_EQ(Compile(L"Left$(s, 1)").type, type_code::String);
    EXPECT_EQ(Compile(L"Left(s, 1)").type, type_code::Variant);
    EXPECT_EQ(Compile(L"Trim$(s)").type, type_code::String);
    EXPECT_EQ(Compile(L"Chr$(65)").type, type_code::String);
}

TEST_F(BuiltinParseTest, InstructionsParseWithoutParentheses) {
    // The text holds the arguments alone, because the row is passed to the parser directly. With n
    // = 2, "n + 3" raises error 5, which shows that the argument is evaluated when the statement
    // runs. A missing argument gives 10500 and a surplus one 10019, both while parsing.
    struct { Token token; const wchar_t *text; int error; const char *listing; const char *run; } cases[] = {
        {Token::Error, L"10061", 0, "Error 10061%", "error 10061"},
        {Token::Error, L"n + 3", 0, "Error n + 3%", "error 5"},
        {Token::Error, L"-1", 0, "Error -1%", "error 10062"},
        {Token::Error, L"", 10500, "", ""},
        {Token::Randomize, L"", 0, "Randomize", "none"},
        {Token::Randomize, L"1", 10019, "", ""},
    };
    for (const auto &c : cases) {
        RecordingSink sink;
        Lexer lexer(sink);
        lexer.SetText(c.text);
        ExpressionParser parser(lexer, scope, sink);
        Statement *statement = ParseBuiltinInstruction(parser, *FindBuiltinInstruction(c.token));
        std::string source = Narrow(TokenText(c.token)) + " " + Narrow(c.text);
        EXPECT_EQ(sink.FirstNumber(), c.error) << source;
        if (!statement) continue;
        TextBuffer listing;
        statement->List(listing);
        EXPECT_EQ(Narrow(listing.Text()), c.listing) << source;
        EXPECT_EQ(Run(statement, false), c.run) << source;
        DestroyCode(statement);
    }
}

}  // namespace
}  // namespace qv::testing
