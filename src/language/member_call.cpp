// Late-bound member calls through IDispatch.
#include "language/member_call.h"

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "core/raise.h"
#include "values/value_stack.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/value_classes.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

// Servers are called in the user's locale, as a user's own program calls them.
constexpr LCID kServerLocale = LOCALE_USER_DEFAULT;
// What a server that names no refused argument leaves in the index.
constexpr UINT kNoArgumentError = 0xFFFFFFFF;

// A String without text is a null BSTR in the engine; servers get an empty text.
void GiveText(VARIANT *v) {
    if (V_VT(v) == VT_BSTR && !V_BSTR(v)) V_BSTR(v) = SysAllocStringLen(nullptr, 0);
    if (V_VT(v) == (VT_BSTR | VT_BYREF) && V_BSTRREF(v) && !*V_BSTRREF(v))
        *V_BSTRREF(v) = SysAllocStringLen(nullptr, 0);
}

void FreeException(EXCEPINFO *exception) {
    SysFreeString(exception->bstrSource);
    SysFreeString(exception->bstrDescription);
    SysFreeString(exception->bstrHelpFile);
    *exception = EXCEPINFO{};
}

}  // namespace

MemberCall::~MemberCall() {
    for (int i = 0; i < count_; ++i) ClearOut(&arguments_[i]);
}

void MemberCall::TakeFromStack(int count) {
    if (count > kMaxArguments) return RaiseError(ErrorCode::OLEAutomationWrongNumberParameters);
    for (int i = 0; i < count; ++i) {
        InitVariant(&arguments_[i]);
        // As for a Variant parameter: a variable goes by reference, so the server can change it.
        MakeVariant(current::valueStack->Top(static_cast<uint32_t>(i) + 1), &arguments_[i]);
        GiveText(&arguments_[i]);
    }
    count_ = count;
}

void MemberCall::AddName(const wchar_t *text, int length) { names_.emplace_back(text, length); }

bool MemberCall::Identify(IDispatch *object, const wchar_t *member, DISPID *memberId) {
    *memberId = DISPID_VALUE;
    bool named = member && *member;
    if (!named && names_.empty()) return true;
    if (NamedCount() > count_) return RaiseError(ErrorCode::OLEAutomationNoSuchNamed), false;
    LPOLESTR texts[kMaxArguments + 1];
    DISPID ids[kMaxArguments + 1];
    UINT n = 0;
    texts[n++] = const_cast<LPOLESTR>(named ? member : L"");
    for (const std::wstring &name : names_) texts[n++] = const_cast<LPOLESTR>(name.c_str());
    for (UINT i = 0; i < n; ++i) ids[i] = DISPID_UNKNOWN;
    {
        CallOut out;
        out.GetIDsOfNames(object, texts, n, kServerLocale, ids);
    }
    if (named) *memberId = ids[0];
    if (named && ids[0] == DISPID_UNKNOWN) {
        // An unknown name is a missing member, whatever the object answered.
        RaiseAutomationError(DISP_E_MEMBERNOTFOUND, nullptr, 0, Count());
        return false;
    }
    for (UINT i = 1; i < n; ++i) {
        if (ids[i] != DISPID_UNKNOWN) continue;
        RaiseError(ErrorCode::OLEAutomationNoSuchNamed);
        return false;
    }
    // The arguments lie last first, and the named ones are the last given, so their
    // identifiers go in reverse order too.
    for (UINT i = 1; i < n; ++i) namedIds_[i - 1] = ids[n - i];
    return true;
}

HRESULT MemberCall::TryInvoke(IDispatch *object, DISPID member, WORD flags, VARIANT *result) {
    UINT named = static_cast<UINT>(NamedCount()) + (put_ ? 1u : 0u);
    DISPPARAMS params = {count_ ? arguments_ : nullptr, named ? namedIds_ : nullptr,
                         static_cast<UINT>(count_), named};
    FreeException(&exception_);
    argumentError_ = kNoArgumentError;
    CallOut out;
    return out.Invoke(object, member, kServerLocale, flags, &params, result, &exception_, &argumentError_);
}

// Raises the engine's error for a failed invoke; always false. A server's deferred
// fill-in runs its code, so it is called out like the invoke itself.
bool MemberCall::Raise(HRESULT hr) {
    if (hr == DISP_E_EXCEPTION && exception_.pfnDeferredFillIn) {
        auto fill = exception_.pfnDeferredFillIn;
        exception_.pfnDeferredFillIn = nullptr;
        CallOut out;
        fill(&exception_);
    }
    RaiseAutomationError(hr, hr == DISP_E_EXCEPTION ? &exception_ : nullptr, argumentError_, count_);
    FreeException(&exception_);
    return false;
}

bool MemberCall::Refused(HRESULT hr) const { return hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_BADPARAMCOUNT; }

bool MemberCall::Invoke(IDispatch *object, DISPID member, WORD flags, VARIANT *result) {
    HRESULT hr = TryInvoke(object, member, flags, result);
    return SUCCEEDED(hr) || Raise(hr);
}

// The object may live only in the temporary about to be popped, so it is referenced.
IDispatch *MemberCall::ObjectBelow(int count) {
    IDispatch *object = current::valueStack->Top(static_cast<uint32_t>(count) + 1)->GetObjectRef();
    if (object) object->AddRef();
    return object;
}

// The member read without arguments, for the retries; false when that fails too.
bool MemberCall::ReadWithout(IDispatch *object, DISPID member, VARIANT *read) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXCEPINFO exception = {};
    HRESULT hr;
    {
        CallOut out;
        hr = out.Invoke(object, member, kServerLocale, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, read,
                        &exception, nullptr);
    }
    FreeException(&exception);
    if (SUCCEEDED(hr) && (V_VT(read) & VT_BYREF)) return Dereference(read);
    return SUCCEEDED(hr);
}

// Pushes the array and the arguments and indexes the array with them: a get leaves the
// element on the ValueStack; a put (value given) stores into the element, taking all.
bool MemberCall::PushIndexed(VARIANT *array, VARIANT *value, WORD flags) {
    ValueStack &stack = *current::valueStack;
    uint32_t depth = stack.Depth();
    int first = put_ ? 1 : 0;
    int indexes = count_ - first;
    bool pushed = (!value || PushVariant(value)) && PushVariantTaking(array);
    for (int i = count_ - 1; pushed && i >= first; --i) pushed = PushVariant(&arguments_[i]) != nullptr;
    if (!pushed) {
        stack.PopTo(depth);
        return false;
    }
    int mode = !value ? kIndexRead
                      : static_cast<int>(flags == DISPATCH_PROPERTYPUTREF ? AssignMode::Set : AssignMode::Let);
    stack.Top(static_cast<uint32_t>(indexes) + 1)->Index(indexes, mode);
    return !ConditionPending();
}

// A get the member refused for its arguments: the arguments go to the default member
// of the object the member yields, or index the array it yields.
bool MemberCall::RetryGet(IDispatch *object, DISPID member, WORD flags, HRESULT refused, VARIANT *result,
                          bool *pushed) {
    VARIANT read;
    InitVariant(&read);
    if (!ReadWithout(object, member, &read)) return Raise(refused);
    if (V_VT(&read) == VT_DISPATCH && V_DISPATCH(&read)) {
        HRESULT hr = TryInvoke(V_DISPATCH(&read), DISPID_VALUE, flags, result);
        ClearOut(&read);
        return SUCCEEDED(hr) || Raise(hr);
    }
    if ((V_VT(&read) & VT_ARRAY) && names_.empty()) {
        *pushed = true;
        return PushIndexed(&read, nullptr, flags);
    }
    ClearOut(&read);
    return Raise(refused);
}

// A put refused for its arguments: the put goes to the default member of the object
// the member yields; refused there too, the default member is read with the arguments
// and the value put into the default member of what that read gives. An array the
// member yields takes the value into its element.
bool MemberCall::RetryPut(IDispatch *object, DISPID member, WORD flags, HRESULT refused) {
    VARIANT read;
    InitVariant(&read);
    if (!ReadWithout(object, member, &read)) return Raise(refused);
    if ((V_VT(&read) & VT_ARRAY) && names_.empty()) {
        VARIANT value = arguments_[0];   // still owned by the argument array
        return PushIndexed(&read, &value, flags);
    }
    if (V_VT(&read) != VT_DISPATCH || !V_DISPATCH(&read)) {
        ClearOut(&read);
        return Raise(refused);
    }
    HRESULT hr = TryInvoke(V_DISPATCH(&read), DISPID_VALUE, flags, nullptr);
    bool ok = SUCCEEDED(hr) || (Refused(hr) ? PutIntoElement(V_DISPATCH(&read), flags, refused) : Raise(hr));
    ClearOut(&read);
    return ok;
}

// The default member of inner read with the arguments; the value is put into the
// default member of the object that read gives.
bool MemberCall::PutIntoElement(IDispatch *inner, WORD flags, HRESULT refused) {
    VARIANT value = arguments_[0];
    for (int i = 1; i < count_; ++i) arguments_[i - 1] = arguments_[i];
    --count_;
    put_ = false;
    VARIANT element;
    InitVariant(&element);
    HRESULT hr = TryInvoke(inner, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &element);
    bool ok = SUCCEEDED(hr) || Raise(hr);
    if (ok && V_VT(&element) == VT_DISPATCH && V_DISPATCH(&element)) {
        for (int i = 0; i < count_; ++i) ClearOut(&arguments_[i]);
        arguments_[0] = value;
        count_ = 1;
        put_ = true;
        InitVariant(&value);
        hr = TryInvoke(V_DISPATCH(&element), DISPID_VALUE, flags, nullptr);
        ok = SUCCEEDED(hr) || Raise(hr);
    } else if (ok) {
        ok = Raise(refused);
    }
    ClearOut(&value);
    ClearOut(&element);
    return ok;
}

bool MemberCall::CallOnStack(int count, const wchar_t *member, WORD flags) {
    ValueStack &stack = *current::valueStack;
    TakeFromStack(count);
    IDispatch *object = ObjectBelow(count);
    stack.Pop(static_cast<uint32_t>(count) + 1);
    VARIANT result;
    InitVariant(&result);
    bool ok = !ConditionSet(kRunTimeErrorPending | kEvaluationError);
    if (ok && !object) {
        RaiseError(ErrorCode::OLEAutomationObjectVarNothing);
        ok = false;
    }
    bool pushed = false;
    DISPID id = DISPID_VALUE;
    if (ok && !(member && *member) && count_ == 0 && names_.empty() && (flags & DISPATCH_PROPERTYGET)) {
        // The object itself: o() with nothing to call.
        V_VT(&result) = VT_DISPATCH;
        V_DISPATCH(&result) = object;
        object->AddRef();
    } else if (ok && (ok = Identify(object, member, &id))) {
        // A call statement (method only) drops the value, so it asks for none: a
        // method without a result refuses a result slot with a type mismatch.
        HRESULT hr = TryInvoke(object, id, flags, flags == DISPATCH_METHOD ? nullptr : &result);
        if (SUCCEEDED(hr)) ok = true;
        else if (Refused(hr) && count_ > 0 && (flags & DISPATCH_PROPERTYGET))
            ok = RetryGet(object, id, flags, hr, &result, &pushed);
        else ok = Raise(hr);
    }
    ReleaseOut(object);
    if (pushed) return ok;
    if (!PushVariantTaking(&result)) {
        ClearOut(&result);
        return false;
    }
    return ok;
}

void MemberCall::IndexDefault(int count, int mode) {
    MemberCall call;
    if (mode == kIndexRead) call.CallOnStack(count, nullptr, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    else call.PutOnStack(count, nullptr, mode == static_cast<int>(AssignMode::Set));
}

bool MemberCall::PutOnStack(int count, const wchar_t *member, bool setReference) {
    ValueStack &stack = *current::valueStack;
    TakeFromStack(count);
    VARIANT value;
    InitVariant(&value);
    stack.Top(static_cast<uint32_t>(count) + 2)->GetVariant(&value);
    IDispatch *object = ObjectBelow(count);
    stack.Pop(static_cast<uint32_t>(count) + 2);
    bool ok = Put(object, member, &value, setReference);
    ReleaseOut(object);
    return ok;
}

// The stored value goes first in the argument array, named DISPID_PROPERTYPUT.
bool MemberCall::Put(IDispatch *object, const wchar_t *member, VARIANT *value, bool setReference) {
    if (count_ >= kMaxArguments + 1) {
        ClearOut(value);
        return RaiseError(ErrorCode::OLEAutomationWrongNumberParameters), false;
    }
    for (int i = count_; i > 0; --i) arguments_[i] = arguments_[i - 1];
    arguments_[0] = *value;
    InitVariant(value);
    GiveText(&arguments_[0]);
    ++count_;
    if (ConditionSet(kRunTimeErrorPending | kEvaluationError)) return false;
    if (!object) {
        RaiseError(ErrorCode::OLEAutomationObjectVarNothing);
        return false;
    }
    // A put takes no named arguments: its one name is the value's.
    if (!names_.empty()) {
        RaiseError(ErrorCode::OLEAutomationNoSuchNamed);
        return false;
    }
    DISPID id = DISPID_VALUE;
    if (!Identify(object, member, &id)) return false;
    namedIds_[0] = DISPID_PROPERTYPUT;
    put_ = true;
    WORD flags = setReference ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    HRESULT hr = TryInvoke(object, id, flags, nullptr);
    if (SUCCEEDED(hr)) return true;
    if (Refused(hr) && count_ > 1) return RetryPut(object, id, flags, hr);
    return Raise(hr);
}

}  // namespace qv
