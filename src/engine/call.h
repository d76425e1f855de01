// Calls of user procedures: the call element that pushes the result slot and the
// adapted arguments and then enters the callee's frame, the ParamArray collecting
// element and argument adaptation to parameter types (the compile-time binding of the
// arguments written at a call is the language's, language/call_binding.h).
//
// A call element's Step keeps the index of the next argument in its Progress state, so
// an argument that itself calls a procedure suspends the call element, which resumes
// with the following argument. Entering the callee's frame is the last thing the step
// does; the frame's record then lies above the call element's on the ContinuationStack
// and the call completes when the frame has been popped (the result slot is then the
// top of the ValueStack).
#pragma once

#include <stdint.h>

#include "engine/expr_node.h"
#include "values/type_code.h"

namespace qv {

class Value;
struct ModuleCode;
struct ProcedureSymbol;

// The parameters of a known callee, for named and array arguments.
class CalleeSignature {
public:
    virtual int ParameterCount() const = 0;
    // The index of the parameter of that name, or -1 when there is none or it cannot be
    // named (a ParamArray).
    virtual int NamedParameter(const wchar_t *name, int length) const = 0;
    // The TypeCode of a parameter; an array parameter carries its dimension count.
    virtual TypeCode ParameterType(int index) const = 0;

protected:
    ~CalleeSignature() = default;
};

// Marker of a parameter: Optional, ParamArray or neither.
enum class ParameterMarker : int8_t { ParamArray = -1, None = 0, Optional = 1 };

// What the callee of a call element answers (Part of every callable procedure).
class Callee : public CalleeSignature {
public:
    virtual const wchar_t *ParameterName(int index) const = 0;
    virtual ParameterMarker Marker(int index) const = 0;
    virtual bool ByValue(int index) const = 0;
    // Whether the call element adapts each argument to its parameter type (declared DLL
    // procedures take their arguments as they are and check them themselves).
    virtual bool AdaptsArguments() const { return true; }
    virtual bool ReturnsValue() const = 0;
    virtual bool IsProperty() const = 0;
    virtual TypeCode ResultType() const = 0;
    // The name as the call lists it.
    virtual const wchar_t *CalleeName() const = 0;
    // Runs the procedure with its adapted arguments on the ValueStack above the result
    // slot (Execute semantics: false when it suspended or a condition is pending).
    virtual bool Run(int argumentCount) const = 0;

protected:
    ~Callee() = default;
};

// Adapts the value on top of the ValueStack to a parameter type (AdaptTop): a value of
// the parameter's own type stays (so a variable passes by reference), other scalars are
// converted into a new temporary, a Variant parameter gets a Variant (a by-reference
// Variant for storage), arrays and user-defined types must match. Errors are raised
// (10080) and the top is then left as it was.
void AdaptTop(TypeCode parameter);

// The value of an omitted Optional argument: a Variant holding DISP_E_PARAMNOTFOUND.
Value *PushMissing();

// The call element: callee, and one argument element per parameter (null: the missing
// value; a ParamArray parameter gets one ParamArrayNode).
class CallNode : public ExprNode {
public:
    // Takes ownership of the arguments (the array is copied). count must equal the
    // callee's parameter count. Null when memory is exhausted (the arguments are then
    // destroyed).
    static CallNode *Create(const Callee *callee, ExprNode *const *arguments, uint32_t count);

    void Destroy() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    TypeCode TypeOf() const override;
    int ElementClass() const override { return kOperandElement; }

    const Callee *Target() const { return callee_; }
    uint32_t ArgumentCount() const { return count_; }
    ExprNode *ArgumentAt(uint32_t index) const { return index < count_ ? arguments_[index] : nullptr; }
    // Lists the arguments as written at a call statement (without parentheses) or
    // inside an expression (with them).
    void ListArguments(TextBuffer &out, bool parentheses) const;

protected:
    CallNode(const Callee *callee, ExprNode **arguments, uint32_t count)
        : callee_(callee), arguments_(arguments), count_(count) {}
    ~CallNode() override;

private:
    const Callee *callee_;
    ExprNode **arguments_;
    uint32_t count_;
};

// The collecting element of a ParamArray parameter: pushes a one-dimensional Variant
// array 0 To n - 1 of its n arguments, variables by reference.
class ParamArrayNode final : public ExprNode {
public:
    static ParamArrayNode *Create(ExprNode *const *arguments, uint32_t count);

    void Destroy() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    TypeCode TypeOf() const override;
    int ElementClass() const override { return kOperandElement; }
    uint32_t Count() const { return count_; }

private:
    ParamArrayNode(ExprNode **arguments, uint32_t count) : arguments_(arguments), count_(count) {}
    ~ParamArrayNode() override;

    ExprNode **arguments_;
    uint32_t count_;
};

// MakeCall: the call element for a callee and its bound arguments.
inline CallNode *MakeCall(const Callee *callee, ExprNode *const *arguments, uint32_t count) {
    return CallNode::Create(callee, arguments, count);
}

// The Callee of a user procedure (kept with the procedure, in its module's pool).
const Callee *ProcedureCallee(ProcedureSymbol *procedure);

// A call of a procedure from outside any expression (Main of a run, the host's Call):
// pushes the result slot and the host's arguments, runs the procedure and drops the
// result at its end. Answers as Execute does; the record lives in the run-time pool.
bool StartOuterCall(ProcedureSymbol *procedure, const VARIANT *arguments, int count);

// Runs what a suspended Execute registered until the ContinuationStack is back at depth
// (for callers that must see a call complete before they return, outside the run loop).
// Answers whether it completed without a pending condition.
bool RunSuspendedTo(uint32_t depth);

// Runs a call of a user procedure with the host's arguments (CodeUnit Call and the
// handler layer): pushes the result slot and the arguments, adapts them and enters the
// frame. Answers as Execute does.
bool CallWithVariants(ProcedureSymbol *procedure, const VARIANT *arguments, int count);

}  // namespace qv
