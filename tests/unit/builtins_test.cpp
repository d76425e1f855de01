// Builtin routines run through their call element: constant arguments of their own
// type (or Variants), omitted positions, adaptation to the signature, the result
// slot, Null and Empty, `$` forms and the errors each raises.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "builtins/builtin_families.h"
#include "macros/keyword_families.h"
#include "language/builtin_call.h"
#include "builtins/builtin_support.h"
#include "builtins/calendar.h"
#include "engine/constant_node.h"
#include "core/current.h"
#include "values/value_stack.h"
#include "language/expression.h"
#include "values/user_type.h"
#include "values_test_support.h"

namespace qv::testing {
namespace {

// One argument: a constant of the value's own type, a Variant constant, or omitted.
struct Arg {
    // Make turns this into a VARIANT when the call is built; it is ignored when the argument is
    // omitted.
    V value;
    // Null and Empty have no type of their own among the constants, so cases that use them go
    // through a Variant. For other values the flag shows whether a routine treats a Variant like
    // the plain type.
    bool variant = false;
    bool omitted = false;
};
Arg A(V v) { return {v}; }
Arg AV(V v) { return {v, true}; }
// Leaves the slot null, which is how a call sees a skipped position; the Empty value is just a
// filler.
const Arg kOmit = {kEmpty, false, true};

// With dollar set the same row is called for a String result, so a Null that the plain form passes
// on becomes error 10075.
struct Case {
    Token token;
    std::vector<Arg> args;
    std::string expected;   // Describe of the result, "error N", or "none"
    bool dollar = false;
};

class BuiltinsTest : public ValueTest {
protected:
    // Runs token's function row (instruction row with instruction set) on the arguments;
    // dollar asks for the `$` form's String result.
    std::string Call(Token token, std::vector<Arg> args, bool dollar = false,
                     bool instruction = false) {
        // A token can have both rows, as Error does, so the caller has to say which one is meant.
        const BuiltinDescriptor *row =
            instruction ? FindBuiltinInstruction(token) : FindBuiltinFunction(token);
        if (!row) return "no row";
        // The slots cover the maximum number of arguments and start out null, so positions after
        // the last given argument count as omitted, just like kOmit.
        std::vector<ExprNode *> slots(kMaxBuiltinArguments, nullptr);
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i].omitted) continue;
            VARIANT value = Make(args[i].value);
            TypeCode type = args[i].variant ? type_code::Variant : ConstantTypeOf(V_VT(&value));
            slots[i] = ConstantNode::Create(type, value);
            VariantClear(&value);
        }
        // VT_BSTR is the type behind the `$` character. Without it the row's own result type is
        // used, and that is 0 for an instruction.
        TypeCode result = dollar ? BuiltinResultType(*row, VT_BSTR) : row->result;
        BuiltinCallNode *call = BuiltinCallNode::Create(row, result, dollar, slots.data());
        if (!call) return "no call";
        int before = StackDepth();
        bool complete = call->Execute();
        // The error is taken before the result is looked at: after a failure the slot has no
        // meaning, and a pending error would spill into the next case.
        int error = TakeError();
        std::string text;
        if (error) {
            text = "error " + std::to_string(error);
        } else if (!result) {
            // An instruction has no value to describe, so the return of Execute is reported
            // instead; false means that it stopped before it was complete.
            text = complete ? "none" : "suspended";
        } else {
            EXPECT_EQ(StackDepth(), before + 1) << "one result expected";
            VARIANT value;
            VariantInit(&value);
            StackTop()->GetVariant(&value);
            text = Describe(value);
            VariantClear(&value);
        }
        // Pops back to the recorded depth instead of popping a fixed count, so an error that left
        // no result, or more than one slot, does not unbalance the next case.
        StackPop(StackDepth() - before);
        DestroyCode(call);
        return text;
    }

    void RunCases(const std::vector<Case> &cases) {
        for (const Case &c : cases)
            EXPECT_EQ(Call(c.token, c.args, c.dollar), c.expected)
                << Narrow(TokenText(c.token)) << (c.dollar ? "$" : "") << " case with "
                << c.args.size() << " arguments";
    }
};

// The macro takes one argument, so callers put the vector in a second pair of parentheses. Without
// it, the commas between the braces would split the list into several macro arguments.
#define RUN_CASES(cases) RunCases(cases)

// Builds the text Describe gives for a String, quotes included, so an empty string is `BSTR ""`
// and differs from an empty std::string.
std::string S(const char *text) { return std::string("BSTR \"") + text + "\""; }

// Asc of an empty text is 0, not an error. Hex and Oct show a negative Long as its 32 bits: -1
// becomes eight F digits, or eleven octal digits that begin with 3, because only two bits remain
// for the first one.
TEST_F(BuiltinsTest, CharacterCodesAndBases) {
    RUN_CASES((std::vector<Case>{
        {Token::Asc, {A(Str(L"AB"))}, "I2 65"},
        {Token::Asc, {A(Str(L""))}, "I2 0"},
        {Token::Asc, {AV(kNull)}, "error 10075"},
        {Token::Chr, {A(I2(97))}, S("a")},
        {Token::Hex, {A(I4(-1))}, S("FFFFFFFF")},
        {Token::Hex, {A(I4(0))}, S("0")},
        {Token::Hex, {A(I2(255))}, S("FF")},
        {Token::Oct, {A(I4(8))}, S("10")},
        {Token::Oct, {A(I4(-1))}, S("37777777777")},
        {Token::Hex, {A(Str(L"x"))}, "error 10080"},
    }));
}

// Positions count from one. Searching "abcbc" for "bc" from 3 skips the match at 2 and finds the
// one at 4. A start beyond the text gives 0, a negative start counts as the beginning, and an
// empty pattern is found at the start itself. The start may be left out by shifting the two texts
// forward or by an omitted first slot. The comparison respects case.
TEST_F(BuiltinsTest, InStrPositions) {
    RUN_CASES((std::vector<Case>{
        {Token::InStr, {A(Str(L"abcbc")), A(Str(L"bc"))}, "I4 2"},
        {Token::InStr, {A(I2(3)), A(Str(L"abcbc")), A(Str(L"bc"))}, "I4 4"},
        {Token::InStr, {A(I2(6)), A(Str(L"abcbc")), A(Str(L"bc"))}, "I4 0"},
        {Token::InStr, {A(I2(3)), A(Str(L"abcbc")), A(Str(L""))}, "I4 3"},
        {Token::InStr, {A(I2(-4)), A(Str(L"abc")), A(Str(L"a"))}, "I4 1"},
        {Token::InStr, {A(Str(L"abc")), A(Str(L"C"))}, "I4 0"},
        {Token::InStr, {AV(kNull), A(Str(L"a"))}, "Null"},
        {Token::InStr, {A(Str(L"a")), AV(kNull)}, "Null"},
        {Token::InStr, {A(Str(L"abc")), A(Str(L"c"))}, "I4 3"},
        {Token::InStr, {kOmit, A(Str(L"abcb")), A(Str(L"b"))}, "I4 2"},
    }));
}

// Only spaces are trimmed, so tabs at the ends survive. Null passes through the plain form, but
// not through `$`, whose String result cannot hold it. A number in a Variant is turned into text
// first.
TEST_F(BuiltinsTest, CaseAndTrimming) {
    RUN_CASES((std::vector<Case>{
        {Token::LCase, {A(Str(L"AbC1"))}, S("abc1")},
        {Token::UCase, {A(Str(L"AbC1"))}, S("ABC1")},
        {Token::UCase, {AV(kNull)}, "Null"},
        {Token::UCase, {AV(kNull)}, "error 10075", true},
        {Token::LTrim, {A(Str(L"  a b  "))}, S("a b  ")},
        {Token::RTrim, {A(Str(L"  a b  "))}, S("  a b")},
        {Token::Trim, {A(Str(L"  a b  "))}, S("a b")},
        {Token::Trim, {A(Str(L"\ta\t"))}, S("\ta\t")},
        {Token::Trim, {A(Str(L"   "))}, S("")},
        {Token::Trim, {AV(kNull)}, "Null"},
        {Token::LCase, {AV(I2(5))}, S("5")},
    }));
}

// In a double-byte code page the trail byte of U+30A2 is 0x41, the byte of "A": the case
// change must not touch it. Latin letters around it still change.
TEST_F(BuiltinsTest, CaseChangeKeepsDoubleByteCharacters) {
    // The literals are split after the escape because a hex escape takes in as many hex digits as
    // follow, and both b and B are hex digits.
    struct { const wchar_t *text; bool upper; const wchar_t *expected; } cases[] = {
        {L"a\x30A2" L"b", true, L"A\x30A2" L"B"},
        {L"A\x30A2" L"B", false, L"a\x30A2" L"b"},
    };
    for (const auto &c : cases) {
        BSTR text = SysAllocString(c.text);
        // The code page is passed in, so the outcome does not depend on the system the test runs
        // on.
        BSTR changed = builtins::ChangeTextCase(text, c.upper, 932);
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(std::wstring(changed, SysStringLen(changed)), std::wstring(c.expected))
            << "upper " << c.upper << ": " << Narrow(changed);
        SysFreeString(changed);
        SysFreeString(text);
    }
}

// Lengths are clipped instead of refused: too large a count gives the whole text and a negative
// one gives an empty text. The start of Mid counts from one, so 7 in a six-character text gives an
// empty text, while 0 is error 10619. From 5 with length 9, only the two characters "ef" are left.
TEST_F(BuiltinsTest, LeftRightMid) {
    RUN_CASES((std::vector<Case>{
        {Token::Left, {A(Str(L"abc")), A(I2(2))}, S("ab")},
        {Token::Left, {A(Str(L"abc")), A(I2(5))}, S("abc")},
        {Token::Left, {A(Str(L"abc")), A(I2(-1))}, S("")},
        {Token::Left, {AV(kNull), A(I2(1))}, "Null"},
        {Token::Left, {AV(kNull), A(I2(1))}, "error 10075", true},
        {Token::Left, {A(Str(L"abc")), A(I2(1))}, S("a"), true},
        {Token::Right, {A(Str(L"abc")), A(I2(2))}, S("bc")},
        {Token::Right, {A(Str(L"abc")), A(I4(9))}, S("abc")},
        {Token::Mid, {A(Str(L"abcdef")), A(I2(3)), A(I2(2))}, S("cd")},
        {Token::Mid, {A(Str(L"abcdef")), A(I2(3))}, S("cdef")},
        {Token::Mid, {A(Str(L"abcdef")), A(I2(7))}, S("")},
        {Token::Mid, {A(Str(L"abcdef")), A(I2(2)), A(I2(-1))}, S("")},
        {Token::Mid, {A(Str(L"abcdef")), A(I2(5)), A(I2(9))}, S("ef")},
        {Token::Mid, {A(Str(L"abcdef")), A(I2(0))}, "error 10619"},
        {Token::Mid, {AV(kNull), A(I2(1))}, "Null"},
        {Token::Left, {A(Str(L"abc")), A(Str(L"x"))}, "error 10080"},
    }));
}

// String repeats the first character of a text, so "xy" three times gives "xxx", while a number is
// taken as a character code. Len tells Null, which it passes on, from Empty, which has length 0.
TEST_F(BuiltinsTest, LenSpaceString) {
    RUN_CASES((std::vector<Case>{
        {Token::Len, {A(Str(L"abc"))}, "I4 3"},
        {Token::Len, {A(Str(L""))}, "I4 0"},
        {Token::Len, {AV(kNull)}, "Null"},
        {Token::Len, {AV(kEmpty)}, "I4 0"},
        {Token::Space, {A(I2(3))}, S("   ")},
        {Token::Space, {A(I2(-3))}, S("")},
        {Token::String, {A(I2(3)), A(Str(L"xy"))}, S("xxx")},
        {Token::String, {A(I2(2)), A(I2(65))}, S("AA")},
        {Token::String, {A(I2(2)), AV(kNull)}, "Null"},
        {Token::String, {A(I2(-1)), A(Str(L"x"))}, S("")},
        {Token::String, {A(I2(2)), A(Str(L"x"))}, S("xx"), true},
    }));
}

TEST_F(BuiltinsTest, LenOfFixedStringAndUserType) {
    // Byte, Long, a String * 10 and an Integer array 1 To 3: 1 + 4 + 10 + 6 characters'
    // worth, without the alignment padding of the declared size.
    UserTypeElement elements[4] = {};
    elements[0] = {L"b", 0, type_code::Byte, 0, {}, {}, nullptr};
    elements[1] = {L"n", 4, type_code::Long, 0, {}, {}, nullptr};
    elements[2] = {L"s", 8, FixedStringCode(10), 0, {}, {}, nullptr};
    elements[3] = {L"a", 28, type_code::Integer, 1, {1}, {3}, nullptr};
    // The offsets include padding: the Long starts at 4 after a single byte, the ten wide
    // characters fill 8 to 28, and the array ends at 34, rounded up to 36. Len must give neither
    // 36 nor the byte total of 31, because the fixed string counts as 10.
    UserTypeLayout layout = {L"Rec", UserTypeCode(1), 36, 4, elements};
    // The storage is given the address of the layout, which points on to the elements. Both are
    // declared earlier and so outlive it.
    Storage record(UserTypeCode(1), &layout);
    Storage fixed(FixedStringCode(4));
    const BuiltinDescriptor *row = FindBuiltinFunction(Token::Len);
    ASSERT_NE(row, nullptr);
    struct { Value *argument; const char *expected; } cases[] = {
        {record.get(), "I4 21"},
        {fixed.get(), "I4 4"},
    };
    // Call can only build constants from VARIANTs, so these storage slots are handed to the
    // routine directly, with a result slot pushed by hand.
    for (const auto &c : cases) {
        Value *result = PushDefault(type_code::Variant);
        Value *arguments[1] = {c.argument};
        CallBuiltin(*row, arguments, result);
        VARIANT value;
        VariantInit(&value);
        result->GetVariant(&value);
        EXPECT_EQ(Describe(value), c.expected);
        VariantClear(&value);
        StackPop();
        EXPECT_EQ(TakeError(), 0);
    }
}

// Str keeps a leading space where a minus sign would stand, and drops the zero before the point
// only for positive values. Val skips blanks even inside a number and stops at the first character
// that does not fit, so " 12 34abc" is 1234 and "1.2.3" is 1.2. D works like E, and an exponent
// without digits is dropped. In the last case the run of zeros uses up the characters that are
// read, so the final 3 is lost. The long fraction is how the double nearest 0.15 prints with 17
// digits.
TEST_F(BuiltinsTest, StrAndVal) {
    RUN_CASES((std::vector<Case>{
        {Token::Str, {A(I2(5))}, S(" 5")},
        {Token::Str, {A(I2(-5))}, S("-5")},
        {Token::Str, {A(R8(0.5))}, S(" .5")},
        {Token::Str, {A(R8(-0.5))}, S("-0.5")},
        {Token::Str, {AV(Str(L"12"))}, S(" 12")},
        {Token::Str, {AV(kNull)}, "error 10075"},
        {Token::Val, {A(Str(L" 12 34abc"))}, "R8 1234"},
        {Token::Val, {A(Str(L"1.5e2x"))}, "R8 150"},
        {Token::Val, {A(Str(L"1.5 E -1"))}, "R8 0.14999999999999999"},
        {Token::Val, {A(Str(L"2e"))}, "R8 2"},
        {Token::Val, {A(Str(L"1d2"))}, "R8 100"},
        {Token::Val, {A(Str(L"5 D -1"))}, "R8 0.5"},
        {Token::Val, {A(Str(L"abc"))}, "R8 0"},
        {Token::Val, {A(Str(L"-.5"))}, "R8 -0.5"},
        {Token::Val, {A(Str(L"."))}, "R8 0"},
        {Token::Val, {A(Str(L"-"))}, "R8 0"},
        {Token::Val, {A(Str(L"&H"))}, "R8 0"},
        {Token::Val, {A(Str(L"&o17x"))}, "R8 15"},
        {Token::Val, {A(Str(L"1.2.3"))}, "R8 1.2"},
        {Token::Val, {A(Str(L"0000000000000000000000000000123"))}, "R8 12"},
    }));
}

// The expected text is worked out at run time, because the outcome of converting "&H1F" is left to
// the platform: either its value or error 10080. The spaced text with trailing letters must come
// to the same as the compact one.
TEST_F(BuiltinsTest, ValOfHexTextIsThePlatformConversion) {
    VARIANT text = Make(Str(L"&H1F"));
    VARIANT platform;
    VariantInit(&platform);
    HRESULT hr = VariantChangeType(&platform, &text, 0, VT_R8);
    VariantClear(&text);
    std::string expected = SUCCEEDED(hr) ? Describe(platform) : "error 10080";
    EXPECT_EQ(Call(Token::Val, {A(Str(L" & h 1F zz"))}), expected);
}

TEST_F(BuiltinsTest, EnvironAndCommand) {
    _putenv("QV_BUILTIN_TEST=seven");
    EXPECT_EQ(Call(Token::Environ, {A(Str(L"QV_BUILTIN_TEST"))}), S("seven"));
    EXPECT_EQ(Call(Token::Environ, {A(Str(L"QV_BUILTIN_UNDEFINED"))}), S(""));
    // A variable the host sets through the system, not the run-time library, counts too.
    SetEnvironmentVariableW(L"QV_BUILTIN_HOST", L"set by host");
    EXPECT_EQ(Call(Token::Environ, {A(Str(L"QV_BUILTIN_HOST"))}), S("set by host"));
    std::string entry;
    // Entries are numbered from one and an index past the last gives an empty string, so the loop
    // ends even if the variable is not found. The entry starts as a plain empty string, which
    // differs from S(""), so the first pass always runs.
    for (long n = 1; entry != S(""); ++n) {
        entry = Call(Token::Environ, {A(I4(n))});
        if (entry == S("QV_BUILTIN_HOST=set by host")) break;
    }
    EXPECT_EQ(entry, S("QV_BUILTIN_HOST=set by host"));
    // A null value removes the variable, so it does not stay in the environment of the test
    // process.
    SetEnvironmentVariableW(L"QV_BUILTIN_HOST", nullptr);
    EXPECT_EQ(Call(Token::Environ, {A(I2(0))}), "error 10620");
    EXPECT_EQ(Call(Token::Environ, {A(I2(-2))}), "error 10620");
    // Too large an index is the normal end of the list and gives an empty string; zero and
    // negative ones are error 10620.
    EXPECT_EQ(Call(Token::Environ, {A(I4(1000000))}), S(""));
    std::string first = Call(Token::Environ, {A(I2(1))});
    EXPECT_NE(first.find('='), std::string::npos) << first;
    EXPECT_EQ(Call(Token::Command, {}), S(""));
}

// Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2, so 32767.5 rounds to 32768 and
// overflows an Integer. CByte refuses the Integer -1 but turns True into 255. CBool looks at the
// value before any rounding, so -0.5 is True. Day 2958465 is the last of the year 9999, and the
// day after it overflows.
TEST_F(BuiltinsTest, Conversions) {
    RUN_CASES((std::vector<Case>{
        {Token::CInt, {A(R8(2.5))}, "I2 3"},
        {Token::CInt, {A(R8(-2.5))}, "I2 -2"},
        {Token::CInt, {A(R8(32767.5))}, "error 10062"},
        {Token::CInt, {A(Str(L"12"))}, "I2 12"},
        {Token::CInt, {AV(kNull)}, "error 10075"},
        {Token::CInt, {A(Str(L"x"))}, "error 10080"},
        {Token::CLng, {A(R8(2.5))}, "I4 3"},
        {Token::CLng, {A(R8(3e9))}, "error 10062"},
        {Token::CByte, {A(I2(255))}, "UI1 255"},
        {Token::CByte, {A(I2(256))}, "error 10062"},
        {Token::CByte, {A(I2(-1))}, "error 10062"},
        {Token::CByte, {A(Bool(true))}, "UI1 255"},
        {Token::CByte, {AV(Bool(true))}, "UI1 255"},
        {Token::CByte, {A(Bool(false))}, "UI1 0"},
        {Token::CBool, {A(I2(0))}, "BOOL False"},
        {Token::CBool, {A(R8(-0.5))}, "BOOL True"},
        {Token::CSng, {A(R8(1.5))}, "R4 1.5"},
        {Token::CDbl, {A(Str(L"1.5"))}, "R8 1.5"},
        {Token::CCur, {A(R8(1.5))}, "CY 1.5000"},
        {Token::CDate, {A(R8(2958465))}, "DATE 2958465"},
        {Token::CDate, {A(R8(2958466))}, "error 10062"},
        {Token::CVDate, {A(I2(1))}, "DATE 1"},
        {Token::CStr, {A(I2(5))}, S("5")},
        {Token::CVar, {A(I2(5))}, "I2 5"},
        {Token::CVar, {AV(kNull)}, "Null"},
    }));
}

TEST_F(BuiltinsTest, ErrorValuesConvertAsTheirNumber) {
    // An error value carries its number in the low 16 bits of the SCODE. The cast to SCODE makes
    // the code negative, and the double holds it exactly.
    const double code5 = static_cast<double>(static_cast<SCODE>(0x80040005));
    const double code0 = static_cast<double>(static_cast<SCODE>(0x80040000));
    const double code32768 = static_cast<double>(static_cast<SCODE>(0x80048000));
    // Conversions use the low word without a sign: 0x80048000 gives 32768, which fits a Long but
    // overflows an Integer, and number 0 converts to False. CVErr takes 65536 and -1 as overflow,
    // since neither fits that word, and gives an existing error value back unchanged.
    RUN_CASES((std::vector<Case>{
        {Token::CVErr, {A(I2(5))}, "ERROR " + std::to_string(static_cast<long>(code5))},
        {Token::CVErr, {AV(Err(code5))}, "ERROR " + std::to_string(static_cast<long>(code5))},
        {Token::CVErr, {A(I4(65536))}, "error 10062"},
        {Token::CVErr, {A(I2(-1))}, "error 10062"},
        {Token::CVErr, {A(Str(L"x"))}, "error 10080"},
        {Token::CStr, {AV(Err(code5))}, S("Error 5")},
        {Token::CBool, {AV(Err(code0))}, "BOOL False"},
        {Token::CBool, {AV(Err(code5))}, "BOOL True"},
        {Token::CInt, {AV(Err(code5))}, "I2 5"},
        {Token::CInt, {AV(Err(code32768))}, "error 10062"},
        {Token::CLng, {AV(Err(code32768))}, "I4 32768"},
        {Token::CDbl, {AV(Err(code5))}, "R8 5"},
        {Token::CByte, {AV(Err(code5))}, "UI1 5"},
    }));
}

TEST_F(BuiltinsTest, ArrayOfArguments) {
    const BuiltinDescriptor *row = FindBuiltinFunction(Token::Array);
    ASSERT_NE(row, nullptr);
    Value *result = PushDefault(type_code::Variant);
    VARIANT one = Make(I2(1)), text = Make(Str(L"b"));
    // The result slot was pushed first, so the two argument slots above it can be popped after the
    // call while the result stays in place.
    Value *first = PushVariant(&one);
    Value *third = PushVariant(&text);
    // The null in the middle is an omitted argument. It still takes up an element, which comes out
    // Empty, so the array runs from 0 to 2.
    Value *arguments[kMaxBuiltinArguments] = {first, nullptr, third};
    CallBuiltin(*row, arguments, result);
    StackPop(2);
    VariantClear(&one);
    VariantClear(&text);
    VARIANT *array = result->VariantStorage();
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(V_VT(array), VT_ARRAY | VT_VARIANT);
    LONG low = -1, high = -1;
    SafeArrayGetLBound(V_ARRAY(array), 1, &low);
    SafeArrayGetUBound(V_ARRAY(array), 1, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2);
    VARIANT *elements = static_cast<VARIANT *>(V_ARRAY(array)->pvData);
    EXPECT_EQ(Describe(elements[0]), "I2 1");
    EXPECT_EQ(Describe(elements[1]), "Empty");
    EXPECT_EQ(Describe(elements[2]), S("b"));
    StackPop();

    // Without arguments the result is still an array, but with no elements, and not Empty or an
    // error.
    result = PushDefault(type_code::Variant);
    Value *none[kMaxBuiltinArguments] = {};
    CallBuiltin(*row, none, result);
    ASSERT_EQ(V_VT(result->VariantStorage()), VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(V_ARRAY(result->VariantStorage())->rgsabound[0].cElements, 0u);
    StackPop();
    EXPECT_EQ(TakeError(), 0);
}

// Abs of the lowest Integer or Long has no positive counterpart in its type, and the result is not
// widened, so it overflows. True counts as -1, which gives Abs 1 and Sgn -1. Int rounds down and
// Fix towards zero, so -2.5 becomes -3 and -2, and both keep the type of a number or date. Null
// passes through Abs, Int and Fix, but Sgn raises 10075.
TEST_F(BuiltinsTest, AbsSgnIntFix) {
    RUN_CASES((std::vector<Case>{
        {Token::Abs, {A(I2(-32768))}, "error 10062"},
        {Token::Abs, {A(I4(-2147483648.0))}, "error 10062"},
        {Token::Abs, {AV(I2(-5))}, "I2 5"},
        {Token::Abs, {A(R8(-2.5))}, "R8 2.5"},
        {Token::Abs, {A(R4(-1.5))}, "R4 1.5"},
        {Token::Abs, {A(Cy(-1.25))}, "CY 1.2500"},
        {Token::Abs, {AV(kNull)}, "Null"},
        {Token::Abs, {AV(kEmpty)}, "I2 0"},
        {Token::Abs, {A(Bool(true))}, "I2 1"},
        {Token::Abs, {A(U1(7))}, "I2 7"},
        {Token::Abs, {A(Dt(-3))}, "DATE 3"},
        {Token::Abs, {AV(Str(L"-4"))}, "R8 4"},
        {Token::Abs, {AV(Str(L"4"))}, "I2 4"},
        {Token::Abs, {AV(Str(L"x"))}, "error 10080"},
        {Token::Sgn, {A(Bool(true))}, "I2 -1"},
        {Token::Sgn, {AV(kNull)}, "error 10075"},
        {Token::Sgn, {A(R8(-3))}, "I2 -1"},
        {Token::Sgn, {A(R8(0))}, "I2 0"},
        {Token::Sgn, {A(Cy(2))}, "I2 1"},
        {Token::Sgn, {AV(kEmpty)}, "I2 0"},
        {Token::Sgn, {A(U1(9))}, "I2 1"},
        {Token::Int, {A(R8(-2.5))}, "R8 -3"},
        {Token::Fix, {A(R8(-2.5))}, "R8 -2"},
        {Token::Int, {A(R8(2.5))}, "R8 2"},
        {Token::Int, {AV(kNull)}, "Null"},
        {Token::Fix, {AV(kNull)}, "Null"},
        {Token::Int, {A(R4(-2.5))}, "R4 -3"},
        {Token::Int, {A(Cy(-2.5))}, "CY -3.0000"},
        {Token::Fix, {A(Cy(-2.5))}, "CY -2.0000"},
        {Token::Int, {A(Cy(2.9999))}, "CY 2.0000"},
        {Token::Int, {A(I2(7))}, "I2 7"},
        {Token::Int, {A(Dt(1.75))}, "DATE 1"},
        {Token::Fix, {AV(Str(L"-7.5"))}, "R8 -7"},
    }));
}

// Arguments outside the domain and results outside the range share error 10060: Sqr(-1) and Log(0)
// have no real value, and Exp(1000) is too large for a Double.
TEST_F(BuiltinsTest, LibraryFunctions) {
    RUN_CASES((std::vector<Case>{
        {Token::Sqr, {A(I2(4))}, "R8 2"},
        {Token::Sqr, {A(I2(-1))}, "error 10060"},
        {Token::Log, {A(I2(0))}, "error 10060"},
        {Token::Log, {A(I2(1))}, "R8 0"},
        {Token::Exp, {A(I2(0))}, "R8 1"},
        {Token::Exp, {A(I2(1000))}, "error 10060"},
        {Token::Cos, {A(I2(0))}, "R8 1"},
        {Token::Sin, {A(I2(0))}, "R8 0"},
        {Token::Tan, {A(I2(0))}, "R8 0"},
        {Token::Atn, {A(I2(0))}, "R8 0"},
        {Token::Atn, {A(Str(L"x"))}, "error 10080"},
    }));
}

TEST_F(BuiltinsTest, RndSequenceAndRandomize) {
    // Seed 1 gives 41 and 18467, the first two numbers of the C run-time library's rand for that
    // seed. Dividing by 32767, the largest number rand returns, makes 1.0 a possible result, which
    // is why the range check below includes it.
    SeedRandom(1);
    EXPECT_EQ(Call(Token::Rnd, {}), "R8 " + Describe(R8(41.0 / 32767)).substr(3));
    // The argument does not reseed the generator: the call simply gives the next number of the
    // sequence.
    EXPECT_EQ(Call(Token::Rnd, {A(I2(5))}), "R8 " + Describe(R8(18467.0 / 32767)).substr(3));
    // After Randomize the sequence is no longer known, so only the type and range of the next
    // number can be checked.
    EXPECT_EQ(Call(Token::Randomize, {}, false, true), "none");
    std::string after = Call(Token::Rnd, {});
    EXPECT_EQ(after.substr(0, 3), "R8 ");
    double value = atof(after.c_str() + 3);
    EXPECT_GE(value, 0.0);
    EXPECT_LE(value, 1.0);
}

// Red is the lowest byte and blue the third: RGB(1, 2, 3) is 1 + 2 * 256 + 3 * 65536 = 197121.
// QBColor 9 is pure blue, 255 * 65536 = 16711680. Values outside 0 to 255, or 0 to 15 for QBColor,
// are refused with 10620 and not clipped.
TEST_F(BuiltinsTest, Colours) {
    RUN_CASES((std::vector<Case>{
        {Token::QBColor, {A(I2(7))}, "I4 12895428"},
        {Token::QBColor, {A(I2(0))}, "I4 0"},
        {Token::QBColor, {A(I2(9))}, "I4 16711680"},
        {Token::QBColor, {A(I2(16))}, "error 10620"},
        {Token::QBColor, {A(I2(-1))}, "error 10620"},
        {Token::RGB, {A(I2(255)), A(I2(0)), A(I2(0))}, "I4 255"},
        {Token::RGB, {A(I2(1)), A(I2(2)), A(I2(3))}, "I4 197121"},
        {Token::RGB, {A(I2(256)), A(I2(0)), A(I2(0))}, "error 10620"},
        {Token::RGB, {A(I2(0)), A(I2(0)), A(I2(-1))}, "error 10620"},
    }));
}

// Empty counts as numeric but an empty string does not, and a date is not numeric although it is
// stored as a number. IsMissing is True for a slot that was left out.
TEST_F(BuiltinsTest, Predicates) {
    RUN_CASES((std::vector<Case>{
        {Token::IsNull, {AV(kNull)}, "BOOL True"},
        {Token::IsNull, {A(I2(0))}, "BOOL False"},
        {Token::IsEmpty, {AV(kEmpty)}, "BOOL True"},
        {Token::IsEmpty, {A(Str(L""))}, "BOOL False"},
        {Token::IsNumeric, {A(Str(L"1e3"))}, "BOOL True"},
        {Token::IsNumeric, {A(Str(L""))}, "BOOL False"},
        {Token::IsNumeric, {AV(kEmpty)}, "BOOL True"},
        {Token::IsNumeric, {A(Dt(1))}, "BOOL False"},
        {Token::IsDate, {A(Dt(1))}, "BOOL True"},
        {Token::IsDate, {A(I2(1))}, "BOOL False"},
        {Token::IsError, {AV(Err(static_cast<SCODE>(0x80040005)))}, "BOOL True"},
        {Token::IsError, {A(I2(1))}, "BOOL False"},
        {Token::IsObject, {A(I2(1))}, "BOOL False"},
        {Token::IsArray, {A(I2(1))}, "BOOL False"},
        {Token::IsMissing, {kOmit}, "BOOL True"},
        {Token::IsMissing, {A(I2(1))}, "BOOL False"},
    }));
}

// VarType gives the VARIANT type number itself, such as VT_BSTR = 8 or VT_UI1 = 17.
TEST_F(BuiltinsTest, VarTypeAndTypeName) {
    RUN_CASES((std::vector<Case>{
        {Token::VarType, {A(I2(5))}, "I2 2"},
        {Token::VarType, {A(Str(L"a"))}, "I2 8"},
        {Token::VarType, {AV(kNull)}, "I2 1"},
        {Token::VarType, {AV(kEmpty)}, "I2 0"},
        {Token::VarType, {A(U1(1))}, "I2 17"},
        {Token::TypeName, {A(I2(5))}, S("Integer")},
        {Token::TypeName, {AV(kNull)}, S("Null")},
        {Token::TypeName, {AV(kEmpty)}, S("Empty")},
        {Token::TypeName, {A(Cy(1))}, S("Currency")},
        {Token::TypeName, {A(Bool(false))}, S("Boolean")},
        {Token::TypeName, {AV(Err(static_cast<SCODE>(0x80040005)))}, S("Error")},
    }));
}

TEST_F(BuiltinsTest, VarTypeAndTypeNameOfArraysAndObjects) {
    SAFEARRAY *array = SafeArrayCreateVector(VT_I2, 0, 2);
    VARIANT holder;
    VariantInit(&holder);
    V_VT(&holder) = VT_ARRAY | VT_I2;
    V_ARRAY(&holder) = array;
    VARIANT nothing;
    VariantInit(&nothing);
    V_VT(&nothing) = VT_DISPATCH;
    // An object type with a null pointer is a valid value; TypeName must answer "Nothing" without
    // calling into an object.
    V_DISPATCH(&nothing) = nullptr;
    FakeObject object;
    VARIANT some;
    VariantInit(&some);
    V_VT(&some) = VT_DISPATCH;
    // The pointer is borrowed from the local object without adding a reference, so this VARIANT
    // must not be cleared. Only the one holding the array is cleared at the end, which frees the
    // array.
    V_DISPATCH(&some) = &object;
    // The type number of an array is VT_ARRAY plus the element type, here 8192 + 2 = 8194.
    struct { Token token; const VARIANT *value; const char *expected; } cases[] = {
        {Token::TypeName, &holder, "BSTR \"Integer()\""},
        {Token::VarType, &holder, "I2 8194"},
        {Token::IsArray, &holder, "BOOL True"},
        {Token::TypeName, &nothing, "BSTR \"Nothing\""},
        {Token::TypeName, &some, "BSTR \"Object\""},
        {Token::IsObject, &some, "BOOL True"},
        {Token::VarType, &some, "I2 9"},
    };
    for (const auto &c : cases) {
        const BuiltinDescriptor *row = FindBuiltinFunction(c.token);
        ASSERT_NE(row, nullptr);
        Value *result = PushDefault(row->result);
        Value *argument = PushVariant(c.value);
        Value *arguments[1] = {argument};
        CallBuiltin(*row, arguments, result);
        // Pops the argument alone; the result was pushed before it and is read while still on the
        // stack.
        StackPop();
        VARIANT value;
        VariantInit(&value);
        result->GetVariant(&value);
        EXPECT_EQ(Describe(value), c.expected) << Narrow(TokenText(c.token));
        VariantClear(&value);
        StackPop();
        EXPECT_EQ(TakeError(), 0);
    }
    VariantClear(&holder);
}

TEST_F(BuiltinsTest, BoundsOfArrays) {
    SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, -1}};   // the last dimension first: (-1 To 0, 1 To 3)
    VARIANT holder;
    VariantInit(&holder);
    V_VT(&holder) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&holder) = SafeArrayCreate(VT_VARIANT, 2, bounds);
    VARIANT number = Make(I2(1));
    // Dimension 0 in this table means that the argument is left out, and the call then answers for
    // the dimension 1 To 3. The other one has two elements from -1, so its upper bound is -1 + 2 -
    // 1 = 0. A dimension that does not exist gives 10023, and a value that is no array gives
    // 10080.
    struct { Token token; const VARIANT *value; long dimension; const char *expected; } cases[] = {
        {Token::LBound, &holder, 0, "I4 1"},
        {Token::UBound, &holder, 0, "I4 3"},
        {Token::LBound, &holder, 2, "I4 -1"},
        {Token::UBound, &holder, 2, "I4 0"},
        {Token::UBound, &holder, 3, "error 10023"},
        {Token::LBound, &holder, -1, "error 10023"},
        {Token::LBound, &number, 0, "error 10080"},
    };
    for (const auto &c : cases) {
        const BuiltinDescriptor *row = FindBuiltinFunction(c.token);
        ASSERT_NE(row, nullptr);
        Value *result = PushDefault(row->result);
        Value *argument = PushVariant(c.value);
        Value *dimension = c.dimension ? PushLong(c.dimension) : nullptr;
        Value *arguments[2] = {argument, dimension};
        CallBuiltin(*row, arguments, result);
        // The dimension takes up a stack slot only when it was given, so the number of slots to
        // pop depends on it.
        StackPop(dimension ? 2 : 1);
        int error = TakeError();
        VARIANT value;
        VariantInit(&value);
        result->GetVariant(&value);
        std::string got = error ? "error " + std::to_string(error) : Describe(value);
        EXPECT_EQ(got, c.expected) << Narrow(TokenText(c.token)) << " " << c.dimension;
        VariantClear(&value);
        StackPop();
    }
    VariantClear(&holder);
}

// The index of Choose counts from one and is rounded, so 1.5 picks the second choice. An index out
// of range and a choice left out both give Null without an error. IIf takes a number as its
// condition, but Null is error 10075.
TEST_F(BuiltinsTest, Choices) {
    RUN_CASES((std::vector<Case>{
        {Token::IIf, {A(Bool(true)), A(I2(1)), A(I2(2))}, "I2 1"},
        {Token::IIf, {A(I2(0)), A(I2(1)), A(Str(L"b"))}, S("b")},
        {Token::IIf, {AV(kNull), A(I2(1)), A(I2(2))}, "error 10075"},
        {Token::Choose, {A(I2(2)), A(Str(L"a")), A(Str(L"b")), A(Str(L"c"))}, S("b")},
        {Token::Choose, {A(I2(4)), A(Str(L"a")), A(Str(L"b")), A(Str(L"c"))}, "Null"},
        {Token::Choose, {A(I2(0)), A(Str(L"a"))}, "Null"},
        {Token::Choose, {A(I2(2)), A(Str(L"a")), kOmit, A(Str(L"c"))}, "Null"},
        {Token::Choose, {A(R8(1.5)), A(Str(L"a")), A(Str(L"b"))}, S("b")},
    }));
}

TEST_F(BuiltinsTest, ErrorFunctionsAndInstruction) {
    RUN_CASES((std::vector<Case>{
        {Token::Error, {A(I4(10080))}, S("Type mismatch.")},
        {Token::Error, {A(I4(-1))}, "error 10062"},
        {Token::Error, {A(I4(65536))}, "error 10062"},
        {Token::Err, {}, "I4 0"},
    }));
    // The function only looks up the message for a number, while the instruction raises that
    // number as an error. A negative number is an overflow in both.
    EXPECT_EQ(Call(Token::Error, {A(I4(10061))}, false, true), "error 10061");
    EXPECT_EQ(Call(Token::Error, {A(I4(-3))}, false, true), "error 10062");
}

// The clock builtins read the local time through the reader the test installs: 1996-01-02
// 13:05:09.250, day 35066.
void KnownMoment(SYSTEMTIME *now) {
    *now = {};
    now->wYear = 1996;
    now->wMonth = 1;
    now->wDay = 2;
    now->wHour = 13;
    now->wMinute = 5;
    now->wSecond = 9;
    now->wMilliseconds = 250;
}

void Midnight(SYSTEMTIME *now) {
    // The date stays as it was, so Now must give the whole number 35066 and Time must give 0.
    KnownMoment(now);
    now->wHour = now->wMinute = now->wSecond = now->wMilliseconds = 0;
}

class ClockTest : public BuiltinsTest {
protected:
    // The reader is shared by the whole process, so it is removed here, which also happens when an
    // assertion has ended the test early.
    void TearDown() override {
        SetClockReader(nullptr);
        BuiltinsTest::TearDown();
    }
};

TEST_F(ClockTest, ClockFunctionsReadTheInstalledClock) {
    SetClockReader(KnownMoment);
    // A time is a fraction of a day. The seconds add up to 46800 + 300 + 9.25 = 47109.25, which is
    // also what Timer has to return.
    double time = (13 * 3600 + 5 * 60 + 9.25) / 86400.0;
    char now[64], timeOnly[64];
    // Seventeen significant digits identify a double exactly, so comparing the texts is as strict
    // as comparing the values.
    snprintf(now, sizeof now, "DATE %.17g", 35066 + time);
    snprintf(timeOnly, sizeof timeOnly, "DATE %.17g", time);
    RUN_CASES((std::vector<Case>{
        {Token::Date, {}, "DATE 35066"},
        {Token::Now, {}, now},
        {Token::Time, {}, timeOnly},
        {Token::Timer, {}, "R4 47109.25"},
        {Token::Date, {}, S("1/2/1996"), true},
        {Token::Time, {}, S("1:05:09 PM"), true},
    }));
    SetClockReader(Midnight);
    RUN_CASES((std::vector<Case>{
        {Token::Timer, {}, "R4 0"},
        {Token::Time, {}, "DATE 0"},
        {Token::Now, {}, "DATE 35066"},
    }));
}

// Every day of the range comes back from its civil date, one weekday after the day
// before, and the day of the year counts from January 1.
TEST(Calendar, DayNumbersRoundTripOverTheWholeRange) {
    using namespace calendar;
    // The end day is exclusive: it is the day after the last day of the year 9999.
    int64_t first = static_cast<int64_t>(kFirstDay), end = static_cast<int64_t>(kEndDay);
    EXPECT_EQ(DayNumber(100, 1, 1), first);
    EXPECT_EQ(DayNumber(9999, 12, 31) + 1, end);
    int failures = 0;
    // Stops after five failures, so a broken conversion does not flood the log with millions of
    // lines.
    for (int64_t day = first; day < end && failures < 5; ++day) {
        CivilDate c = DateOfDay(day);
        // Weekdays run from 1 to 7, so the remainder turns the 7 of the day before into 1. On the
        // first pass the day before lies outside the range, and Weekday still has to give the
        // right answer for it.
        bool ok = DayNumber(c.year, c.month, c.day) == day && c.day <= DaysInMonth(c.year, c.month) &&
                  Weekday(day) == (Weekday(day - 1) % 7) + 1 &&
                  DayOfYear(day) == static_cast<int>(day - DayNumber(c.year, 1, 1)) + 1;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "day " << day << " is " << c.year << "-" << c.month << "-" << c.day;
        }
    }
}

// A time made from whole seconds reads back as those seconds, and one that rounds to
// midnight belongs to the next day.
TEST(Calendar, TimesReadBackAsTheirSeconds) {
    using namespace calendar;
    // Most of these fractions have no exact binary form, and adding 1000 costs further bits, so
    // reading the time back has to round; cutting off could give the second before.
    for (int seconds = 0; seconds < 86400; seconds += 7) {
        TimeOfDay t = TimeOf(1000 + seconds / 86400.0);
        ASSERT_EQ(t.hour * 3600 + t.minute * 60 + t.second, seconds) << "second " << seconds;
    }
    // This is less than ten microseconds short of day 3, so rounding to milliseconds reaches
    // midnight and has to carry into the day.
    DateSplit split = Split(2.9999999999);
    EXPECT_EQ(split.day, 3);
    EXPECT_EQ(split.millisecond, 0);
    // The day is rounded down, not towards zero: -0.25 is day -1 plus 0.75 of a day, which is 18
    // hours.
    EXPECT_EQ(Split(-0.25).day, -1);
    EXPECT_EQ(Split(-0.25).millisecond, 18 * 3600000);
}

// DateSerial reads the year 96 as 1996 and lets surplus days run on: February 30 of that leap year
// is March 1, day 35065 + 31 + 29 = 35125. TimeSerial does not carry over in this way and refuses
// hour 24. The text 2/1/1996 is checked for its year alone, which is the same whichever of the two
// numbers is the month.
TEST_F(BuiltinsTest, DateFunctionsOfVariants) {
    RUN_CASES((std::vector<Case>{
        {Token::Year, {AV(Dt(35066.5))}, "I2 1996"},
        {Token::Year, {AV(kNull)}, "Null"},
        {Token::Year, {AV(Str(L"2/1/1996"))}, "I2 1996"},
        {Token::Month, {AV(Dt(35066.5))}, S("1"), true},
        {Token::DateSerial, {A(I2(96)), A(I2(2)), A(I2(30))}, "DATE 35125"},
        {Token::DateAdd, {A(Str(L"d")), A(R8(1)), AV(kNull)}, "Null"},
        {Token::DateDiff, {A(Str(L"d")), AV(Dt(1)), AV(Dt(3))}, "I4 2"},
        {Token::DateDiff, {A(Str(L"d")), AV(Dt(1)), AV(Dt(3))}, S("2"), true},
        {Token::DatePart, {A(Str(L"x")), AV(Dt(1))}, "error 10620"},
        {Token::TimeSerial, {A(I2(24)), A(I2(0)), A(I2(0))}, "error 10620"},
        {Token::Format, {AV(R8(1234.5)), A(Str(L"#,##0.00"))}, S("1,234.50")},
        {Token::Format, {AV(kNull)}, S("")},
        {Token::Format, {AV(I2(5)), A(Str(L"Medium Date"))}, "error 10620"},
    }));
}

}  // namespace
}  // namespace qv::testing
