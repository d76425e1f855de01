// Typed expressions: an expression whose operands are all Boolean, Integer, Long or
// Double variables and constants is computed as numbers, decided when it compiles.
//
// Next to the usual packed form (which the expression still owns and lists, so its
// listing and every other use stay as they were) such an expression keeps a tree of
// NumberCode nodes, one per operand and operator, each of a fixed result type. A node
// reads a variable's storage in place and computes its operator straight from the
// operand numbers with the routine chosen for its operand types at compile time: no
// value object, no Variant, no conversion, no table lookup. Where a result would need
// the general rules' verdict (an integer overflow, a zero divisor, a float result that is
// not a normal number) the node hands the same operands to the typed numeric rules,
// which compute it again and raise exactly as the general path would.
#pragma once

#include <stdint.h>

#include "engine/expr_node.h"

namespace qv {

class Value;

// The types a number node yields; Booleans are held as -1 and 0.
enum class NumberType : uint8_t { Boolean, Integer, Long, Double };

struct Number {
    union {
        int32_t integer;   // Boolean, Integer and Long
        double real;       // Double
    };
};

// A node of the number tree. Code pool memory like every code object; Destroy frees it
// with the children it owns.
class NumberCode : public CodeObject {
public:
    NumberType Type() const { return type_; }
    // Computes the node; false with an error pending.
    virtual bool Evaluate(Number &out) const = 0;

protected:
    explicit NumberCode(NumberType type) : type_(type) {}
    NumberType type_;
};

class TypedExpression final : public ExprNode {
public:
    bool Execute() override;
    bool Step(Progress &) override { return Execute(); }
    void List(TextBuffer &out) const override { general_->List(out); }
    TypeCode TypeOf() const override { return general_->TypeOf(); }
    int ElementClass() const override { return kOperandElement; }
    int DirectTruth() override;
    void Destroy() override;

    NumberType ResultType() const { return root_->Type(); }
    // Computes the value; false with an error pending.
    bool Evaluate(Number &out) const { return root_->Evaluate(out); }
    const NumberCode *Root() const { return root_; }

private:
    friend ExprNode *PackTypedExpression(TypeCode, ExprNode *const *, uint32_t);
    friend ExprNode *TypedCondition(ExprNode *);
    TypedExpression(ExprNode *general, NumberCode *root) : general_(general), root_(root) {}
    ~TypedExpression() override = default;

    ExprNode *general_;   // the packed form: owns the elements, lists them
    NumberCode *root_;
};

// The store of an assignment whose value has a number form into a numeric variable or
// an element of a Boolean, Integer, Long or Double array of one or two dimensions with
// Boolean, Integer or Long indexes: the value is computed, the element's address found
// in place and the number stored with the typed store of its type, the conversions and
// errors of the target's type included.
class NumberStore final : public CodeObject {
public:
    // Null when the target or the value has no number form (or memory ran out). The
    // store refers to the elements, which the assignment keeps owning.
    static NumberStore *Create(ExprNode *target, ExprNode *value);
    void Destroy() override;

    enum class Outcome { Stored, Failed, General };
    // General: nothing was changed (an array or storage the address in place does not
    // cover); the assignment then runs its general path, which does the same work and
    // raises what there is to raise. Failed: an error is pending.
    Outcome Run() const;

private:
    NumberStore() = default;
    ~NumberStore() override = default;
    struct Parts;
    Parts *parts_ = nullptr;
};

// A condition of one element with a number form (a Boolean variable or array element)
// as a TypedExpression, so that its truth is taken in place; any other is answered
// as it is.
ExprNode *TypedCondition(ExprNode *condition);

// PackExpression for the parser: a list of more than one element whose operands and
// operators all have number nodes becomes a TypedExpression around the packed form;
// any other list is packed as usual. Null when memory is exhausted.
ExprNode *PackTypedExpression(TypeCode type, ExprNode *const *elements, uint32_t count);

// The typed form of an element, or null: a TypedExpression, also in parentheses.
const TypedExpression *AsTypedExpression(const ExprNode *element);

// Stores a computed number into a value with the typed store of its type.
void StoreNumber(NumberType type, const Number &value, Value *target);

}  // namespace qv
