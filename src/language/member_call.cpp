// Late-bound member calls through IDispatch.
#include "language/member_call.h"

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "core/raise.h"
#include "engine/value_stack.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

MemberCall::~MemberCall() {
    for (VARIANT &v : arguments_) ClearOut(&v);
}

void MemberCall::TakeFromStack(int count) {
    arguments_.resize(count);
    for (int i = 0; i < count; ++i) {
        VariantInit(&arguments_[i]);
        current::valueStack->Top(i + 1)->GetVariant(&arguments_[i]);
    }
}

void MemberCall::AddName(const wchar_t *text, int length) { names_.emplace_back(text, length); }

bool MemberCall::Identify(IDispatch *object, const std::wstring &member, DISPID *memberId) {
    *memberId = DISPID_VALUE;
    if (member.empty() && names_.empty()) return true;
    std::vector<LPOLESTR> texts;
    texts.push_back(const_cast<LPOLESTR>(member.c_str()));
    for (const std::wstring &name : names_) texts.push_back(const_cast<LPOLESTR>(name.c_str()));
    ids_.assign(texts.size(), DISPID_UNKNOWN);
    {
        CallOut out;
        out.GetIDsOfNames(object, texts.data(), static_cast<UINT>(texts.size()), kLanguageLocale,
                          ids_.data());
    }
    if (!member.empty()) *memberId = ids_[0];
    if (!member.empty() && ids_[0] == DISPID_UNKNOWN) {
        // An unknown name is a missing member, whatever the object answered.
        RaiseAutomationError(DISP_E_MEMBERNOTFOUND, nullptr, 0, Count());
        return false;
    }
    for (size_t i = 1; i < ids_.size(); ++i) {
        if (ids_[i] != DISPID_UNKNOWN) continue;
        RaiseError(ErrorCode::OLEAutomationNoSuchNamed);
        return false;
    }
    // The arguments lie last first, and the named ones are the last given, so their
    // identifiers go in reverse order too.
    namedIds_.assign(ids_.rbegin(), ids_.rend() - 1);
    return true;
}

bool MemberCall::Invoke(IDispatch *object, DISPID member, WORD flags, VARIANT *result) {
    DISPPARAMS params = {arguments_.data(), NamedCount() ? namedIds_.data() : nullptr,
                         static_cast<UINT>(Count()), static_cast<UINT>(NamedCount())};
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    HRESULT hr;
    {
        CallOut out;
        hr = out.Invoke(object, member, kLanguageLocale, flags, &params, result, &exception,
                        &argumentError);
    }
    if (SUCCEEDED(hr)) return true;
    RaiseAutomationError(hr, &exception, argumentError, Count());
    return false;
}

// The object may live only in the temporary about to be popped, so it is referenced.
IDispatch *MemberCall::ObjectBelow(int count) {
    IDispatch *object = current::valueStack->Top(static_cast<uint32_t>(count) + 1)->GetObjectRef();
    if (object) object->AddRef();
    return object;
}

bool MemberCall::CallOnStack(int count, const std::wstring &member, WORD flags) {
    ValueStack &stack = *current::valueStack;
    TakeFromStack(count);
    IDispatch *object = ObjectBelow(count);
    stack.Pop(static_cast<uint32_t>(count) + 1);
    VARIANT result;
    VariantInit(&result);
    bool ok = !ErrorPending();
    if (ok && !object) {
        RaiseError(ErrorCode::OLEAutomationObjectVarNothing);
        ok = false;
    }
    DISPID id = DISPID_VALUE;
    ok = ok && Identify(object, member, &id) && Invoke(object, id, flags, &result);
    ReleaseOut(object);
    if (!PushVariantTaking(&result)) {
        ClearOut(&result);
        return false;
    }
    return ok;
}

bool MemberCall::PutOnStack(int count, const std::wstring &member, bool setReference) {
    ValueStack &stack = *current::valueStack;
    TakeFromStack(count);
    VARIANT value;
    VariantInit(&value);
    stack.Top(static_cast<uint32_t>(count) + 2)->GetVariant(&value);
    IDispatch *object = ObjectBelow(count);
    stack.Pop(static_cast<uint32_t>(count) + 2);
    bool ok = Put(object, member, &value, setReference);
    ReleaseOut(object);
    return ok;
}

// The stored value goes first in the argument array, named DISPID_PROPERTYPUT.
bool MemberCall::Put(IDispatch *object, const std::wstring &member, VARIANT *value, bool setReference) {
    arguments_.insert(arguments_.begin(), *value);
    VariantInit(value);
    if (ErrorPending()) return false;
    if (!object) {
        RaiseError(ErrorCode::OLEAutomationObjectVarNothing);
        return false;
    }
    DISPID id = DISPID_VALUE;
    if (!Identify(object, member, &id)) return false;
    namedIds_.insert(namedIds_.begin(), DISPID_PROPERTYPUT);
    names_.insert(names_.begin(), std::wstring());
    return Invoke(object, id, setReference ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, nullptr);
}

}  // namespace qv
