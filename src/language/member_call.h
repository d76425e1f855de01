// One late-bound member call on an automation object: the arguments taken from the
// ValueStack (last first, as IDispatch wants them), the identifiers of the member and
// of the named arguments, and the invocation with the engine's error mapping.
//
// A get or put that the member refuses for its arguments (no such member with
// arguments, a wrong count) is tried again on what the member yields without them: the
// default member of an object (a collection's Item), or the element of an array.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace qv {

class MemberCall {
public:
    // The arguments a member step may have, the value of a put besides.
    static constexpr int kMaxArguments = 32;

    MemberCall() = default;
    ~MemberCall();
    MemberCall(const MemberCall &) = delete;
    MemberCall &operator=(const MemberCall &) = delete;

    // Takes the top count values of the ValueStack as Variants, the first pushed first:
    // variables by reference, other values as copies; the values stay on the stack. A
    // String without text is passed as an empty text.
    void TakeFromStack(int count);
    // Names the next argument; named arguments come after every positional one.
    void AddName(const wchar_t *text, int length);
    int Count() const { return count_; }
    int NamedCount() const { return static_cast<int>(names_.size()); }

    // Member names are texts that last through the call (an empty text or null: the
    // default member).
    // The identifiers of the member (an empty name: the default member) and of the
    // named arguments: 10091 for an unknown member, 10099 for an unknown name.
    bool Identify(IDispatch *object, const wchar_t *member, DISPID *memberId);
    // Invokes with the flags (DISPATCH_METHOD, DISPATCH_PROPERTYGET ...); a failure is
    // raised as the engine's automation error for it.
    bool Invoke(IDispatch *object, DISPID member, WORD flags, VARIANT *result);
    // The object below count arguments, referenced for the caller (null for Nothing).
    static IDispatch *ObjectBelow(int count);
    // The whole call on the ValueStack: the object lies below count arguments; both are
    // replaced by the result, which is Empty when the call gave none or failed, so the
    // stack effect holds either way. False after an error (raised).
    bool CallOnStack(int count, const wchar_t *member, WORD flags);
    // A property put on the ValueStack: the value to store lies below the object, which
    // lies below count arguments; all of them are removed and nothing is pushed. With
    // setReference the put stores the object reference itself (Set).
    bool PutOnStack(int count, const wchar_t *member, bool setReference);
    // The put itself, with the arguments taken before: value goes first, named
    // DISPID_PROPERTYPUT. Takes over the contents of *value.
    bool Put(IDispatch *object, const wchar_t *member, VARIANT *value, bool setReference);

    // A Variant holding an object indexed as an array is: the object's default member
    // with the indexes, read (kIndexRead) or assigned (an AssignMode, Set by reference).
    static void IndexDefault(int count, int mode);

private:
    HRESULT TryInvoke(IDispatch *object, DISPID member, WORD flags, VARIANT *result);
    bool Raise(HRESULT hr);
    bool Refused(HRESULT hr) const;
    bool ReadWithout(IDispatch *object, DISPID member, VARIANT *read);
    bool RetryGet(IDispatch *object, DISPID member, WORD flags, HRESULT refused, VARIANT *result, bool *pushed);
    bool RetryPut(IDispatch *object, DISPID member, WORD flags, HRESULT refused);
    bool PutIntoElement(IDispatch *inner, WORD flags, HRESULT refused);
    bool PushIndexed(VARIANT *array, VARIANT *value, WORD flags);

    // arguments_[0] is the last argument (or, for a put, the value), as Invoke wants.
    VARIANT arguments_[kMaxArguments + 1];
    int count_ = 0;
    bool put_ = false;
    std::vector<std::wstring> names_;
    DISPID namedIds_[kMaxArguments + 1];
    EXCEPINFO exception_ = {};
    UINT argumentError_ = 0;
};

}  // namespace qv
