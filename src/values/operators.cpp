// The operator table and the typed numeric rules: result types by operand types, and
// the arithmetic, comparison and bitwise routines each row points at.
#include "values/operators.h"

#include <fenv.h>
#include <math.h>

#include "values/float_status.h"
#include "core/raise.h"
#include "values/operators_numbers.h"

namespace qv {

namespace {

// ---- Result-type rules: the type an operator works in, from the common type. ----

// Arithmetic on two Booleans is done as Integer.
VARTYPE ArithmeticType(VARTYPE common) { return common == VT_BOOL ? VARTYPE(VT_I2) : common; }

// Makes Power's operands Double whatever they were, which is why Power may read V_R8 directly.
VARTYPE DoubleType(VARTYPE) { return VT_R8; }
// For comparisons this names the type the operands are compared in; the answer itself is a
// Boolean.
VARTYPE SameType(VARTYPE common) { return common; }

// A product involving dates is a plain number, not a date, so a Date common type works in Double.
VARTYPE MultiplyType(VARTYPE common) {
    return common == VT_DATE ? VARTYPE(VT_R8) : ArithmeticType(common);
}

// Division does not stay in an integer type. Boolean, Byte, Integer and Single divide in Single,
// the rest in Double: Integer 1 / 3 gives a Single near 0.3333333, Long 1 / 3 a Double.
VARTYPE DivideType(VARTYPE common) {
    VARTYPE t = ArithmeticType(common);
    return t == VT_I2 || t == VT_R4 || t == VT_UI1 ? VT_R4 : VT_R8;
}

VARTYPE IntegerDivideType(VARTYPE common) {
    VARTYPE t = ArithmeticType(common);
    return t == VT_I2 || t == VT_UI1 ? t : VARTYPE(VT_I4);
}

// Boolean stays Boolean, so True And False answers False and not the number 0. Types without a bit
// pattern of their own here are worked in Long.
VARTYPE LogicalType(VARTYPE common) {
    bool keeps = common == VT_BOOL || common == VT_I2 || common == VT_I4 || common == VT_UI1;
    return keeps ? common : VARTYPE(VT_I4);
}

// ---- Numeric routines. Operands hold `type`; integer types are read as int64. ----

bool IsIntegerType(VARTYPE t) { return t == VT_I2 || t == VT_I4 || t == VT_UI1 || t == VT_BOOL; }

// Takes Double or Date only; FloatStep stores Singles itself. A Date can still be refused by
// DateResult, so the caller must pass the status on.
OperatorStatus StoreFloat(VARTYPE type, double value, VARIANT *result) {
    if (type == VT_DATE) return DateResult(value, result);
    V_VT(result) = VT_R8;
    V_R8(result) = value;
    return OperatorStatus::Ok;
}

// One floating-point step in `type` (Single in float, Double and Date in double), with
// the unit's status read after the rounded result has been stored.
template <class Step>
OperatorStatus FloatStep(VARTYPE type, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    // Floating-point status flags stay set until cleared, so without this an earlier overflow
    // would be blamed on this step.
    ClearFloatStatus();
    if (type == VT_R4) {
        // volatile forces the result to be computed and rounded to float before the status is
        // read. Otherwise the compiler could move the operation past the check or keep extra
        // precision that hides an overflow.
        volatile float value = Step::Apply(V_R4(&l), V_R4(&r));
        OperatorStatus status = FloatStatus();
        V_VT(result) = VT_R4;
        V_R4(result) = status == OperatorStatus::Ok ? value : 0.0f;
        return status;
    }
    volatile double value = Step::Apply(FloatOf(l), FloatOf(r));
    OperatorStatus status = FloatStatus();
    if (status != OperatorStatus::Ok) return ZeroResult(type, result, status);
    return StoreFloat(type, value, result);
}

// Each step type supplies three forms of its operation: Apply for floats, Integer on widened int64
// values, Currency on the scaled int64. Integer answers true on success, hence the negation: the
// builtin answers true on overflow.
struct AddStep {
    template <class T> static T Apply(T a, T b) { return a + b; }
    static bool Integer(int64_t a, int64_t b, int64_t *r) { return !__builtin_add_overflow(a, b, r); }
    // Currency is an int64 counting ten-thousandths, so the raw integers add directly: 1.5 + 2.25
    // is 15000 + 22500 = 37500, which is 3.75.
    static OperatorStatus Currency(int64_t a, int64_t b, int64_t *r) {
        return __builtin_add_overflow(a, b, r) ? OperatorStatus::Overflow : OperatorStatus::Ok;
    }
};

struct SubtractStep {
    template <class T> static T Apply(T a, T b) { return a - b; }
    static bool Integer(int64_t a, int64_t b, int64_t *r) { return !__builtin_sub_overflow(a, b, r); }
    static OperatorStatus Currency(int64_t a, int64_t b, int64_t *r) {
        return __builtin_sub_overflow(a, b, r) ? OperatorStatus::Overflow : OperatorStatus::Ok;
    }
};

struct MultiplyStep {
    template <class T> static T Apply(T a, T b) { return a * b; }
    static bool Integer(int64_t a, int64_t b, int64_t *r) { return !__builtin_mul_overflow(a, b, r); }
    // A raw product would carry the scale twice: 2 * 3 is 20000 * 30000 = 600000000, where 6 is
    // stored as 60000. So multiplication has a routine of its own.
    static OperatorStatus Currency(int64_t a, int64_t b, int64_t *r) { return CurrencyMultiply(a, b, r); }
};

// +, - and *: integers exactly with a range test, Currency scaled, floats with status.
template <class Step>
OperatorStatus Arithmetic(VARTYPE type, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    if (IsIntegerType(type)) {
        int64_t value;
        // Products of two Longs reach at most 2^62 and fit int64, so the limit that matters is the
        // type's own, tested by IntegerResult: Integer 200 * 200 gives 40000 here and overflows
        // there.
        if (!Step::Integer(IntegerOf(l), IntegerOf(r), &value))
            return ZeroResult(type, result, OperatorStatus::Overflow);
        return IntegerResult(type, value, result);
    }
    if (type == VT_CY) {
        int64_t value = 0;
        OperatorStatus status = Step::Currency(V_CY(&l).int64, V_CY(&r).int64, &value);
        V_VT(result) = VT_CY;
        // After an overflow, value holds wrapped bits or a partial result, so zero is stored
        // instead.
        V_CY(result).int64 = status == OperatorStatus::Ok ? value : 0;
        return status;
    }
    return FloatStep<Step>(type, l, r, result);
}

// Needs no Integer or Currency form, because DivideType yields only Single or Double. A zero
// divisor is not tested beforehand; the floating-point status reports it.
struct DivideStep {
    template <class T> static T Apply(T a, T b) { return a / b; }
};

OperatorStatus Divide(VARTYPE type, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    return FloatStep<DivideStep>(type, l, r, result);
}

// \ truncates toward zero. Widened Variant arithmetic can arrive here in Double.
OperatorStatus IntegerDivide(VARTYPE type, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    if (type == VT_R8) {
        if (V_R8(&r) == 0) return ZeroResult(type, result, OperatorStatus::DivideByZero);
        return StoreFloat(type, trunc(V_R8(&l) / V_R8(&r)), result);
    }
    // Tested before the division, since dividing an integer by zero is undefined in C++.
    int64_t divisor = IntegerOf(r);
    if (divisor == 0) return ZeroResult(type, result, OperatorStatus::DivideByZero);
    return IntegerResult(type, IntegerOf(l) / divisor, result);
}

// Mod takes the sign of the dividend. The int64 remainder of the smallest Long by -1 is
// 0 and cannot trap, unlike the processor's 32-bit division.
OperatorStatus Modulo(VARTYPE type, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    if (type == VT_R8) {
        if (V_R8(&r) == 0) return ZeroResult(type, result, OperatorStatus::DivideByZero);
        return StoreFloat(type, fmod(V_R8(&l), V_R8(&r)), result);
    }
    int64_t divisor = IntegerOf(r);
    if (divisor == 0) return ZeroResult(type, result, OperatorStatus::DivideByZero);
    // -7 Mod 3 is -1 and 7 Mod -3 is 1; fmod follows the same sign rule, so both branches agree.
    return IntegerResult(type, IntegerOf(l) % divisor, result);
}

OperatorStatus Power(VARTYPE, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    // Both operands must already be Double; these reads do not check the Variant type.
    double base = V_R8(&l), exponent = V_R8(&r);
    ClearFloatStatus();
    volatile double value = pow(base, exponent);
    // Unlike FloatStatus, this check also gets the operands and the computed value. On failure the
    // result is a Double zero.
    OperatorStatus status = PowerStatus(base, exponent, value);
    if (status != OperatorStatus::Ok) return ZeroResult(VT_R8, result, status);
    return StoreFloat(VT_R8, value, result);
}

// Comparison routines answer Boolean from the three-way order in `type`.
template <bool (*Holds)(int)>
OperatorStatus Compare(VARTYPE type, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    int order;
    if (IsIntegerType(type)) {
        int64_t a = IntegerOf(l), b = IntegerOf(r);
        // a > b supplies 0 or 1, so 3 against 5 gives -1, 5 against 5 gives 0 and 5 against 3
        // gives 1.
        order = a < b ? -1 : a > b;
    } else if (type == VT_CY) {
        int64_t a = V_CY(&l).int64, b = V_CY(&r).int64;
        // Both amounts share one scale, so the raw integers compare exactly without passing
        // through a double.
        order = a < b ? -1 : a > b;
    } else {
        double a = FloatOf(l), b = FloatOf(r);
        order = a < b ? -1 : a > b;
    }
    // The result is Boolean whatever type the operands were compared in, and the status is Ok, so
    // a comparison does not lead to a retry in a wider type.
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = Holds(order) ? VARIANT_TRUE : VARIANT_FALSE;
    return OperatorStatus::Ok;
}

// These predicates are template arguments of Compare, so the operators share one ordering routine
// and differ only in which orders they accept.
bool EqualOrder(int order) { return order == 0; }
bool NotEqualOrder(int order) { return order != 0; }
bool LessOrder(int order) { return order < 0; }
bool GreaterOrder(int order) { return order > 0; }
bool LessEqualOrder(int order) { return order <= 0; }
bool GreaterEqualOrder(int order) { return order >= 0; }

// Bitwise routines on Boolean, Byte, Integer or Long; the result keeps the type's width.
template <int64_t (*Bits)(int64_t, int64_t)>
OperatorStatus Logical(VARTYPE type, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    // The operation runs on 64 bits, so a complement sets bits above the type's width. Byte 5 Eqv
    // 3 is ~(5 ^ 3) = -7; wrapped to eight bits it is 249, which passes the Byte range test where
    // -7 would not.
    return IntegerResult(type, WrapBits(type, Bits(IntegerOf(l), IntegerOf(r))), result);
}

// True is -1, all bits set, and False is 0, so the bitwise forms double as the logical ones.
int64_t AndBits(int64_t a, int64_t b) { return a & b; }
int64_t OrBits(int64_t a, int64_t b) { return a | b; }
int64_t XorBits(int64_t a, int64_t b) { return a ^ b; }
int64_t EqvBits(int64_t a, int64_t b) { return ~(a ^ b); }
// For Booleans this is 0 only for True Imp False: ~-1 | 0 = 0.
int64_t ImpBits(int64_t a, int64_t b) { return ~a | b; }

// Registration order; see QV_OPERATORS. The routine column is what BinaryOp computes
// for two numbers; & , Like and Is have no numeric meaning.
constexpr OperatorRow kRows[] = {
    {OperatorKind::UnaryPlus, 1, 900, L"+", nullptr, nullptr},
    {OperatorKind::Negate, 1, 900, L"-", nullptr, nullptr},
    {OperatorKind::Power, 2, 800, L"^", DoubleType, Power},
    {OperatorKind::Multiply, 2, 700, L"*", MultiplyType, Arithmetic<MultiplyStep>},
    {OperatorKind::Divide, 2, 700, L"/", DivideType, Divide},
    {OperatorKind::IntegerDivide, 2, 600, L"\\", IntegerDivideType, IntegerDivide},
    {OperatorKind::Mod, 2, 500, L"Mod", IntegerDivideType, Modulo},
    {OperatorKind::Add, 2, 400, L"+", ArithmeticType, Arithmetic<AddStep>},
    {OperatorKind::Subtract, 2, 400, L"-", ArithmeticType, Arithmetic<SubtractStep>},
    {OperatorKind::Concatenate, 2, 300, L"&", nullptr, nullptr},
    {OperatorKind::Equal, 2, 200, L"=", SameType, Compare<EqualOrder>},
    {OperatorKind::NotEqual, 2, 200, L"<>", SameType, Compare<NotEqualOrder>},
    {OperatorKind::Less, 2, 200, L"<", SameType, Compare<LessOrder>},
    {OperatorKind::Greater, 2, 200, L">", SameType, Compare<GreaterOrder>},
    {OperatorKind::LessEqual, 2, 200, L"<=", SameType, Compare<LessEqualOrder>},
    {OperatorKind::GreaterEqual, 2, 200, L">=", SameType, Compare<GreaterEqualOrder>},
    {OperatorKind::Like, 2, 200, L"Like", nullptr, nullptr},
    {OperatorKind::Is, 2, 200, L"Is", nullptr, nullptr},
    {OperatorKind::Not, 1, 190, L"Not", nullptr, nullptr},
    {OperatorKind::And, 2, 150, L"And", LogicalType, Logical<AndBits>},
    {OperatorKind::Or, 2, 140, L"Or", LogicalType, Logical<OrBits>},
    {OperatorKind::Xor, 2, 130, L"Xor", LogicalType, Logical<XorBits>},
    {OperatorKind::Eqv, 2, 120, L"Eqv", LogicalType, Logical<EqvBits>},
    {OperatorKind::Imp, 2, 110, L"Imp", LogicalType, Logical<ImpBits>},
    {OperatorKind::UnaryPlus, 0, 0, nullptr, nullptr, nullptr},
};

// The internal concatenating `+` lists as `+` and binds as `+`.
const OperatorRow kVariantConcatenateRow = {OperatorKind::VariantConcatenate, 2, 400, L"+",
                                            nullptr, nullptr};

// Rows by kind, filled once from the registration-ordered list.
struct KindIndex {
    const OperatorRow *rows[kOperatorKindCount] = {};
    KindIndex() {
        // The loop stops on arity, not on kind: the end row reuses the UnaryPlus kind, and
        // indexing it would replace the real unary plus with an empty row.
        for (const OperatorRow *row = kRows; row->arity != 0; ++row)
            rows[static_cast<int>(row->kind)] = row;
        // Added by hand because it is not in kRows, which keeps it out of what OperatorRows lists.
        rows[static_cast<int>(OperatorKind::VariantConcatenate)] = &kVariantConcatenateRow;
    }
};

// Built on first use, so that rows can be asked for during other files' static
// initialisation too.
const KindIndex &Index() {
    // C++ initialises a local static once, even when several threads arrive together.
    static const KindIndex index;
    return index;
}

// Equals kOperatorKindCount by coincidence: that one counts the 24 operators plus
// VariantConcatenate, this one the 24 plus the end row.
static_assert(sizeof kRows / sizeof kRows[0] == 25, "24 registered operators and the end row");

// The operator list's own fields, which every row above repeats with its routines.
struct ListedOperator {
    OperatorKind kind;
    int arity;
    int precedence;
    const wchar_t *text;
};

constexpr ListedOperator kListed[] = {
#define X(name, kind, arity, precedence, text) {OperatorKind::name, arity, precedence, L"" text},
    QV_OPERATORS(X)
#undef X
};

constexpr bool SameText(const wchar_t *a, const wchar_t *b) {
    for (; *a && *a == *b; ++a, ++b) {}
    return *a == *b;
}

constexpr bool RowsFollowTheOperatorList() {
    constexpr size_t count = sizeof kListed / sizeof kListed[0];
    if (count + 1 != sizeof kRows / sizeof kRows[0]) return false;
    for (size_t i = 0; i < count; ++i) {
        const OperatorRow &row = kRows[i];
        const ListedOperator &listed = kListed[i];
        if (row.kind != listed.kind || row.arity != listed.arity ||
            row.precedence != listed.precedence || !SameText(row.text, listed.text))
            return false;
    }
    return true;
}

static_assert(RowsFollowTheOperatorList(),
              "row n of kRows is the n-th operator of the list, with its arity, precedence and text");

// Variant arithmetic widens a result that overflowed instead of raising; typed
// arithmetic widens only a Single quotient.
VARTYPE WiderType(OperatorKind kind, VARTYPE type, bool widen) {
    // Comes before the widen test so that typed division gets it too: Single 1E38 / 0.001 is about
    // 1E41, beyond Single but not Double.
    if (type == VT_R4 && (widen || kind == OperatorKind::Divide)) return VT_R8;
    if (!widen || IsLogical(kind)) return VT_EMPTY;
    // The ladder is Byte, Integer, Long, Double. VT_EMPTY means there is no wider type to try, so
    // an overflow in Double, Currency or Date stands.
    if (type == VT_UI1) return VT_I2;
    if (type == VT_I2) return VT_I4;
    if (type == VT_I4) return VT_R8;
    return VT_EMPTY;
}

}  // namespace

const OperatorRow &Operator(OperatorKind kind) {
    // The modulo keeps the index inside the table for any byte value a kind may carry.
    const OperatorRow *row = Index().rows[static_cast<int>(kind) % kOperatorKindCount];
    return row ? *row : kRows[0];
}

const OperatorRow *OperatorRows() { return kRows; }

bool IsComparison(OperatorKind kind) {
    // Depends on the kind numbers: the six comparisons occupy 10 to 15. Like and Is share their
    // precedence but lie outside the range, so they are not comparisons here.
    return kind >= OperatorKind::Less && kind <= OperatorKind::NotEqual;
}

// Covers kinds 16 to 20. Not has kind 2 and is left out.
bool IsLogical(OperatorKind kind) { return kind >= OperatorKind::And && kind <= OperatorKind::Imp; }

VARTYPE NumericCommonType(VARTYPE left, VARTYPE right) {
    if (left == right) return left;
    bool leftSmall = left == VT_BOOL || left == VT_UI1, rightSmall = right == VT_BOOL || right == VT_UI1;
    // Neither type can hold both -1 and 255, so Boolean with Byte meets in Integer. Two Bytes or
    // two Booleans have already returned unchanged.
    if (leftSmall && rightSmall) return VT_I2;
    if (leftSmall) return right;
    if (rightSmall) return left;
    // A Single has 24 significant bits and cannot hold every Long, so the pair goes to Double,
    // which can.
    if ((left == VT_I4 && right == VT_R4) || (left == VT_R4 && right == VT_I4)) return VT_R8;
    // The higher number wins, so Double (5) with Currency (6) works in Currency, and Date (7) wins
    // over the other types left at this point.
    return left > right ? left : right;  // Integer 2 to Date 7 are ranked by number
}

VARTYPE NumericResultType(OperatorKind kind, VARTYPE left, VARTYPE right) {
    const OperatorRow &row = Operator(kind);
    if (!row.resultType) return VT_EMPTY;
    // Must precede the row's rule, since SameType would answer the type compared in. Rows without
    // a rule, such as & and the unary operators, have already answered VT_EMPTY.
    if (IsComparison(kind)) return VT_BOOL;
    return row.resultType(NumericCommonType(left, right));
}

OperatorStatus ApplyNumeric(OperatorKind kind, const VARIANT &left, const VARIANT &right,
                            VARIANT *result, bool widen) {
    const OperatorRow &row = Operator(kind);
    // The numeric test also guards resultType below: rows that have a numeric routine have a type
    // rule as well.
    if (!row.numeric || !IsNumericType(V_VT(&left)) || !IsNumericType(V_VT(&right)))
        return ZeroResult(VT_I2, result, OperatorStatus::TypeMismatch);
    VARTYPE type = row.resultType(NumericCommonType(V_VT(&left), V_VT(&right)));
    // Each round converts the original operands again, so nothing lost in a narrower type carries
    // over. Variant Integer 300 * 200 overflows as Integer and returns as Long 60000; Long
    // 2147483647 + 1 returns as Double. The types only grow, so the loop ends.
    for (;;) {
        VARIANT l, r;
        OperatorStatus status = ConvertNumber(left, type, &l);
        if (status == OperatorStatus::Ok) status = ConvertNumber(right, type, &r);
        // A failed conversion ends the operation at once, even with an Overflow status; only an
        // overflow of the routine itself is retried.
        if (status != OperatorStatus::Ok) return ZeroResult(type, result, status);
        status = row.numeric(type, l, r, result);
        VARTYPE wider = status == OperatorStatus::Overflow ? WiderType(kind, type, widen) : VARTYPE(VT_EMPTY);
        if (wider == VT_EMPTY) return status;
        type = wider;
    }
}

void NumericBinary(OperatorKind kind, const VARIANT &left, const VARIANT &right, VARIANT *result) {
    // Without widening, only a Single quotient can change type. The result is written before the
    // error is raised, so a zero is in place when the caller notices it.
    RaiseStatus(ApplyNumeric(kind, left, right, result, false));
}

void NumericUnary(OperatorKind kind, const VARIANT &operand, VARIANT *result) {
    RaiseStatus(ApplyUnary(kind, operand, result, false));
}

void RaiseStatus(OperatorStatus status) {
    // There is no default case: a status added to OperatorStatus needs a case here, or it would
    // pass without raising anything.
    switch (status) {
    case OperatorStatus::Ok: return;
    case OperatorStatus::Overflow: RaiseError(ErrorCode::Overflow); return;
    case OperatorStatus::DivideByZero: RaiseError(ErrorCode::DivideByZero); return;
    case OperatorStatus::Invalid: RaiseError(ErrorCode::ExpressionHasInvalidFloatingPoint); return;
    case OperatorStatus::Underflow:
        RaiseError(ErrorCode::ExpressionUnderflowedMinimumRepresentation);
        return;
    case OperatorStatus::TypeMismatch: RaiseError(ErrorCode::TypeMismatch); return;
    }
}

}  // namespace qv
