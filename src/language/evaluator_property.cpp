// Property references: storage whose Assign is a property put on an automation object.
#include "language/evaluator_property.h"

#include <new>

#include "core/call_out.h"
#include "core/current.h"
#include "core/raise.h"
#include "values/value_stack.h"
#include "language/member_call.h"
#include "values/temporaries.h"
#include "values/value.h"

namespace qv {

namespace {

// Lives on the ValueStack between the evaluation of a target and its assignment. It is
// storage, so that the assignment accepts it; its member call holds the arguments taken
// when the target was evaluated.
class PropertyReference final : public Value {
public:
    PropertyReference(IDispatch *object, const std::wstring &member, MemberCall *call)
        : Value(qv::StorageKind::Temporary), object_(object), member_(member), call_(call) {}
    ~PropertyReference() override {
        ReleaseOut(object_);
        delete call_;
    }
    void Discard() override {
        this->~PropertyReference();
        FreeTemporary(this, sizeof(PropertyReference));
    }
    Value *Copy() override { return nullptr; }
    VARTYPE VarType() override { return VT_VARIANT; }
    qv::StorageKind StorageKind() override { return qv::StorageKind::Storage; }
    int KindFlags() override { return kKindVariantOrObject; }

    // Let puts the source's value, Set its object reference.
    void Assign(Value *source, AssignMode mode) override {
        VARIANT value;
        InitVariant(&value);
        bool set = mode == AssignMode::Set;
        if (set) {
            V_VT(&value) = VT_DISPATCH;
            V_DISPATCH(&value) = source->GetObjectRef();
            if (V_DISPATCH(&value)) V_DISPATCH(&value)->AddRef();
        } else {
            source->GetVariant(&value);
        }
        call_->Put(object_, member_.c_str(), &value, set);
        ClearOut(&value);
    }

private:
    IDispatch *object_;
    std::wstring member_;
    MemberCall *call_;
};

}  // namespace

Value *PushPropertyReference(int count, const std::wstring &member, MemberCall *call) {
    ValueStack &stack = *current::valueStack;
    call->TakeFromStack(count);
    IDispatch *object = MemberCall::ObjectBelow(count);
    stack.Pop(static_cast<uint32_t>(count) + 1);
    void *memory = AllocateTemporary(sizeof(PropertyReference));
    if (!memory) {
        ReleaseOut(object);
        delete call;
        RaiseError(ErrorCode::OutOfMemory);
        return nullptr;
    }
    return new (memory) PropertyReference(object, member, call);
}

}  // namespace qv
