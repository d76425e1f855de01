// Operand categories and the compile-time check of postfix element lists.
#include "language/check_type.h"

#include "language/expression_operators.h"
#include "values/operators.h"

namespace qv {

namespace {

using K = OperatorKind;

K KindOf(int kind) { return static_cast<K>(kind); }

bool IsLikeOrIs(int kind) { return KindOf(kind) == K::Like || KindOf(kind) == K::Is; }

// A category object: shared, never destroyed, typed by its category's TypeCode.
class CategoryObject : public ExprNode {
public:
    explicit CategoryObject(TypeCode type) : type_(type) {}
    ~CategoryObject() override = default;
    void Destroy() override {}
    TypeCode TypeOf() const override { return type_; }
    // Unary plus, negation and Not take numbers and Variants and keep the category.
    const ExprNode *CheckUnary(int) const override {
        return type_ == type_code::String ? nullptr : this;
    }

private:
    TypeCode type_;
};

// Rows of the check table with a numeric left operand, in the table's order: the first
// row that matches decides.
class NumericCategoryObject final : public CategoryObject {
public:
    NumericCategoryObject() : CategoryObject(type_code::AnyNumeric) {}
    const ExprNode *CheckBinary(int kind, const ExprNode *right) const override {
        if (KindOf(kind) == K::Concatenate) return StringCategory();
        if (IsLikeOrIs(kind)) return nullptr;
        if (right == VariantCategory()) return VariantCategory();
        if (right == NumericCategory()) return this;
        return nullptr;
    }
};

class StringCategoryObject final : public CategoryObject {
public:
    StringCategoryObject() : CategoryObject(type_code::String) {}
    const ExprNode *CheckBinary(int kind, const ExprNode *right) const override {
        if (!IsLikeOrIs(kind) && right == VariantCategory()) return VariantCategory();
        if (KindOf(kind) == K::Concatenate) return this;
        if (KindOf(kind) == K::Add && right == this) return this;
        bool compares = IsComparison(KindOf(kind)) || KindOf(kind) == K::Like;
        if (compares && (right == this || right == VariantCategory())) return NumericCategory();
        return nullptr;
    }
};

class VariantCategoryObject final : public CategoryObject {
public:
    VariantCategoryObject() : CategoryObject(type_code::Variant) {}
    const ExprNode *CheckBinary(int kind, const ExprNode *) const override {
        if (!IsLikeOrIs(kind)) return this;
        return KindOf(kind) == K::Is ? NumericCategory() : nullptr;
    }
};

const NumericCategoryObject kNumeric;
const StringCategoryObject kString;
const VariantCategoryObject kVariant;

// A `+` whose left operand is a Variant and whose right one a String value outside a
// Variant runs as concatenation (the numeric value of the String would be wrong there).
bool ConcatenatesAsVariant(const ExprNode *op, const ExprNode *left, const ExprNode *right) {
    return KindOf(op->OperatorKind()) == K::Add && left == VariantCategory() &&
           right == StringCategory();
}

bool CheckOperator(ExprNode *&element, TypeStack &types) {
    if (element->ElementClass() != kBinaryOperatorElement) return element->CheckType(types);
    const ExprNode *right = types.Pop(), *left = types.Pop();
    if (!left || !right) return false;
    if (ConcatenatesAsVariant(element, left, right))
        element = OperatorOfKind(OperatorKind::VariantConcatenate);
    const ExprNode *result = left->CheckBinary(element->OperatorKind(), right);
    if (!result) return false;
    types.Push(result);
    return true;
}

}  // namespace

const ExprNode *TypeStack::Pop() {
    if (entries_.empty()) return nullptr;
    const ExprNode *top = entries_.back();
    entries_.pop_back();
    return top;
}

const ExprNode *NumericCategory() { return &kNumeric; }
const ExprNode *StringCategory() { return &kString; }
const ExprNode *VariantCategory() { return &kVariant; }

const ExprNode *CategoryOf(TypeCode type) {
    if (type == 0 || IsArrayType(type)) return nullptr;
    switch (Category(type)) {
    case type_code::kNumericCategory: return NumericCategory();
    case type_code::kStringCategory:
    case type_code::kFixedStringCategory: return StringCategory();
    case type_code::kVariantCategory:
    case type_code::kObjectCategory: return VariantCategory();
    default: return nullptr;
    }
}

bool TypeStack::Reserve(size_t depth) {
    try {
        entries_.reserve(depth);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

TypeCheck CheckElements(ExprNode **elements, uint32_t count) {
    // Each element pushes at most one category.
    TypeStack types;
    if (!types.Reserve(count)) return {false, 0, true};
    for (uint32_t i = 0; i < count; ++i) {
        ExprNode *&element = elements[i];
        if (element->OperatorKind() >= 0) {
            if (!CheckOperator(element, types)) return {};
            continue;
        }
        const ExprNode *category = CategoryOf(element->TypeOf());
        if (!category) return {};
        types.Push(category);
    }
    const ExprNode *result = types.Pop();
    if (!result || types.Depth() != 0) return {};
    return {true, result->TypeOf()};
}

}  // namespace qv
