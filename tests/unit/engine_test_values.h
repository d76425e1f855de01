// Value and element classes for the execution-core tests: a Long number with its own
// small operator set, so the tests of the stacks and expression forms do not depend on
// the language's operator semantics.
#pragma once

#include <new>

#include "values/arena.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "engine/expr_node.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "values/value.h"

namespace engine_test {

class Number final : public qv::Value {
public:
    Number(qv::StorageKind kind, long value) : Value(kind), value_(value) {}
    ~Number() override { ++destroyed; }

    // A temporary, pushed as it is allocated.
    static Number *Push(long value) {
        void *memory = qv::AllocateTemporary(sizeof(Number));
        return memory ? ::new (memory) Number(qv::StorageKind::Temporary, value) : nullptr;
    }

    long GetLong() override { return value_; }
    void StoreLong(long v) override { value_ = v; }
    void Assign(Value *source, qv::AssignMode) override { value_ = source->GetLong(); }
    void Discard() override {
        ++discarded;
        if (storageKind_ != qv::StorageKind::Temporary) return;
        this->~Number();
        qv::FreeTemporary(this, sizeof(Number));
    }
    Value *Copy() override { return Push(value_); }
    VARTYPE VarType() override { return VT_I4; }

    // Add, Subtract, Multiply and Divide; dividing by zero sets the error bit and
    // yields 0, as a raised error does.
    void BinaryOp(qv::OperatorKind kind, Value *target, bool popLeft) override {
        qv::ValueStack *stack = qv::current::valueStack;
        long left = value_;
        long right = stack->Top()->GetLong();
        long result = 0;
        switch (kind) {
        case qv::OperatorKind::Add: result = left + right; break;
        case qv::OperatorKind::Subtract: result = left - right; break;
        case qv::OperatorKind::Multiply: result = left * right; break;
        case qv::OperatorKind::Divide:
            if (right) result = left / right;
            else qv::SetCondition(qv::kRunTimeErrorPending);
            break;
        default: qv::SetCondition(qv::kRunTimeErrorPending); break;
        }
        stack->Pop();
        if (popLeft) stack->Pop();
        if (target) target->StoreLong(result);
        else Push(result);
    }
    // Negation: a temporary changes in place, anything else is replaced.
    void UnaryOp(qv::OperatorKind kind, Value *target) override {
        long result = kind == qv::OperatorKind::Negate ? -value_ : value_;
        if (target) return target->StoreLong(result);
        if (storageKind_ == qv::StorageKind::Temporary) {
            value_ = result;
            return;
        }
        qv::current::valueStack->Pop();
        Push(result);
    }

    static inline int destroyed = 0;
    static inline int discarded = 0;

private:
    long value_;
};

// A simple variable: pushes its storage, never suspends.
class Variable final : public qv::ExprNode {
public:
    Variable(const wchar_t *name, long value)
        : name(name), storage(qv::StorageKind::Storage, value) {}
    ~Variable() override = default;
    bool Execute() override { return qv::current::valueStack->Push(&storage); }
    bool Step(qv::Progress &) override { return Execute(); }
    void List(qv::TextBuffer &out) const override { out.Append(name); }
    qv::TypeCode TypeOf() const override { return 0x404; }
    // Any non-null symbol marks a simple variable.
    qv::VariableSymbol *VariableSymbol() const override {
        return reinterpret_cast<qv::VariableSymbol *>(const_cast<Variable *>(this));
    }
    const wchar_t *name;
    Number storage;
};

// A literal: its value object is embedded and constant.
class Literal final : public qv::ExprNode {
public:
    explicit Literal(long value) : value(qv::StorageKind::Constant, value) {}
    ~Literal() override = default;
    bool Execute() override { return qv::current::valueStack->Push(&value); }
    bool Step(qv::Progress &) override { return Execute(); }
    void List(qv::TextBuffer &out) const override { out.AppendNumber(value.GetLong()); }
    qv::Value *ConstantValue() const override { return &value; }
    mutable Number value;
};

}  // namespace engine_test
