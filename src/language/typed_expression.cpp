// Typed expressions: the number nodes, their routines by operator and operand types, and
// the packing of a postfix list into a number tree.
#include "language/typed_expression.h"

#include <math.h>

#include <new>
#include <vector>

#include "core/condition_flags.h"
#include "core/current.h"
#include "engine/expression.h"
#include "values/value_stack.h"
#include "engine/compiler_symbols.h"
#include "language/expression_elements.h"
#include "values/operators.h"
#include "values/operators_numbers.h"
#include "values/array_value.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/value_classes.h"

namespace qv {

namespace {

using K = OperatorKind;

// The table is indexed by the enumerator's value, so it depends on NumberType counting Boolean,
// Integer, Long, Double from 0. A new number type needs an entry at its own position.
VARTYPE VarTypeOf(NumberType type) {
    constexpr VARTYPE kTypes[] = {VT_BOOL, VT_I2, VT_I4, VT_R8};
    return kTypes[static_cast<int>(type)];
}

// Wraps a number for the typed rules, reading the member of Number that the type says is in use.
// The result holds plain numbers only, so callers need not clear it.
void ToVariant(NumberType type, const Number &n, VARIANT *v) {
    V_VT(v) = VarTypeOf(type);
    switch (type) {
    case NumberType::Boolean: V_BOOL(v) = static_cast<VARIANT_BOOL>(n.integer); break;
    case NumberType::Integer: V_I2(v) = static_cast<SHORT>(n.integer); break;
    case NumberType::Long: V_I4(v) = n.integer; break;
    case NumberType::Double: V_R8(v) = n.real; break;
    }
}

// Reads back a result of the typed rules, which has the node's type (or a Boolean for a
// comparison) whenever it raised nothing.
void FromVariant(NumberType type, const VARIANT &v, Number &out) {
    // After a raised error the value read here means nothing; the callers test ErrorPending right
    // afterwards and report failure.
    if (type == NumberType::Double) out.real = FloatOf(v);
    else out.integer = static_cast<int32_t>(IntegerOf(v));
}

// ---- Leaves. ----

// A child is owned unless it is the tree of a parenthesised typed expression, which that
// expression owns.
struct Child {
    const NumberCode *code = nullptr;
    bool owned = false;
    // Child is copied freely and Release does not reset code, so only one copy of an owned child
    // may ever be released. Empty and borrowed children are left alone, which lets error paths
    // call this without testing.
    void Release() const {
        if (owned && code) const_cast<NumberCode *>(code)->Destroy();
    }
};

// Brings a stored value into the form the routines expect. A Boolean is always -1 or 0 in integer,
// which lets the bitwise operators work on it directly.
template <NumberType T>
void ReadValue(Value *value, Number &out) {
    if constexpr (T == NumberType::Boolean) out.integer = value->GetBoolean() ? -1 : 0;
    else if constexpr (T == NumberType::Integer) out.integer = value->GetInteger();
    else if constexpr (T == NumberType::Long) out.integer = value->GetLong();
    else out.real = value->GetDouble();
}

// A variable of the procedure or module, read from the storage of its newest activation.
// Module variables get their storage on first use, through the variable's own element.
template <NumberType T>
class VariableNumber final : public NumberCode {
public:
    VariableNumber(VariableSymbol *symbol, ExprNode *element)
        : NumberCode(T), symbol_(symbol), element_(element) {}
    bool Evaluate(Number &out) const override {
        // Looked up at each evaluation and never kept, because the symbol's storage changes with
        // the procedure's activation.
        Value *storage = static_cast<Value *>(symbol_->storage);
        if (!storage) {
            // Executed only for its effect of creating the storage. The value it pushes is
            // dropped, and the storage is then read as in the ordinary case.
            if (!element_->Execute()) return false;
            current::valueStack->Pop();
            storage = static_cast<Value *>(symbol_->storage);
            if (!storage) return false;
        }
        ReadValue<T>(storage, out);
        return true;
    }

private:
    VariableSymbol *symbol_;
    ExprNode *element_;   // owned by the packed form
};

class ConstantNumber final : public NumberCode {
public:
    ConstantNumber(NumberType type, Number value) : NumberCode(type), value_(value) {}
    bool Evaluate(Number &out) const override {
        out = value_;
        return true;
    }

private:
    Number value_;
};

// The address of an element of a Boolean, Integer, Long or Double array variable,
// computed in place as the platform computes it (the first index varies fastest), or
// null for anything irregular: no array, another element type or dimension count, an
// index out of range. The element is read or written at once, with nothing run in
// between, so the array needs no lock for it.
void *ElementInPlace(VariableSymbol *symbol, const int32_t *indexes, uint32_t count, VARTYPE varType) {
    // The kind flags must equal kKindArray exactly, so a value carrying any further flag is left
    // to the general code as well.
    auto *storage = static_cast<Value *>(symbol->storage);
    if (!storage || storage->KindFlags() != kKindArray) return nullptr;
    auto *variable = static_cast<ArrayValue *>(storage);
    SAFEARRAY *array = variable->Array();
    if (variable->Layout().varType != varType || !array || array->cDims != count || !array->pvData)
        return nullptr;
    // A SAFEARRAY keeps its bounds in reverse, the first dimension last, so the walk starts at the
    // end and moves backwards as i goes up.
    const SAFEARRAYBOUND *bound = array->rgsabound + array->cDims - 1;
    int64_t cell = 0, size = 1;
    for (uint32_t i = 0; i < count; ++i, --bound) {
        // The 64-bit subtraction cannot overflow, even for a large positive index and a negative
        // lower bound.
        int64_t offset = static_cast<int64_t>(indexes[i]) - bound->lLbound;
        if (offset < 0 || offset >= static_cast<int64_t>(bound->cElements)) return nullptr;
        // For an array (1 To 3, 0 To 4) the element (2, 3) has offsets 1 and 3. The cell is 1 * 1
        // + 3 * 3 = 10, which for Longs of 4 bytes lies 40 bytes into the data.
        cell += offset * size;
        size *= bound->cElements;
    }
    return static_cast<BYTE *>(array->pvData) + cell * array->cbElements;
}

// Sets the size of the index buffers and also the limit tested in ElementOperands. An element with
// more indexes gets no number node, and its whole expression stays in the packed form.
constexpr uint32_t kInPlaceDimensions = 2;

// The index nodes of an element: Boolean, Integer or Long numbers, at most two.
struct ElementIndexes {
    Child nodes[kInPlaceDimensions];
    uint32_t count = 0;

    void Release() const {
        for (uint32_t i = count; i-- > 0;) nodes[i].Release();
    }
    // Evaluates in source order and stops at the first failure. Only integer is read, which is
    // valid because ElementOperands refuses Double indexes.
    bool Evaluate(int32_t *out) const {
        for (uint32_t i = 0; i < count; ++i) {
            Number n;
            if (!nodes[i].code->Evaluate(n)) return false;
            out[i] = n.integer;
        }
        return true;
    }
};

// Compile-time counterpart of VarTypeOf; the two must give the same answer for each type.
template <NumberType T>
constexpr VARTYPE kVarTypeOf = T == NumberType::Boolean   ? VT_BOOL
                               : T == NumberType::Integer ? VT_I2
                               : T == NumberType::Long    ? VT_I4
                                                          : VT_R8;

template <NumberType T>
void ReadElement(const void *address, Number &out) {
    // Any nonzero VARIANT_BOOL in the array becomes -1, the same form that ReadValue produces.
    if constexpr (T == NumberType::Boolean) out.integer = *static_cast<const VARIANT_BOOL *>(address) ? -1 : 0;
    else if constexpr (T == NumberType::Integer) out.integer = *static_cast<const SHORT *>(address);
    else if constexpr (T == NumberType::Long) out.integer = *static_cast<const LONG *>(address);
    else out.real = *static_cast<const double *>(address);
}

// An element of an array variable; whatever the address in place does not cover runs
// through the element's own code, which reads or raises as it always has.
template <NumberType T>
class ArrayElementNumber final : public NumberCode {
public:
    ArrayElementNumber(VariableSymbol *symbol, ExprNode *element, ElementIndexes indexes)
        : NumberCode(T), symbol_(symbol), element_(element), indexes_(indexes) {}
    // Frees the index nodes but not element_, which belongs to the packed form.
    void Destroy() override {
        indexes_.Release();
        delete this;
    }
    bool Evaluate(Number &out) const override {
        // The indexes are computed before the address, because evaluating them can create storage
        // or raise an error, and nothing may run between finding the address and using it.
        int32_t at[kInPlaceDimensions];
        if (!indexes_.Evaluate(at)) return false;
        if (const void *address = ElementInPlace(symbol_, at, indexes_.count, kVarTypeOf<T>)) {
            ReadElement<T>(address, out);
            return true;
        }
        // The element's own code computes the indexes a second time. Index nodes consist only of
        // constants, variables, array elements and operators on them, so no procedure call is
        // repeated.
        if (!element_->Execute()) return false;
        ReadValue<T>(current::valueStack->Top(), out);
        current::valueStack->Pop();
        return !ErrorPending();
    }

private:
    VariableSymbol *symbol_;
    ExprNode *element_;   // owned by the packed form
    ElementIndexes indexes_;
};

// ---- Operators. ----

// A routine computes a result that needs no error or status, or answers false; the
// node then asks the typed numeric rules.
using Routine = bool (*)(const Number &a, const Number &b, Number &out);

// Tells whether a 64-bit result fits the result type. Anything other than Long is held to the 16
// bits of an Integer.
template <NumberType R>
bool InRange(int64_t v) {
    if constexpr (R == NumberType::Long) return v >= INT32_MIN && v <= INT32_MAX;
    else return v >= -32768 && v <= 32767;
}

// Chooses the member of Number at compile time. A 32-bit integer converts to double exactly, so
// mixed operands lose nothing.
template <bool kReal>
double RealOf(const Number &n) {
    if constexpr (kReal) return n.real;
    else return n.integer;
}

// A Double operand of \, Mod or a bitwise operator becomes a Long by adding 0.5 and
// taking the floor, as the typed rules convert it.
template <bool kReal>
bool LongOf(const Number &n, int64_t *out) {
    if constexpr (!kReal) {
        *out = n.integer;
        return true;
    } else {
        if (isnan(n.real)) return false;
        // Halves go upwards: 2.5 becomes floor(3.0) = 3 and -2.5 becomes floor(-2.0) = -2. With
        // 2147483647.5 the result is 2147483648, which is out of range and goes to the typed
        // rules.
        double rounded = floor(n.real + 0.5);
        if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return false;
        *out = static_cast<int64_t>(rounded);
        return true;
    }
}

// Each of these structs supplies one operator to the arithmetic templates. Integer works in 64
// bits, where even the product of two Longs fits, so the range test sees the true result.
// ExactZero tells whether a zero result is genuine rather than an underflow.
struct Add {
    static int64_t Integer(int64_t a, int64_t b) { return a + b; }
    static double Real(double a, double b) { return a + b; }
    static bool ExactZero(double, double) { return true; }
};
struct Subtract {
    static int64_t Integer(int64_t a, int64_t b) { return a - b; }
    static double Real(double a, double b) { return a - b; }
    static bool ExactZero(double, double) { return true; }
};
struct Multiply {
    static int64_t Integer(int64_t a, int64_t b) { return a * b; }
    static double Real(double a, double b) { return a * b; }
    // A product is truly zero only if a factor is. 1E-200 * 1E-200 also yields 0, but by
    // underflow, and that case must reach the typed rules.
    static bool ExactZero(double a, double b) { return a == 0 || b == 0; }
};

template <class Op, NumberType R>
bool IntegerArithmetic(const Number &a, const Number &b, Number &out) {
    // Integer 32767 + 1 gives 32768 here, fails the range test and is computed again by the typed
    // rules. The wrapped value is never stored.
    int64_t v = Op::Integer(a.integer, b.integer);
    if (!InRange<R>(v)) return false;
    out.integer = static_cast<int32_t>(v);
    return true;
}

// The rounded result is stored before it is classified, as the typed rules store it.
template <class Op, bool kLeftReal, bool kRightReal>
bool RealArithmetic(const Number &a, const Number &b, Number &out) {
    double x = RealOf<kLeftReal>(a), y = RealOf<kRightReal>(b);
    volatile double v = Op::Real(x, y);
    double value = v;
    // FP_NORMAL leaves out infinities, NaN and subnormal numbers, so all of these go to the typed
    // rules; a zero passes only when the operator calls it exact.
    if (!(fpclassify(value) == FP_NORMAL || (value == 0 && Op::ExactZero(x, y)))) return false;
    out.real = value;
    return true;
}

template <bool kLeftReal, bool kRightReal>
bool RealDivide(const Number &a, const Number &b, Number &out) {
    double x = RealOf<kLeftReal>(a), y = RealOf<kRightReal>(b);
    // Division by zero and a dividend that is infinite or NaN are left to the typed rules, which
    // decide on the error.
    if (y == 0 || !isfinite(x)) return false;
    volatile double v = x / y;
    double value = v;
    // A zero quotient is accepted only for a zero dividend. A nonzero number divided by an
    // infinite one also gives 0 and is left to the rules.
    if (!(fpclassify(value) == FP_NORMAL || (value == 0 && x == 0))) return false;
    out.real = value;
    return true;
}

// \ and Mod: the int64 quotient of the smallest Long by -1 cannot trap.
template <bool kModulo, NumberType R, bool kLeftReal, bool kRightReal>
bool IntegerDivision(const Number &a, const Number &b, Number &out) {
    int64_t x, y;
    // Doubles are rounded before the zero test, so a divisor of 0.3, which rounds to 0, counts as
    // zero.
    if (!LongOf<kLeftReal>(a, &x) || !LongOf<kRightReal>(b, &y) || y == 0) return false;
    int64_t v = kModulo ? x % y : x / y;
    if (!InRange<R>(v)) return false;
    out.integer = static_cast<int32_t>(v);
    return true;
}

struct Less { template <class T> static bool Holds(T a, T b) { return a < b; } };
struct Greater { template <class T> static bool Holds(T a, T b) { return a > b; } };
struct LessEqual { template <class T> static bool Holds(T a, T b) { return !(a > b); } };
struct GreaterEqual { template <class T> static bool Holds(T a, T b) { return !(a < b); } };
// With a NaN operand both comparisons are false, so Equal holds and NotEqual does not. Writing
// these as == and != would reverse that.
struct Equal { template <class T> static bool Holds(T a, T b) { return !(a < b) && !(a > b); } };
struct NotEqual { template <class T> static bool Holds(T a, T b) { return a < b || a > b; } };

// The typed rules order two numbers as less, greater or else equal; the forms above keep
// that order for every pair, unordered ones included.
template <class Op>
bool IntegerCompare(const Number &a, const Number &b, Number &out) {
    // True is -1, all bits set, so a comparison can feed the bitwise operators without conversion.
    out.integer = Op::Holds(a.integer, b.integer) ? -1 : 0;
    return true;
}

template <class Op, bool kLeftReal, bool kRightReal>
bool RealCompare(const Number &a, const Number &b, Number &out) {
    out.integer = Op::Holds(RealOf<kLeftReal>(a), RealOf<kRightReal>(b)) ? -1 : 0;
    return true;
}

// The operands arrive sign-extended to 64 bits, so cutting the result down to 32 or 16 bits gives
// the same bits as working in that width. On -1 and 0 these operators yield only -1 and 0, so
// Boolean results stay in form.
struct And { static int64_t Bits(int64_t a, int64_t b) { return a & b; } };
struct Or { static int64_t Bits(int64_t a, int64_t b) { return a | b; } };
struct Xor { static int64_t Bits(int64_t a, int64_t b) { return a ^ b; } };
struct Eqv { static int64_t Bits(int64_t a, int64_t b) { return ~(a ^ b); } };
struct Imp { static int64_t Bits(int64_t a, int64_t b) { return ~a | b; } };

// Bitwise results keep the width of their type: 16 bits for Boolean and Integer.
template <class Op, NumberType R, bool kLeftReal, bool kRightReal>
bool Logical(const Number &a, const Number &b, Number &out) {
    int64_t x, y;
    if (!LongOf<kLeftReal>(a, &x) || !LongOf<kRightReal>(b, &y)) return false;
    int64_t bits = Op::Bits(x, y);
    out.integer = R == NumberType::Long ? static_cast<int32_t>(bits) : static_cast<int16_t>(bits);
    return true;
}

// Always declines, so each evaluation goes through the typed rules. It exists because a null
// routine in Choice means that there is no node at all, which is not the case for ^.
bool General(const Number &, const Number &, Number &) { return false; }

// The routine of a real operation by which operands are Double.
template <template <bool, bool> class F>
Routine PickReal(bool leftReal, bool rightReal) {
    // Turns two flags known when the tree is built into one of four instantiations, so the operand
    // types need no test when the expression runs.
    if (leftReal && rightReal) return F<true, true>::kRoutine;
    if (leftReal) return F<true, false>::kRoutine;
    if (rightReal) return F<false, true>::kRoutine;
    return F<false, false>::kRoutine;
}

// PickReal takes a template with just two bool parameters. The outer struct fixes the operator,
// and the inner one has the shape that PickReal expects; the structs below do the same for their
// routines.
template <class Op> struct RealArithmeticOf {
    template <bool L, bool R> struct F { static constexpr Routine kRoutine = RealArithmetic<Op, L, R>; };
};
template <bool L, bool R> struct RealDivideOf { static constexpr Routine kRoutine = RealDivide<L, R>; };
template <bool kModulo, NumberType T> struct DivisionOf {
    template <bool L, bool R> struct F { static constexpr Routine kRoutine = IntegerDivision<kModulo, T, L, R>; };
};
template <class Op> struct RealCompareOf {
    template <bool L, bool R> struct F { static constexpr Routine kRoutine = RealCompare<Op, L, R>; };
};
template <class Op, NumberType T> struct LogicalOf {
    template <bool L, bool R> struct F { static constexpr Routine kRoutine = Logical<Op, T, L, R>; };
};

struct Choice {
    Routine routine = nullptr;   // null: the operator has no number node
    NumberType type = NumberType::Long;
};

// The common type of two operand types, as the typed rules rank them.
NumberType CommonType(NumberType a, NumberType b) { return a > b ? a : b; }

// Expects Boolean to have been replaced by Integer already, as ChooseBinary does; whatever is
// neither Double nor Long is computed as an Integer.
template <class Op>
Choice ArithmeticChoice(NumberType common, bool l, bool r) {
    if (common == NumberType::Double) return {PickReal<RealArithmeticOf<Op>::template F>(l, r), NumberType::Double};
    if (common == NumberType::Long) return {IntegerArithmetic<Op, NumberType::Long>, NumberType::Long};
    return {IntegerArithmetic<Op, NumberType::Integer>, NumberType::Integer};
}

template <bool kModulo>
Choice DivisionChoice(NumberType common, bool l, bool r) {
    // Double and Long operands share the Long routine. With two Longs both flags are false, and
    // the operands are taken as they are without rounding.
    if (common == NumberType::Double || common == NumberType::Long)
        return {PickReal<DivisionOf<kModulo, NumberType::Long>::template F>(l, r), NumberType::Long};
    return {IntegerDivision<kModulo, NumberType::Integer, false, false>, NumberType::Integer};
}

// Boolean, Integer and Long operands all sit in integer in 32 bits, so one integer comparison
// serves them; the result is Boolean in each case.
template <class Op>
Choice CompareChoice(NumberType common, bool l, bool r) {
    if (common == NumberType::Double) return {PickReal<RealCompareOf<Op>::template F>(l, r), NumberType::Boolean};
    return {IntegerCompare<Op>, NumberType::Boolean};
}

// Unlike arithmetic, the bitwise operators keep Boolean as a type of its own, so True And False is
// a Boolean.
template <class Op>
Choice LogicalChoice(NumberType common, bool l, bool r) {
    if (common == NumberType::Double) return {PickReal<LogicalOf<Op, NumberType::Long>::template F>(l, r), NumberType::Long};
    if (common == NumberType::Long) return {Logical<Op, NumberType::Long, false, false>, NumberType::Long};
    if (common == NumberType::Integer) return {Logical<Op, NumberType::Integer, false, false>, NumberType::Integer};
    return {Logical<Op, NumberType::Boolean, false, false>, NumberType::Boolean};
}

// The routine and result type of a binary operator by its operand types, following the
// typed rules' result types: arithmetic on two Booleans is Integer, an Integer quotient
// is Single (which has no node), \ and Mod of Doubles are Long, ^ is Double.
Choice ChooseBinary(K kind, NumberType left, NumberType right) {
    NumberType common = CommonType(left, right);
    bool l = left == NumberType::Double, r = right == NumberType::Double;
    // Only the arithmetic operators use this widened type. Comparisons and bitwise operators are
    // given common, where Boolean is still distinct.
    NumberType arithmetic = common == NumberType::Boolean ? NumberType::Integer : common;
    switch (kind) {
    case K::Add: return ArithmeticChoice<Add>(arithmetic, l, r);
    case K::Subtract: return ArithmeticChoice<Subtract>(arithmetic, l, r);
    case K::Multiply: return ArithmeticChoice<Multiply>(arithmetic, l, r);
    case K::Divide:
        // Catches operands that are both Boolean or Integer. The empty Choice makes BuildTree give
        // up the tree, and the expression runs in its packed form.
        if (arithmetic == NumberType::Integer) return {};
        return {PickReal<RealDivideOf>(l, r), NumberType::Double};
    case K::IntegerDivide: return DivisionChoice<false>(arithmetic, l, r);
    case K::Mod: return DivisionChoice<true>(arithmetic, l, r);
    case K::Power: return {General, NumberType::Double};
    case K::Less: return CompareChoice<Less>(common, l, r);
    case K::Greater: return CompareChoice<Greater>(common, l, r);
    case K::LessEqual: return CompareChoice<LessEqual>(common, l, r);
    case K::GreaterEqual: return CompareChoice<GreaterEqual>(common, l, r);
    case K::Equal: return CompareChoice<Equal>(common, l, r);
    case K::NotEqual: return CompareChoice<NotEqual>(common, l, r);
    case K::And: return LogicalChoice<And>(common, l, r);
    case K::Or: return LogicalChoice<Or>(common, l, r);
    case K::Xor: return LogicalChoice<Xor>(common, l, r);
    case K::Eqv: return LogicalChoice<Eqv>(common, l, r);
    case K::Imp: return LogicalChoice<Imp>(common, l, r);
    default: return {};
    }
}

// Inner node of the tree. It owns the children marked as owned and combines them with the routine
// chosen when the tree was built.
class BinaryNumber final : public NumberCode {
public:
    BinaryNumber(K kind, Choice choice, Child left, Child right)
        : NumberCode(choice.type), kind_(kind), routine_(choice.routine), left_(left), right_(right) {}
    void Destroy() override {
        right_.Release();
        left_.Release();
        delete this;
    }
    bool Evaluate(Number &out) const override {
        Number a, b;
        // The left operand comes first, and a failure there keeps the right one from running.
        // After success both are always evaluated, for And and Or too.
        if (!left_.code->Evaluate(a) || !right_.code->Evaluate(b)) return false;
        // The routine handles the ordinary case; false from it means "not decided here", not an
        // error. Only the rules can turn it into a failure.
        return routine_(a, b, out) || Rules(a, b, out);
    }

private:
    // The typed rules compute what the routine left to them, raising as they would.
    bool Rules(const Number &a, const Number &b, Number &out) const {
        VARIANT l, r, result;
        // The operands are passed in their own types, not the common one, so the typed rules do
        // the ranking and conversion themselves.
        ToVariant(left_.code->Type(), a, &l);
        ToVariant(right_.code->Type(), b, &r);
        V_VT(&result) = VT_EMPTY;
        NumericBinary(kind_, l, r, &result);
        FromVariant(type_, result, out);
        return !ErrorPending();
    }

    K kind_;
    Routine routine_;
    Child left_;
    Child right_;
};

// Negation and Not in the operand's type (-True is the Integer 1), Not of a Double as a
// Long; unary plus is the operand itself.
class UnaryNumber final : public NumberCode {
public:
    UnaryNumber(K kind, NumberType type, Child operand) : NumberCode(type), kind_(kind), operand_(operand) {}
    void Destroy() override {
        operand_.Release();
        delete this;
    }
    bool Evaluate(Number &out) const override {
        Number a;
        if (!operand_.code->Evaluate(a)) return false;
        NumberType from = operand_.code->Type();
        if (kind_ == K::Negate && from == NumberType::Double) {
            out.real = -a.real;
            return true;
        }
        // The smallest value of a type has no positive counterpart: -(-32768) does not fit an
        // Integer, so it falls through to the typed rules. A Boolean can only be -1 or 0 and needs
        // no such test.
        if (kind_ == K::Negate && (from == NumberType::Boolean || a.integer != (from == NumberType::Long ? INT32_MIN : -32768))) {
            out.integer = -a.integer;
            return true;
        }
        if (kind_ == K::Not && from != NumberType::Double) {
            // Not of the Integer 5 is -6, and Not of True, stored as -1, is 0, so the result keeps
            // the operand's type.
            out.integer = from == NumberType::Long ? ~a.integer : static_cast<int16_t>(~a.integer);
            return true;
        }
        // What remains is the negation of a type's smallest value and Not of a Double.
        VARIANT v, result;
        ToVariant(from, a, &v);
        V_VT(&result) = VT_EMPTY;
        NumericUnary(kind_, v, &result);
        FromVariant(type_, result, out);
        return !ErrorPending();
    }

private:
    K kind_;
    Child operand_;
};

// Decides which types can take part in a number tree. For all others it answers false and leaves
// out untouched.
bool NumberTypeOf(TypeCode type, NumberType *out) {
    if (type == type_code::Boolean) *out = NumberType::Boolean;
    else if (type == type_code::Integer) *out = NumberType::Integer;
    else if (type == type_code::Long) *out = NumberType::Long;
    else if (type == type_code::Double) *out = NumberType::Double;
    else return false;
    return true;
}

// Strips any depth of parentheses. A null element ends the loop and is returned as null.
const ExprNode *WithoutParentheses(const ExprNode *element) {
    while (auto *paren = dynamic_cast<const ParenthesizedNode *>(element)) element = paren->Inner();
    return element;
}

NumberCode *MakeVariableNumber(NumberType type, VariableSymbol *symbol, ExprNode *element) {
    switch (type) {
    case NumberType::Boolean: return new VariableNumber<NumberType::Boolean>(symbol, element);
    case NumberType::Integer: return new VariableNumber<NumberType::Integer>(symbol, element);
    case NumberType::Long: return new VariableNumber<NumberType::Long>(symbol, element);
    case NumberType::Double: return new VariableNumber<NumberType::Double>(symbol, element);
    }
    return nullptr;
}

// Declared ahead because the functions call each other in a circle: an operand may be an array
// element whose indexes are operands in turn, as in a(b(i)).
Child OperandNumber(ExprNode *element);

template <NumberType T>
NumberCode *MakeElementNumber(VariableSymbol *symbol, ExprNode *element, const ElementIndexes &indexes) {
    return new ArrayElementNumber<T>(symbol, element, indexes);
}

// The index nodes of an element of a Boolean, Integer, Long or Double array of one or
// two dimensions whose indexes are Boolean, Integer or Long numbers.
bool ElementOperands(ExprNode *element, VariableSymbol **symbol, NumberType *type, ElementIndexes *indexes) {
    ExprNode *const *parts = nullptr;
    uint32_t count = 0;
    *symbol = element->IndexedArray(&parts, &count);
    // The declared element type is tested, so an array of another type, such as Single or Variant,
    // gets no node.
    if (!*symbol || count == 0 || count > kInPlaceDimensions || !NumberTypeOf(ElementType((*symbol)->type), type))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        Child index = OperandNumber(parts[i]);
        if (!index.code || index.code->Type() == NumberType::Double) {
            // Everything built so far is freed on this path, so a caller that receives false must
            // not release indexes again. After true the caller owns them.
            index.Release();
            indexes->Release();
            return false;
        }
        indexes->nodes[indexes->count++] = index;
    }
    return true;
}

Child ArrayElementOperand(ExprNode *element) {
    VariableSymbol *symbol;
    NumberType type;
    ElementIndexes indexes;
    if (!ElementOperands(element, &symbol, &type, &indexes)) return {};
    NumberCode *code = nullptr;
    switch (type) {
    case NumberType::Boolean: code = MakeElementNumber<NumberType::Boolean>(symbol, element, indexes); break;
    case NumberType::Integer: code = MakeElementNumber<NumberType::Integer>(symbol, element, indexes); break;
    case NumberType::Long: code = MakeElementNumber<NumberType::Long>(symbol, element, indexes); break;
    case NumberType::Double: code = MakeElementNumber<NumberType::Double>(symbol, element, indexes); break;
    }
    // The node would have owned the indexes; without it they have to be freed here. The child
    // returned then has a null code, which callers read as empty.
    if (!code) indexes.Release();
    return {code, true};
}

// The number node of an operand element, or an empty child when it has none (or memory
// ran out, which leaves the expression to its packed form).
Child OperandNumber(ExprNode *element) {
    const ExprNode *inner = WithoutParentheses(element);
    // Borrows the tree of an inner typed expression instead of building another one. The child is
    // marked as not owned, since that expression destroys its own root.
    if (const TypedExpression *typed = dynamic_cast<const TypedExpression *>(inner)) return {typed->Root(), false};
    NumberType type;
    if (Value *constant = inner->ConstantValue()) {
        // A constant of another type, such as a string, yields an empty child. The value of a
        // suitable one is read once here and never again when the expression runs.
        if (!NumberTypeOf(inner->TypeOf(), &type)) return {};
        Number value;
        if (type == NumberType::Double) value.real = constant->GetDouble();
        else if (type == NumberType::Boolean) value.integer = constant->GetBoolean() ? -1 : 0;
        else value.integer = constant->GetLong();
        return {new ConstantNumber(type, value), true};
    }
    // Tried before the plain variable. A failure has already freed its nodes, so the code can go
    // on with the next form.
    if (Child element = ArrayElementOperand(const_cast<ExprNode *>(inner)); element.code) return element;
    VariableSymbol *symbol = inner->VariableSymbol();
    // An array named without indexes has no single number to read and is refused.
    if (!symbol || IsArrayType(symbol->type) || !NumberTypeOf(symbol->type, &type)) return {};
    return {MakeVariableNumber(type, symbol, const_cast<ExprNode *>(inner)), true};
}

// Must agree with what UnaryNumber::Evaluate stores, because the parent node reads integer or real
// according to this type.
NumberType UnaryType(K kind, NumberType operand) {
    if (kind == K::Negate && operand == NumberType::Boolean) return NumberType::Integer;
    if (kind == K::Not && operand == NumberType::Double) return NumberType::Long;
    return operand;
}

// Used when a tree is given up; each child on the stack is the root of a subtree of its own, so
// each is released separately.
void ReleaseAll(std::vector<Child> &stack) {
    for (size_t i = stack.size(); i-- > 0;) stack[i].Release();
    stack.clear();
}

// The number tree of a postfix list, or null when an element has no number node.
NumberCode *BuildTree(ExprNode *const *elements, uint32_t count) {
    // Each element pushes at most one child, so no push grows (or throws) after this;
    // without the room the general expression alone is used.
    std::vector<Child> stack;
    try {
        stack.reserve(count);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    // The stack holds the operands that no operator has used yet. For a + b * c the list is a, b,
    // c, *, +: the product replaces b and c, and the sum then joins a with it.
    for (uint32_t i = 0; i < count; ++i) {
        ExprNode *element = elements[i];
        int elementClass = element->ElementClass();
        int kind = element->OperatorKind();
        Child made;
        if (elementClass == kOperandElement) {
            made = OperandNumber(element);
        } else if (elementClass == kBinaryOperatorElement && stack.size() >= 2) {
            // The operand on top was pushed last and is therefore the right one; the order matters
            // for operators such as subtraction.
            Child right = stack.back();
            stack.pop_back();
            Child left = stack.back();
            stack.pop_back();
            Choice choice = ChooseBinary(static_cast<K>(kind), left.code->Type(), right.code->Type());
            if (choice.routine) made = {new BinaryNumber(static_cast<K>(kind), choice, left, right), true};
            if (!made.code) {
                // The operands have left the stack, so ReleaseAll below will not see them. Without
                // a node to own them they must be freed here.
                right.Release();
                left.Release();
            }
        } else if (kind >= 0 && !stack.empty() && elementClass == kUnaryOrSpecialElement) {
            Child operand = stack.back();
            stack.pop_back();
            K unary = static_cast<K>(kind);
            // The operand goes back as it is, including its owned flag, so a borrowed tree stays
            // borrowed.
            if (unary == K::UnaryPlus) made = operand;
            else if (unary == K::Negate || unary == K::Not)
                made = {new UnaryNumber(unary, UnaryType(unary, operand.code->Type()), operand), true};
            if (!made.code) operand.Release();
        }
        // One element without a node gives up the whole tree; typed and general elements are never
        // mixed in one expression.
        if (!made.code) {
            ReleaseAll(stack);
            return nullptr;
        }
        stack.push_back(made);
    }
    // The root must be owned. For +(a + b) the only child left is the tree of the inner
    // expression; returning it would have it destroyed twice.
    if (stack.size() != 1 || !stack.back().owned) {
        ReleaseAll(stack);
        return nullptr;
    }
    return const_cast<NumberCode *>(stack.back().code);
}

}  // namespace

// Runs the tree without using the value stack for intermediate results, then pushes the single
// final value in the type of the root.
bool TypedExpression::Execute() {
    Number n;
    if (!root_->Evaluate(n)) return false;
    Value *pushed = nullptr;
    switch (root_->Type()) {
    case NumberType::Boolean: pushed = PushBoolean(static_cast<VARIANT_BOOL>(n.integer)); break;
    case NumberType::Integer: pushed = PushInteger(static_cast<short>(n.integer)); break;
    case NumberType::Long: pushed = PushLong(n.integer); break;
    case NumberType::Double: pushed = PushDouble(n.real); break;
    }
    return pushed && StepFinished();
}

// Gives the truth of the expression without pushing a value. Failure is an outcome of its own, so
// an error is not mistaken for False.
int TypedExpression::DirectTruth() {
    Number n;
    if (!root_->Evaluate(n) || ErrorPending()) return kTruthFailed;
    bool truth = root_->Type() == NumberType::Double ? n.real != 0 : n.integer != 0;
    return truth ? kTruthTrue : kTruthFalse;
}

void TypedExpression::Destroy() {
    // The leaves point to elements owned by general_, so the tree is destroyed before them.
    root_->Destroy();
    DestroyCode(general_);
    delete this;
}

ExprNode *PackTypedExpression(TypeCode type, ExprNode *const *elements, uint32_t count) {
    // A single element has no operator to speed up. For longer lists the tree is built first,
    // while the caller's elements are still separate.
    NumberCode *root = count > 1 ? BuildTree(elements, count) : nullptr;
    ExprNode *general = PackExpression(type, elements, count);
    if (!root) return general;
    // The typed expression takes over both forms. If it cannot be made, the tree is freed and the
    // packed form serves alone, so a shortage of memory costs only speed.
    TypedExpression *typed = general ? new TypedExpression(general, root) : nullptr;
    if (typed) return typed;
    root->Destroy();
    return general;
}

const TypedExpression *AsTypedExpression(const ExprNode *element) {
    return element ? dynamic_cast<const TypedExpression *>(WithoutParentheses(element)) : nullptr;
}

// What an assignment needs, worked out once by Create. A count of 0 in indexes marks a plain
// variable as the target; otherwise symbol is the array.
struct NumberStore::Parts {
    Child value;
    VariableSymbol *symbol = nullptr;
    NumberType elementType = NumberType::Long;
    ElementIndexes indexes;   // none for a variable
};

// Prepares a direct assignment, or returns null when the target or the value has no number form.
// The target and value elements stay with the caller.
NumberStore *NumberStore::Create(ExprNode *target, ExprNode *value) {
    Parts parts;
    VariableSymbol *symbol = target->VariableSymbol();
    if (symbol) {
        // A variable may be of any numeric type, since its own Store methods convert the number.
        // Array elements are limited to the four number types, because they are written in place.
        if (IsArrayType(symbol->type) || Category(symbol->type) != type_code::kNumericCategory) return nullptr;
        parts.symbol = symbol;
    } else if (!ElementOperands(target, &parts.symbol, &parts.elementType, &parts.indexes)) {
        return nullptr;
    }
    parts.value = OperandNumber(value);
    NumberStore *store = parts.value.code ? new NumberStore() : nullptr;
    Parts *kept = store ? new (std::nothrow) Parts(parts) : nullptr;
    if (!kept) {
        // Reached both when the value has no node and when memory ran out. Until Parts has been
        // copied, the nodes still belong to this function and must be freed here.
        parts.value.Release();
        parts.indexes.Release();
        if (store) delete store;
        return nullptr;
    }
    store->parts_ = kept;
    return store;
}

void NumberStore::Destroy() {
    parts_->indexes.Release();
    parts_->value.Release();
    delete parts_;
    delete this;
}

// Wraps the raw address in a value object for the length of the call, so storing into an element
// goes through the same Store methods as storing into a variable.
template <class T>
void StoreIntoElement(void *address, NumberType type, const Number &value) {
    NumberValue<T, true> element(static_cast<typename T::Storage *>(address));
    StoreNumber(type, value, &element);
}

// General means that nothing has been stored and the assignment still has to be done by the
// general code; Failed means that an error is pending.
NumberStore::Outcome NumberStore::Run() const {
    const Parts &p = *parts_;
    Number value;
    // The value is computed before the target is looked up, so storage or an array changed by the
    // evaluation is seen in its new state.
    if (!p.value.code->Evaluate(value) || ErrorPending()) return Outcome::Failed;
    NumberType type = p.value.code->Type();
    if (!p.indexes.count) {
        auto *storage = static_cast<Value *>(p.symbol->storage);
        // A module variable that has not been used yet has no storage; creating it is left to the
        // general code.
        if (!storage) return Outcome::General;
        StoreNumber(type, value, storage);
        return ErrorPending() ? Outcome::Failed : Outcome::Stored;
    }
    int32_t at[kInPlaceDimensions];
    if (!p.indexes.Evaluate(at) || ErrorPending()) return Outcome::Failed;
    // Found only after the value and all indexes have been evaluated, and written at once, because
    // anything run in between could move the array's data.
    void *address = ElementInPlace(p.symbol, at, p.indexes.count, VarTypeOf(p.elementType));
    if (!address) return Outcome::General;
    switch (p.elementType) {
    case NumberType::Boolean: StoreIntoElement<BooleanType>(address, type, value); break;
    case NumberType::Integer: StoreIntoElement<IntegerType>(address, type, value); break;
    case NumberType::Long: StoreIntoElement<LongType>(address, type, value); break;
    case NumberType::Double: StoreIntoElement<DoubleType>(address, type, value); break;
    }
    return ErrorPending() ? Outcome::Failed : Outcome::Stored;
}

ExprNode *TypedCondition(ExprNode *condition) {
    // Prepares a condition that is a lone variable, array element or constant, which
    // PackTypedExpression leaves without a tree. A condition that is typed already is returned
    // unchanged.
    if (!condition || AsTypedExpression(condition)) return condition;
    Child leaf = OperandNumber(condition);
    if (!leaf.code) return condition;
    if (!leaf.owned) return condition;
    // On success the new expression owns condition as its general form, so the caller goes on with
    // the returned pointer alone. Otherwise the leaf is freed and condition stays as it was.
    TypedExpression *typed = new TypedExpression(condition, const_cast<NumberCode *>(leaf.code));
    if (typed) return typed;
    leaf.Release();
    return condition;
}

// The switch follows the type of the number, not that of the target, which converts it in its own
// Store method. An error from the conversion is left pending, so callers test for it afterwards.
void StoreNumber(NumberType type, const Number &value, Value *target) {
    switch (type) {
    case NumberType::Boolean: target->StoreBoolean(static_cast<VARIANT_BOOL>(value.integer)); break;
    case NumberType::Integer: target->StoreInteger(static_cast<short>(value.integer)); break;
    case NumberType::Long: target->StoreLong(value.integer); break;
    case NumberType::Double: target->StoreDouble(value.real); break;
    }
}

}  // namespace qv
