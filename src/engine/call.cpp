// Call elements, the ParamArray collecting element, argument adaptation and host calls
// of user procedures.
#include "engine/call.h"

#include <string.h>

#include "core/call_out.h"
#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "core/current.h"
#include "engine/run_time_object.h"
#include "values/value_stack.h"
#include "engine/frame.h"
#include "engine/frame_arrays.h"
#include "engine/runtime_error.h"
#include "engine/text_buffer.h"
#include "engine/compiler_symbols.h"
#include "core/engine_context.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/value_classes.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

ExprNode **CopyElements(ExprNode *const *elements, uint32_t count) {
    if (!count) return nullptr;
    auto copy = static_cast<ExprNode **>(Allocate(count * sizeof(ExprNode *)));
    if (copy) memcpy(copy, elements, count * sizeof(ExprNode *));
    return copy;
}

void DestroyElements(ExprNode **elements, uint32_t count) {
    if (!elements) return;
    DestroyCodes(elements, count);
    Free(elements, count * sizeof(ExprNode *));
}

// Numbers stay as they are for a parameter of any numeric type (the builtins).
bool IsPlainNumber(VARTYPE vt) {
    switch (vt) {
    case VT_EMPTY: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
    case VT_BOOL: case VT_UI1:
        return true;
    default:
        return false;
    }
}

// A Variant temporary holding *v as it is (taken over): a by-reference Variant stays a
// reference, where PushVariantTaking would copy what it points at.
void PushByReference(VARIANT *v) {
    Value *holder = PushDefault(type_code::Variant);
    if (!holder) {
        ClearOut(v);
        return;
    }
    *holder->VariantStorage() = *v;
    v->vt = VT_EMPTY;
}

// Replaces the top by a temporary holding *v (taken over).
void ReplaceTop(VARIANT *v) {
    StackPop();
    PushFromVariantTaking(v);
}

void AdaptToNumber(Value *top) {
    if (IsPlainNumber(top->VarType()) && !top->IsArray()) return;
    VARIANT value, number;
    InitVariant(&value);
    InitVariant(&number);
    top->GetVariant(&value);
    bool ok = !ErrorPending() && NumericValue(&value, &number);
    ClearOut(&value);
    if (ok) ReplaceTop(&number);
    else ClearOut(&number);
}

// A Variant parameter: Variant storage is passed as it is; anything else becomes a
// Variant temporary (storage by reference, so assignments reach the variable).
void AdaptToVariant(Value *top) {
    if (top->TypeOf() == type_code::Variant && top->StorageKind() == StorageKind::Storage) return;
    // A by-reference parameter passed on arrives as a by-reference Variant temporary: it
    // already refers to the caller's storage, and a copy would lose the callee's changes.
    VARIANT *own = top->TypeOf() == type_code::Variant && top->StorageKind() == StorageKind::Temporary
                       ? top->VariantStorage() : nullptr;
    if (own && (own->vt & VT_BYREF)) return;
    VARIANT v;
    InitVariant(&v);
    MakeVariant(top, &v);
    if (ErrorPending()) {
        ClearOut(&v);
        return;
    }
    StackPop();
    PushByReference(&v);
}

void AdaptToObject(Value *top, TypeCode type) {
    if (IsObjectType(top->TypeOf()) && (ElementType(top->TypeOf()) == type || type == type_code::Object))
        return;
    IDispatch *object = top->GetObjectRef();
    if (ErrorPending()) return;
    if (object) object->AddRef();
    StackPop();
    PushObject(object, type);
    ReleaseOut(object);
}

// The typed read of the scalar types; false for the others.
bool ReadAs(Value *value, VARTYPE wanted, VARIANT *out) {
    InitVariant(out);
    switch (wanted) {
    case VT_I2: V_I2(out) = value->GetInteger(); break;
    case VT_I4: V_I4(out) = value->GetLong(); break;
    case VT_UI1: V_UI1(out) = value->GetByte(); break;
    case VT_R4: V_R4(out) = value->GetSingle(); break;
    case VT_R8: V_R8(out) = value->GetDouble(); break;
    case VT_BOOL: V_BOOL(out) = value->GetBoolean(); break;
    case VT_CY: value->GetCurrency(&V_CY(out)); break;
    case VT_DATE: value->GetDate(&V_DATE(out)); break;
    case VT_BSTR: V_BSTR(out) = value->GetString(true); break;
    default: return false;
    }
    V_VT(out) = wanted;
    return true;
}

void AdaptToScalar(Value *top, VARTYPE wanted) {
    if (top->VarType() == wanted && !top->IsArray()) return;
    VARIANT *own = top->StorageKind() == StorageKind::Temporary ? top->VariantStorage() : nullptr;
    VARIANT value, converted;
    InitVariant(&value);
    InitVariant(&converted);
    if (own) {
        // A Variant temporary converts itself in place.
        if (ChangeType(own, wanted, &converted)) {
            ClearOut(own);
            *own = converted;
        } else {
            ClearOut(&converted);
        }
        return;
    }
    // Anything else is read as the parameter type: numbers round half up, and a String
    // is never turned into a number.
    if (ReadAs(top, wanted, &converted)) {
        if (ErrorPending()) ClearOut(&converted);
        else ReplaceTop(&converted);
        return;
    }
    top->GetVariant(&value);
    bool ok = !ErrorPending() && ChangeType(&value, wanted, &converted);
    ClearOut(&value);
    if (ok) ReplaceTop(&converted);
    else ClearOut(&converted);
}

void AdaptToArray(Value *top, TypeCode parameter) {
    TypeCode element = ElementType(parameter);
    int dimensions = DimensionCount(parameter);
    bool ok = top->IsArray();
    if (ok) {
        TypeCode offered = top->TypeOf();
        bool variantArray = offered == type_code::Variant;   // a Variant holding an array
        ok = variantArray ? element == type_code::Variant : ElementType(offered) == element;
        if (ok && dimensions != type_code::kAnyDimensions) ok = top->DimCount() == dimensions;
    }
    if (!ok) RaiseError(ErrorCode::TypeMismatch);
}

}  // namespace

void AdaptTop(TypeCode parameter) {
    Value *top = StackTop();
    if (!top) return;
    // A constant is read only: the parameter gets a copy it may change.
    if (top->StorageKind() == StorageKind::Constant) {
        current::valueStack->Detach();
        top = top->Copy();
        if (!top) return;
    }
    TypeCode element = ElementType(parameter);
    if (IsArrayType(parameter)) return AdaptToArray(top, parameter);
    if (top->IsArray() && element != type_code::Variant) return RaiseError(ErrorCode::TypeMismatch);
    if (IsUserType(element)) {
        if (ElementType(top->TypeOf()) != element) RaiseError(ErrorCode::TypeMismatch);
        return;
    }
    if (element == type_code::Variant) return AdaptToVariant(top);
    if (IsObjectType(element)) return AdaptToObject(top, element);
    if (top->KindFlags() & kKindUserType) return RaiseError(ErrorCode::TypeMismatch);
    if (element == type_code::AnyNumeric) return AdaptToNumber(top);
    VARTYPE wanted = VarTypeFromTypeCode(element);
    if (wanted == VT_EMPTY) return;
    AdaptToScalar(top, wanted);
}

Value *PushMissing() { return PushDefault(type_code::None); }

// ---- CallNode. ----

namespace {

bool IsEmptyCollection(ExprNode *argument) {
    auto *collection = dynamic_cast<ParamArrayNode *>(argument);
    return collection && collection->Count() == 0;
}

}  // namespace

CallNode *CallNode::Create(const Callee *callee, ExprNode *const *arguments, uint32_t count) {
    ExprNode **copy = CopyElements(arguments, count);
    if (count && !copy) {
        for (uint32_t i = count; i-- > 0;) DestroyCode(arguments[i]);
        return nullptr;
    }
    CallNode *node = new CallNode(callee, copy, count);
    if (!node) DestroyElements(copy, count);
    return node;
}

CallNode::~CallNode() { DestroyElements(arguments_, count_); }

void CallNode::Destroy() { delete this; }

TypeCode CallNode::TypeOf() const { return callee_->ResultType(); }

// State: 0 start; 1 + 2i evaluate argument i; 2 + 2i adapt it; 1 + 2n run the callee;
// 2 + 2n the callee has returned.
bool CallNode::Step(Progress &progress) {
    int32_t runState = 1 + 2 * static_cast<int32_t>(count_);
    if (progress.state == kStateStart) {
        TypeCode result = callee_->ResultType();
        if (!PushDefault(result ? result : type_code::Variant)) return false;
        progress.state = 1;
    }
    while (progress.state < runState) {
        uint32_t index = static_cast<uint32_t>(progress.state - 1) / 2;
        bool evaluate = (progress.state - 1) % 2 == 0;
        ++progress.state;
        ExprNode *argument = arguments_[index];
        if (evaluate) {
            if (!argument) {
                if (!PushMissing()) return false;
                ++progress.state;   // the missing value is not adapted
                continue;
            }
            if (!argument->Execute()) return false;
            continue;
        }
        if (callee_->AdaptsArguments() &&
            callee_->Marker(static_cast<int>(index)) != ParameterMarker::ParamArray)
            AdaptTop(callee_->ParameterType(static_cast<int>(index)));
        if (ErrorPending()) return false;
    }
    if (progress.state == runState) {
        ++progress.state;
        if (!callee_->Run(static_cast<int>(count_))) return false;
    }
    return !ConditionPending();
}

void CallNode::ListArguments(TextBuffer &out, bool parentheses) const {
    // Omitted arguments at the end, and a ParamArray that collected none, list nothing.
    uint32_t last = count_;
    while (last > 0 && (!arguments_[last - 1] || IsEmptyCollection(arguments_[last - 1]))) --last;
    if (parentheses) out.Append(L'(');
    else if (last) out.Append(L' ');
    for (uint32_t i = 0; i < last; ++i) {
        if (i) out.Append(L", ");
        if (arguments_[i]) arguments_[i]->List(out);
    }
    if (parentheses) out.Append(L')');
}

void CallNode::List(TextBuffer &out) const {
    out.Append(callee_->CalleeName());
    if (count_) ListArguments(out, true);
}

// ---- ParamArrayNode. ----

ParamArrayNode *ParamArrayNode::Create(ExprNode *const *arguments, uint32_t count) {
    ExprNode **copy = CopyElements(arguments, count);
    if (count && !copy) {
        for (uint32_t i = count; i-- > 0;) DestroyCode(arguments[i]);
        return nullptr;
    }
    ParamArrayNode *node = new ParamArrayNode(copy, count);
    if (!node) DestroyElements(copy, count);
    return node;
}

ParamArrayNode::~ParamArrayNode() { DestroyElements(arguments_, count_); }

void ParamArrayNode::Destroy() { delete this; }

TypeCode ParamArrayNode::TypeOf() const { return WithDimensions(type_code::Variant, 1); }

namespace {

// Moves the n values on top of the ValueStack into a Variant array 0 To n - 1, last
// first, each made a Variant as for a Variant parameter.
SAFEARRAY *CollectArguments(uint32_t n) {
    SAFEARRAY *array = SafeArrayCreateVector(VT_VARIANT, 0, n);
    if (!array) {
        RaiseError(ErrorCode::OutOfMemory);
        return nullptr;
    }
    VARIANT *elements = static_cast<VARIANT *>(array->pvData);
    for (uint32_t i = n; i-- > 0;) {
        MakeVariant(StackTop(), &elements[i]);
        StackPop();
    }
    return array;
}

}  // namespace

// State: 0 start (push the array's Variant); 1 + i evaluate argument i; 1 + n collect.
bool ParamArrayNode::Step(Progress &progress) {
    if (progress.state == kStateStart) {
        SAFEARRAY *empty = SafeArrayCreateVector(VT_VARIANT, 0, 0);
        if (!empty) {
            RaiseError(ErrorCode::OutOfMemory);
            return false;
        }
        if (!PushVariantArray(empty)) return false;
        progress.state = 1;
    }
    while (static_cast<uint32_t>(progress.state) <= count_) {
        ExprNode *argument = arguments_[progress.state - 1];
        ++progress.state;
        if (!argument) {
            if (!PushMissing()) return false;
            continue;
        }
        if (!argument->Execute()) return false;
    }
    if (ErrorPending()) return false;
    if (count_) {
        SAFEARRAY *array = CollectArguments(count_);
        if (!array) return false;
        ReplaceVariantArray(StackTop(), array);
    }
    return StepFinished();
}

void ParamArrayNode::List(TextBuffer &out) const {
    for (uint32_t i = 0; i < count_; ++i) {
        if (i) out.Append(L", ");
        if (arguments_[i]) arguments_[i]->List(out);
    }
}

// ---- Host calls. ----

namespace {

// The host's Call names the parameter of a refused argument: 10081 to 10089 for the
// first nine, 10080 beyond.
void NameMismatchedParameter(int position) {
    EngineContext *context = CurrentContext();
    if (!context || position < 1 || position > 9) return;
    if (context->pendingError.number != static_cast<int>(ErrorCode::TypeMismatch)) return;
    int number = static_cast<int>(ErrorCode::TypeMismatch) + position;
    context->pendingError.Clear();
    context->pendingError.number = number;
    context->pendingError.text = ErrorText(number);
}

}  // namespace

bool CallWithVariants(ProcedureSymbol *symbol, const VARIANT *arguments, int count) {
    const Callee *callee = ProcedureCallee(symbol);
    int parameters = callee->ParameterCount();
    bool paramArray = parameters > 0 && callee->Marker(parameters - 1) == ParameterMarker::ParamArray;
    int positional = paramArray ? parameters - 1 : parameters;
    if (count > positional && !paramArray) {
        RaiseError(ErrorCode::WrongNumberParameters);
        return false;
    }
    TypeCode result = callee->ResultType();
    if (!PushDefault(result ? result : type_code::Variant)) return false;
    for (int i = 0; i < positional; ++i) {
        if (i >= count) {
            if (callee->Marker(i) != ParameterMarker::Optional) {
                RaiseError(ErrorCode::WrongNumberParameters);
                return false;
            }
            if (!PushMissing()) return false;
            continue;
        }
        if (!PushVariant(&arguments[i])) return false;
        AdaptTop(callee->ParameterType(i));
        if (ErrorPending()) {
            NameMismatchedParameter(i + 1);
            return false;
        }
    }
    if (paramArray) {
        int extra = count > positional ? count - positional : 0;
        SAFEARRAY *array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(extra));
        if (!array) {
            RaiseError(ErrorCode::OutOfMemory);
            return false;
        }
        VARIANT *elements = static_cast<VARIANT *>(array->pvData);
        for (int i = 0; i < extra; ++i) VariantCopy(&elements[i], const_cast<VARIANT *>(&arguments[positional + i]));
        if (!PushVariantArray(array)) return false;
    }
    return callee->Run(parameters);
}

const Callee *ProcedureCallee(ProcedureSymbol *procedure) { return procedure ? procedure->callee : nullptr; }

}  // namespace qv

namespace qv {

namespace {

// The record of an outer call: its first step starts the call, the step after the
// frame has been popped drops the result slot.
class OuterCall final : public RunTimeObject {
public:
    OuterCall(ProcedureSymbol *procedure, const VARIANT *arguments, int count)
        : procedure_(procedure), arguments_(arguments), count_(count),
          depth_(current::valueStack ? current::valueStack->Depth() : 0) {}

    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            progress.state = 1;
            bool completed = CallWithVariants(procedure_, arguments_, count_);
            arguments_ = nullptr;   // copied onto the ValueStack by now
            if (!completed) return false;
        }
        DropValues();
        return StepFinished();
    }
    void Finish() override {
        DropValues();
        delete this;
    }

private:
    void DropValues() {
        if (current::valueStack && current::valueStack->Depth() > depth_) current::valueStack->PopTo(depth_);
    }

    ProcedureSymbol *procedure_;
    const VARIANT *arguments_;
    int count_;
    uint32_t depth_;
};

}  // namespace

bool RunSuspendedTo(uint32_t depth) {
    ContinuationStack *stack = current::continuations;
    if (!stack) return false;
    if (!stack->MovePending()) return false;
    for (;;) {
        if (stack->RunTo(depth) && !ConditionPending()) return true;
        // An error that a called procedure handles itself: its handler runs and the call
        // goes on; any other condition ends the call.
        EngineContext *context = CurrentContext();
        if (!context || !ErrorPending() || !FrameHandlesPendingError(*context)) return false;
        DispatchPendingError(*context);
        if (ErrorPending() || !stack->MovePending()) return false;
    }
}

bool StartOuterCall(ProcedureSymbol *procedure, const VARIANT *arguments, int count) {
    if (!procedure || !procedure->body) {
        RaiseError(ErrorCode::SubFunctionDoesNotExist);
        return false;
    }
    OuterCall *call = new OuterCall(procedure, arguments, count);
    if (!call) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    if (!call->Execute()) return false;
    delete call;   // completed without being registered: nothing will pop it
    return true;
}

}  // namespace qv
