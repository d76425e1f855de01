// Operator semantics: typed numeric rules, String rules, Variant rules with Null and
// widening, unary operators, Like patterns, and the operator table itself.
#include <gtest/gtest.h>

#include <math.h>

#include "operator_test_support.h"
#include "values/operators.h"

namespace qv {
namespace {

using namespace qv::testing;
using K = OperatorKind;
using OperatorsTable = OperatorTest;
using OperatorsNumeric = OperatorTest;
using OperatorsVariant = OperatorTest;
using OperatorsString = OperatorTest;
using OperatorsLike = OperatorTest;

// Expected result: a value, or an error number (then the value is not checked).
struct Case {
    K kind;
    V left, right;
    // Rows that expect an error write {} here, since CheckBinary compares the value only when
    // error is 0.
    V expected;
    int error = 0;
};

// Comparing the descriptions checks type and value together: an I2 42 describes as "I2 42", so it
// does not pass for an I4 or R8 of the same number.
bool SameValue(const VARIANT &actual, const V &expected) {
    return Describe(actual) == Describe(expected);
}

// Runs one binary case through fn and checks the result or the error.
template <class Fn>
void CheckBinary(const Case &c, Fn fn, const char *path) {
    VARIANT l = Make(c.left), r = Make(c.right), result;
    // Stack memory holds an indeterminate type, and both Describe and the final VariantClear read
    // that type. Starting from VT_EMPTY keeps them valid even if fn stores nothing.
    VariantInit(&result);
    fn(c.kind, l, r, &result);
    // Taken into a local straight after the call, before an assertion or a Describe can come
    // between the operation and its error.
    int error = TakeError();
    // The same Case type feeds the typed, Variant and String rules, so the path prefix tells which
    // rule set a failing row belongs to.
    std::string where = std::string(path) + ": " + Describe(c.left) + " op(" +
                        std::to_string(int(c.kind)) + ") " + Describe(c.right);
    // With an error expected, the result appears only in the failure text; whatever the operator
    // left there is accepted.
    if (c.error) {
        EXPECT_EQ(error, c.error) << where << ": got " << Describe(result);
    } else {
        EXPECT_EQ(error, 0) << where;
        EXPECT_TRUE(SameValue(result, c.expected))
            << where << ": expected " << Describe(c.expected) << ", got " << Describe(result);
    }
    // Make may have allocated strings for the operands, and fn may have allocated one for the
    // result, so the helper releases the three itself. fn must therefore not free its operands.
    VariantClear(&l);
    VariantClear(&r);
    VariantClear(&result);
}

// Limits of a VT_I4, held as double, which represents both exactly. The value one above the upper
// limit, 2147483648.0, is what the widening tests expect as an R8.
constexpr double kMaxLong = 2147483647.0, kMinLong = -2147483648.0;

// Checks the table in two ways: by position (first, last and number of rows) and by kind through
// Operator(). A row that is added, removed or moved to either end breaks the first part; a wrong
// lookup or attribute breaks the second.
TEST_F(OperatorsTable, RowsFollowRegistrationOrderAndPrecedence) {
    const OperatorRow *rows = OperatorRows();
    int count = 0;
    // A row with arity 0 ends the table. Without that end row this loop would run past the array,
    // so real operators need an arity of 1 or 2.
    for (const OperatorRow *row = rows; row->arity != 0; ++row) ++count;
    EXPECT_EQ(count, 24);
    EXPECT_EQ(rows[0].kind, K::UnaryPlus);
    EXPECT_EQ(rows[23].kind, K::Imp);
    // The numbers rank the operators, from Negate at 900 down to Imp at 110, with Power (800)
    // above IntegerDivide (600) and Mod (500). VariantConcatenate has the text "+" and its own
    // precedence of 400, apart from "&" at 300.
    struct { K kind; int precedence; int arity; const wchar_t *text; } const expected[] = {
        {K::Negate, 900, 1, L"-"}, {K::Power, 800, 2, L"^"}, {K::IntegerDivide, 600, 2, L"\\"},
        {K::Mod, 500, 2, L"Mod"}, {K::Concatenate, 300, 2, L"&"}, {K::Like, 200, 2, L"Like"},
        {K::Not, 190, 1, L"Not"}, {K::And, 150, 2, L"And"}, {K::Imp, 110, 2, L"Imp"},
        {K::VariantConcatenate, 400, 2, L"+"},
    };
    for (const auto &e : expected) {
        const OperatorRow &row = Operator(e.kind);
        EXPECT_EQ(row.precedence, e.precedence) << int(e.kind);
        EXPECT_EQ(row.arity, e.arity) << int(e.kind);
        EXPECT_STREQ(row.text, e.text) << int(e.kind);
    }
}

// The common type is not simply the larger of the two. I4 with R4 gives R8, because a float cannot
// hold every 32-bit integer, while I2 with R4 stays R4. Currency wins over R8, and Date over
// Currency. Boolean with Byte gives I2, since True is -1 and a Byte has no negative values.
TEST_F(OperatorsTable, CommonTypeOfNumbers) {
    struct { VARTYPE l, r, common; } const cases[] = {
        {VT_I2, VT_I4, VT_I4}, {VT_I4, VT_R4, VT_R8}, {VT_R4, VT_I4, VT_R8}, {VT_I2, VT_R4, VT_R4},
        {VT_R8, VT_CY, VT_CY}, {VT_CY, VT_DATE, VT_DATE}, {VT_BOOL, VT_R8, VT_R8},
        {VT_UI1, VT_I4, VT_I4}, {VT_BOOL, VT_BOOL, VT_BOOL}, {VT_UI1, VT_UI1, VT_UI1},
        {VT_BOOL, VT_UI1, VT_I2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumericCommonType(c.l, c.r), c.common) << c.l << "," << c.r;
}

TEST_F(OperatorsNumeric, TypedRules) {
    // Logical operators work on bits: 5 Xor 3 is 6, Eqv is its complement -7, and 5 Imp 3 is (Not
    // 5) Or 3 = -6 Or 3 = -5. Fractions are rounded to I4 first, so 2.5 Or 4 is 3 Or 4 = 7. Divide
    // gives R4 for two I2 values and R8 once an I4 takes part; 3e38 / 0.1 leaves the float range
    // and becomes R8. Currency products drop digits after the fourth decimal: -1.2345 * 1.1 =
    // -1.35795 becomes -1.3579.
    const Case cases[] = {
        {K::Add, I2(32767), I2(1), {}, 10062},
        {K::Add, I2(2), I2(3), I2(5)},
        {K::Subtract, I2(-32768), I2(1), {}, 10062},
        {K::Multiply, I2(200), I2(200), {}, 10062},
        {K::Multiply, I4(65536), I4(32768), {}, 10062},
        {K::IntegerDivide, I2(7), I2(2), I2(3)},
        {K::IntegerDivide, I2(-7), I2(2), I2(-3)},
        {K::IntegerDivide, I2(5), I2(0), {}, 10061},
        {K::IntegerDivide, I2(-32768), I2(-1), {}, 10062},
        {K::IntegerDivide, I4(kMinLong), I4(-1), {}, 10062},
        {K::IntegerDivide, R8(7.6), I2(2), I4(4)},
        {K::Mod, I2(-7), I2(3), I2(-1)},
        {K::Mod, I2(7), I2(-3), I2(1)},
        {K::Mod, I2(5), I2(0), {}, 10061},
        {K::Mod, I4(kMinLong), I4(-1), I4(0)},
        {K::Power, I2(2), I2(3), R8(8)},
        {K::Power, I2(-2), I2(2), R8(4)},
        {K::Power, I2(0), I2(-1), {}, 10061},
        {K::Power, R8(-8), R8(1.0 / 3), {}, 10060},
        {K::Power, R8(10), R8(400), {}, 10062},
        {K::Divide, I2(1), I2(2), R4(0.5)},
        {K::Divide, I4(1), I2(4), R8(0.25)},
        {K::Divide, U1(3), U1(2), R4(1.5)},
        {K::Divide, R4(3e38f), R4(0.1f), R8(3e38f / double(0.1f))},
        {K::Divide, R8(1), R8(0), {}, 10061},
        {K::Divide, R8(0), R8(0), {}, 10060},
        {K::Divide, R8(1e-308), R8(1e10), {}, 10063},
        {K::Multiply, R8(1e308), R8(10), {}, 10062},
        {K::Add, I4(1), R4(0.5), R8(1.5)},
        {K::Add, I2(1), R4(0.5), R4(1.5)},
        {K::Add, Bool(true), Bool(true), I2(-2)},
        {K::Add, Bool(true), U1(3), I2(2)},
        {K::Add, U1(250), U1(5), U1(255)},
        {K::Add, U1(250), U1(6), {}, 10062},
        {K::Subtract, U1(1), U1(2), {}, 10062},
        {K::And, Bool(true), Bool(false), Bool(false)},
        {K::Or, Bool(true), Bool(false), Bool(true)},
        {K::Eqv, Bool(false), Bool(false), Bool(true)},
        {K::Imp, Bool(true), Bool(false), Bool(false)},
        {K::Xor, I2(5), I2(3), I2(6)},
        {K::Eqv, I2(5), I2(3), I2(-7)},
        {K::Imp, I2(5), I2(3), I2(-5)},
        {K::And, U1(0xF0), U1(0x3C), U1(0x30)},
        {K::Or, R8(2.5), I2(4), I4(7)},
        {K::And, R8(1e10), I2(1), {}, 10062},
        {K::Less, I2(3), R8(3.5), Bool(true)},
        {K::Equal, Bool(true), I2(-1), Bool(true)},
        {K::GreaterEqual, Cy(1.5), R8(1.5), Bool(true)},
        {K::NotEqual, I4(1), I4(1), Bool(false)},
        {K::Add, Dt(1), I2(1), Dt(2)},
        {K::Subtract, Dt(10), Dt(4), Dt(6)},
        {K::Add, Dt(2958465), I2(1), {}, 10062},
        {K::Multiply, Dt(2), I2(3), R8(6)},
        {K::Multiply, Cy(1.5), Cy(2), Cy(3)},
        {K::Multiply, Cy(0.0001), Cy(0.5), Cy(0)},
        {K::Multiply, Cy(-1.2345), Cy(1.1), Cy(-1.3579)},
        {K::Multiply, Cy(922337203685477.0), I2(10), {}, 10062},
        {K::Add, Cy(1), R8(0.5), Cy(1.5)},
        {K::Divide, Cy(3), Cy(2), R8(1.5)},
        {K::IntegerDivide, Cy(7), I2(2), I4(3)},
    };
    // NumericBinary takes operands of numeric types; the rows with Null, Empty or text go through
    // VariantBinary and the String rules further down.
    for (const Case &c : cases) CheckBinary(c, NumericBinary, "typed");
}

// Currency is a 64-bit integer scaled by 10000, so overflow has to be detected on that integer and
// not on the decimal value it stands for.
TEST_F(OperatorsNumeric, CurrencyAdditionOverflowsOnTheScaledValue) {
    // The result is passed in without initialisation, so the type and value checked at the end can
    // come only from NumericBinary.
    VARIANT l, r, result;
    V_VT(&l) = V_VT(&r) = VT_CY;
    // The scaled integers are set directly, because a double cannot hold INT64_MAX exactly. The
    // right operand is a single unit, 0.0001, the smallest step that overflows.
    V_CY(&l).int64 = INT64_MAX;
    V_CY(&r).int64 = 1;
    NumericBinary(K::Add, l, r, &result);
    EXPECT_NE(TakeError(), 0);
    // A failed addition still stores a well-formed Currency zero, so a caller that goes on before
    // the error is handled does not read a wrapped value.
    EXPECT_EQ(V_VT(&result), VT_CY);
    EXPECT_EQ(V_CY(&result).int64, 0);
}

struct UnaryCase {
    K kind;
    V operand;
    V expected;
    // Follows the convention of Case: a non-zero number means that expected is not looked at.
    int error = 0;
};

template <class Fn>
void CheckUnary(const UnaryCase &c, Fn fn, const char *path) {
    // Same steps as CheckBinary with one operand: the operand and the result belong to this helper
    // and are cleared at its end, whatever the outcome.
    VARIANT operand = Make(c.operand), result;
    VariantInit(&result);
    fn(c.kind, operand, &result);
    int error = TakeError();
    std::string where = std::string(path) + " op(" + std::to_string(int(c.kind)) + ") " +
                        Describe(c.operand);
    if (c.error) {
        EXPECT_EQ(error, c.error) << where << ": got " << Describe(result);
    } else {
        EXPECT_EQ(error, 0) << where;
        EXPECT_TRUE(SameValue(result, c.expected))
            << where << ": expected " << Describe(c.expected) << ", got " << Describe(result);
    }
    VariantClear(&operand);
    VariantClear(&result);
}

// Negate fails where the type has no opposite value: -(-32768) would be 32768, above the I2 limit,
// and for a Byte only 0 can be negated. True is -1, so its negation is the I2 value 1. Not flips
// bits within the operand's type (0x0F gives 0xF0 as a Byte) but stays Boolean for a Boolean. A
// fraction is rounded to I4 first: 2.4 becomes 2, and Not 2 is -3.
TEST_F(OperatorsNumeric, UnaryTyped) {
    const UnaryCase cases[] = {
        {K::Negate, I2(5), I2(-5)},
        {K::Negate, I2(-32768), {}, 10062},
        {K::Negate, I4(kMinLong), {}, 10062},
        {K::Negate, U1(0), U1(0)},
        {K::Negate, U1(1), {}, 10062},
        {K::Negate, Bool(true), I2(1)},
        {K::Negate, R8(2.5), R8(-2.5)},
        {K::Negate, Cy(1.5), Cy(-1.5)},
        {K::UnaryPlus, I4(7), I4(7)},
        {K::Not, I2(0), I2(-1)},
        {K::Not, Bool(true), Bool(false)},
        {K::Not, U1(0x0F), U1(0xF0)},
        {K::Not, R8(2.4), I4(-3)},
        {K::Not, I4(kMaxLong), I4(kMinLong)},
    };
    for (const UnaryCase &c : cases) CheckUnary(c, NumericUnary, "typed");
}

// Where the typed rules report 10062, Variants move to a type that fits: 32767 + 1 becomes an I4,
// and the largest I4 plus 1 an R8. The step depends on the value: 16 * 16 as Bytes gives an I2,
// but 255 * 255 = 65025 needs an I4. Currency and Date do not widen and still overflow. Empty
// counts as an I2 zero. Numeric text is converted when the other side is a number, so "3" + 4 is
// 7, while "3" + "4" joins to "34".
TEST_F(OperatorsVariant, ArithmeticWidensInsteadOfOverflowing) {
    const Case cases[] = {
        {K::Add, I2(32767), I2(1), I4(32768)},
        {K::Add, I4(kMaxLong), I4(1), R8(2147483648.0)},
        {K::Add, U1(255), U1(1), I2(256)},
        {K::Multiply, U1(255), U1(255), I4(65025)},
        {K::Multiply, U1(16), U1(16), I2(256)},
        {K::Multiply, I2(32767), I2(32767), I4(1073676289)},
        {K::Multiply, R4(3e38f), R4(10), R8(double(3e38f) * 10)},
        {K::IntegerDivide, I2(-32768), I2(-1), I4(32768)},
        {K::IntegerDivide, I4(kMinLong), I4(-1), R8(2147483648.0)},
        {K::Subtract, U1(1), U1(2), I2(-1)},
        {K::Multiply, Cy(922337203685477.0), I2(10), {}, 10062},
        {K::Add, Dt(2958465), I2(1), {}, 10062},
        {K::Add, kEmpty, I2(1), I2(1)},
        {K::Add, kEmpty, kEmpty, I2(0)},
        {K::Add, Str(L"3"), I2(4), I2(7)},
        {K::Add, Str(L"3"), Str(L"4"), Str(L"34")},
        {K::Add, Str(L"70000"), I2(1), I4(70001)},
        {K::Multiply, Str(L"12.5"), I2(2), R8(25)},
        {K::Add, Str(L"a"), I2(1), {}, 10080},
        {K::Add, Err(5), I2(1), {}, 10080},
        {K::Divide, I2(1), I2(0), {}, 10061},
        {K::Mod, I2(5), I2(0), {}, 10061},
    };
    for (const Case &c : cases) CheckBinary(c, VariantBinary, "variant");
}

// Null stands for an unknown value, so it spreads unless the other operand settles the answer
// alone. False And Null is False and True Or Null is True, but True And Null stays Null. Imp acts
// as (Not left) Or right, so a False left or a True right decides it. Comparing Null with Null
// gives Null, not True.
TEST_F(OperatorsVariant, NullPropagation) {
    // The two joining operators differ. Concatenate treats one Null as empty text and returns Null
    // only when both sides are Null; VariantConcatenate returns Null for a Null beside a string.
    const Case cases[] = {
        {K::Add, kNull, I2(1), kNull},
        {K::Add, Str(L"x"), kNull, kNull},
        {K::Multiply, I2(1), kNull, kNull},
        {K::Concatenate, kNull, Str(L"text"), Str(L"text")},
        {K::Concatenate, Str(L"text"), kNull, Str(L"text")},
        {K::Concatenate, kNull, kNull, kNull},
        {K::Equal, kNull, kNull, kNull},
        {K::Less, kNull, I2(1), kNull},
        {K::Like, Str(L"a"), kNull, kNull},
        {K::And, kNull, Bool(false), Bool(false)},
        {K::And, I2(0), kNull, I2(0)},
        {K::And, kNull, Bool(true), kNull},
        {K::Or, kNull, Bool(true), Bool(true)},
        {K::Or, I2(6), kNull, I2(6)},
        {K::Or, kNull, Bool(false), kNull},
        {K::Imp, kNull, Bool(true), Bool(true)},
        {K::Imp, kNull, Bool(false), kNull},
        {K::Imp, Bool(false), kNull, Bool(true)},
        {K::Imp, Bool(true), kNull, kNull},
        {K::Xor, kNull, Bool(true), kNull},
        {K::Eqv, Bool(true), kNull, kNull},
        {K::VariantConcatenate, kNull, Str(L"x"), kNull},
    };
    for (const Case &c : cases) CheckBinary(c, VariantBinary, "null");
}

// A number and a string are compared without conversion, and the number sorts first: 5 < "abc" is
// True and "5" = 5 is False. Empty equals 0, yet is less than an empty string. Text compares by
// character code, so "B" comes before "a". Error values compare by their code with each other, but
// a string against an error value is 10080. Like does convert, so 12 matches "1#" as text.
TEST_F(OperatorsVariant, ComparisonsAndConcatenation) {
    const Case cases[] = {
        {K::Greater, Str(L"abc"), I2(5), Bool(true)},
        {K::Less, I2(5), Str(L"abc"), Bool(true)},
        {K::Equal, Str(L"5"), I2(5), Bool(false)},
        {K::Less, kEmpty, Str(L""), Bool(true)},
        {K::Equal, kEmpty, I2(0), Bool(true)},
        {K::Less, Str(L"ab"), Str(L"abc"), Bool(true)},
        {K::Less, Str(L"B"), Str(L"a"), Bool(true)},
        {K::Equal, Str(L"a"), Str(L"a"), Bool(true)},
        {K::Equal, Err(7), Err(7), Bool(true)},
        {K::Less, Err(3), Err(7), Bool(true)},
        {K::Equal, Str(L"a"), Err(7), {}, 10080},
        {K::Equal, R8(1.5), Cy(1.5), Bool(true)},
        {K::Like, Str(L"abc"), Str(L"a*"), Bool(true)},
        {K::Like, I2(12), Str(L"1#"), Bool(true)},
        {K::Concatenate, I2(1), I2(2), Str(L"12")},
        {K::Concatenate, R8(2.5), kEmpty, Str(L"2.5")},
        {K::VariantConcatenate, I2(1), Str(L"x"), Str(L"1x")},
    };
    for (const Case &c : cases) CheckBinary(c, VariantBinary, "compare");
}

// Unary operators widen as the binary ones do: negating the I2 -32768 gives the I4 32768, and
// negating the Byte 5 gives the I2 -5, which the typed rules refuse. Empty acts as 0, so Not Empty
// is -1.
TEST_F(OperatorsVariant, Unary) {
    const UnaryCase cases[] = {
        {K::Negate, kNull, kNull},
        {K::Not, kNull, kNull},
        {K::Negate, Str(L"3"), I2(-3)},
        {K::Negate, I2(-32768), I4(32768)},
        {K::Negate, I4(kMinLong), R8(2147483648.0)},
        {K::Negate, U1(5), I2(-5)},
        {K::Not, kEmpty, I2(-1)},
        {K::UnaryPlus, Str(L"7"), I2(7)},
        {K::Negate, Str(L"x"), {}, 10080},
    };
    for (const UnaryCase &c : cases) CheckUnary(c, VariantUnary, "variant");
}

// A result written over the left operand's own Variant (a temporary reused in place).
TEST_F(OperatorsVariant, ResultMayReplaceTheLeftOperand) {
    VARIANT left = Make(Str(L"ab")), right = Make(Str(L"cd"));
    // The result is also the left operand, so the joined text has to be complete before the old
    // string of left is released. Clearing the result first would free "ab" while it is still
    // needed.
    VariantBinary(K::Concatenate, left, right, &left);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(Describe(left), "BSTR \"abcd\"");
    VariantUnary(K::Negate, left, &left);  // "abcd" is no number
    EXPECT_NE(TakeError(), 0);
    // On failure the result becomes Empty even though it was the operand; "abcd" is gone by then,
    // and only right remains to be cleared.
    EXPECT_EQ(V_VT(&left), VT_EMPTY);
    VariantClear(&right);
}

TEST_F(OperatorsString, StringRules) {
    // StringBinary takes its left operand as a bare BSTR, so this lambda adapts it to the
    // signature CheckBinary expects. V_BSTR does not check the type, so the left operand of these
    // rows must be a Str.
    auto fn = [](K kind, const VARIANT &l, const VARIANT &r, VARIANT *result) {
        StringBinary(kind, V_BSTR(&l), r, result);
    };
    // With a Null on the right, Concatenate keeps the text while Add and Equal return Null. A
    // malformed Like pattern such as "[a" gives 10620. Multiply is refused with 10080 even for
    // numeric text, unlike a Variant string beside a number.
    const Case cases[] = {
        {K::Concatenate, Str(L"abc"), I2(5), Str(L"abc5")},
        {K::Concatenate, Str(L"abc"), kNull, Str(L"abc")},
        {K::Add, Str(L"a"), Str(L"b"), Str(L"ab")},
        {K::Add, Str(L"a"), kNull, kNull},
        {K::Less, Str(L"a"), Str(L"b"), Bool(true)},
        {K::GreaterEqual, Str(L"abc"), Str(L"ab"), Bool(true)},
        {K::Equal, Str(L""), Str(L""), Bool(true)},
        {K::Equal, Str(L"x"), kNull, kNull},
        {K::Like, Str(L"abc"), Str(L"a?c"), Bool(true)},
        {K::Like, Str(L"abc"), Str(L"[a"), {}, 10620},
        {K::Multiply, Str(L"2"), Str(L"3"), {}, 10080},
    };
    for (const Case &c : cases) CheckBinary(c, fn, "string");
}

TEST_F(OperatorsString, AppendTextReallocatesInPlace) {
    BSTR s = SysAllocString(L"ab");
    // The text to append is the string's own buffer. Reallocation may move that buffer, so
    // AppendText must not read the source through the old pointer afterwards. A failed append
    // stops the test here, since the checks below rely on the new string.
    ASSERT_TRUE(AppendText(&s, s, SysStringLen(s)));
    EXPECT_STREQ(s, L"abab");
    // The stored length is checked apart from the characters, because the string comparison stops
    // at the first terminator and would miss a wrong length.
    EXPECT_EQ(SysStringLen(s), 4u);
    SysFreeString(s);
}

// A star must be able to retry: in "mississippi" the pattern "*sip*" first meets "sis" and has to
// move on to the later "sip". An empty set "[]" consumes no character, a star or "#" inside
// brackets is literal, and so is a hyphen just before "]". Matching is case-sensitive. Malformed
// patterns give 10620 even if the text has already failed: "zzz" differs from "a*[b" at its first
// character, yet the open bracket is still reported.
TEST_F(OperatorsLike, Patterns) {
    struct { const wchar_t *text, *pattern; bool matches; int error; } const cases[] = {
        {L"abc", L"a*", true, 0},       {L"abc", L"a?c", true, 0},
        {L"abc", L"abc*", true, 0},     {L"a1", L"a#", true, 0},
        {L"ab", L"a#", false, 0},       {L"b", L"[a-c]", true, 0},
        {L"b", L"[!a-c]", false, 0},    {L"x", L"[!a-c]", true, 0},
        {L"", L"*", true, 0},           {L"", L"", true, 0},
        {L"a", L"", false, 0},          {L"", L"a", false, 0},
        {L"abc", L"*c", true, 0},       {L"abc", L"*b", false, 0},
        {L"aXbXc", L"a*b*c", true, 0},  {L"mississippi", L"*sip*", true, 0},
        {L"abcd", L"a**d", true, 0},    {L"ab", L"a[]b", true, 0},
        {L"a*b", L"a[*]b", true, 0},    {L"ABC", L"abc", false, 0},
        {L"-", L"[a-]", true, 0},       {L"#", L"[#]", true, 0},
        {L"q", L"[xyz]", false, 0},     {L"abc", L"ab", false, 0},
        {L"a", L"[a", false, 10620},    {L"c", L"[c-a]", false, 10620},
        {L"zzz", L"a*[b", false, 10620},
    };
    for (const auto &c : cases) {
        // Lengths are passed explicitly, so a length of 0 is valid for either side: empty text
        // matches "*" and the empty pattern, but not "a".
        bool matched = LikeMatch(c.text, UINT(wcslen(c.text)), c.pattern, UINT(wcslen(c.pattern)));
        int error = TakeError();
        EXPECT_EQ(matched, c.matches) << "text '" << Describe(Str(c.text)) << "' pattern "
                                      << Describe(Str(c.pattern));
        EXPECT_EQ(error, c.error) << Describe(Str(c.pattern));
    }
}

// A dispatch object whose default property is a fixed Integer.
class DefaultValueObject : public IDispatch {
public:
    // The object lives on the test's stack and hands out the same value on each read, so two
    // objects can be equal in value and still be different references.
    explicit DefaultValueObject(short value) : value_(value) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = this;
            // COM rules give the caller a reference of its own with the returned pointer. Without
            // this the caller's later Release would unbalance the count that the test checks at
            // its end.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // Reaching zero deletes nothing, because the object is a local variable of the test; the
    // counter serves only to be compared.
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *n) override { *n = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *result,
                                     EXCEPINFO *, UINT *) override {
        // Only the default property can be read, and only with somewhere to put it. An operator
        // that asks for another member gets a failure instead of a plausible number.
        if (id != DISPID_VALUE || !result) return DISP_E_MEMBERNOTFOUND;
        V_VT(result) = VT_I2;
        V_I2(result) = value_;
        return S_OK;
    }
    ULONG refs() const { return refs_; }

private:
    short value_;
    // Starts at 1 for the test's own hold, so balanced AddRef and Release calls bring it back to
    // 1.
    ULONG refs_ = 1;
};

// Stores the pointer without AddRef, so the Variant only borrows the object. It must not be passed
// to VariantClear, which would release a reference that was never taken.
VARIANT ObjectVariant(IDispatch *object) {
    VARIANT v;
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = object;
    return v;
}

TEST_F(OperatorsVariant, IsComparesReferencesAndArithmeticReadsTheDefaultProperty) {
    // Both objects hold 41, so a False from Is can come only from comparing the references and not
    // their values.
    DefaultValueObject a(41), b(41);
    VARIANT va = ObjectVariant(&a), vb = ObjectVariant(&b), nothing = ObjectVariant(nullptr);
    VARIANT byRef;
    // A Variant that points to another Variant; operators have to follow it to va before they look
    // at the type.
    V_VT(&byRef) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&byRef) = &va;
    struct { const VARIANT *l, *r; bool same; } const cases[] = {
        {&va, &va, true}, {&va, &vb, false}, {&nothing, &nothing, true}, {&byRef, &va, true},
        {&va, &nothing, false},
    };
    VARIANT result;
    VariantInit(&result);
    for (const auto &c : cases) {
        VariantBinary(K::Is, *c.l, *c.r, &result);
        EXPECT_EQ(TakeError(), 0);
        EXPECT_EQ(Describe(result), c.same ? "BOOL True" : "BOOL False");
    }
    VARIANT one = Make(I2(1));
    // The right operand is a number and no object, so Is has no reference to compare and raises an
    // error.
    VariantBinary(K::Is, va, one, &result);
    EXPECT_NE(TakeError(), 0);
    // Two steps lead to the operand: the reference yields va, and va's default property yields 41,
    // so the sum is the I2 42.
    VariantBinary(K::Add, byRef, one, &result);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(Describe(result), "I2 42");
    // A null object pointer is a valid operand for Is, but it has no default property to read, so
    // arithmetic on it fails.
    VariantBinary(K::Add, nothing, one, &result);
    EXPECT_NE(TakeError(), 0);
    EXPECT_EQ(a.refs(), 1u);  // every copy made for the operations was released
    VariantClear(&result);
}

}  // namespace
}  // namespace qv
