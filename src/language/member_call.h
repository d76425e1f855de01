// One late-bound member call on an automation object: the arguments taken from the
// ValueStack (last first, as IDispatch wants them), the identifiers of the member and
// of the named arguments, and the invocation with the engine's error mapping.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace qv {

class MemberCall {
public:
    MemberCall() = default;
    ~MemberCall();
    MemberCall(const MemberCall &) = delete;
    MemberCall &operator=(const MemberCall &) = delete;

    // Takes copies of the top count values of the ValueStack, the first pushed first;
    // the values stay on the stack.
    void TakeFromStack(int count);
    // Names the next argument; named arguments come after every positional one.
    void AddName(const wchar_t *text, int length);
    int Count() const { return static_cast<int>(arguments_.size()); }
    int NamedCount() const { return static_cast<int>(names_.size()); }

    // The identifiers of the member (an empty name: the default member) and of the
    // named arguments: 10091 for an unknown member, 10099 for an unknown name.
    bool Identify(IDispatch *object, const std::wstring &member, DISPID *memberId);
    // Invokes with the flags (DISPATCH_METHOD, DISPATCH_PROPERTYGET ...); a failure is
    // raised as the engine's automation error for it.
    bool Invoke(IDispatch *object, DISPID member, WORD flags, VARIANT *result);
    // The object below count arguments, referenced for the caller (null for Nothing).
    static IDispatch *ObjectBelow(int count);
    // The whole call on the ValueStack: the object lies below count arguments; both are
    // replaced by the result, which is Empty when the call gave none or failed, so the
    // stack effect holds either way. False after an error (raised).
    bool CallOnStack(int count, const std::wstring &member, WORD flags);
    // A property put on the ValueStack: the value to store lies below the object, which
    // lies below count arguments; all of them are removed and nothing is pushed. With
    // setReference the put stores the object reference itself (Set).
    bool PutOnStack(int count, const std::wstring &member, bool setReference);
    // The put itself, with the arguments taken before: value goes first, named
    // DISPID_PROPERTYPUT. Takes over the contents of *value.
    bool Put(IDispatch *object, const std::wstring &member, VARIANT *value, bool setReference);

private:
    std::vector<VARIANT> arguments_;
    std::vector<std::wstring> names_;
    std::vector<DISPID> ids_;
    std::vector<DISPID> namedIds_;
};

}  // namespace qv
