// The value an evaluated assignment target leaves when it ends in a member of an
// object: a reference to that property, which an assignment stores into by a put.
#pragma once

#include <string>

namespace qv {

class MemberCall;
class Value;

// Replaces the object below count arguments on the ValueStack (and the arguments) by a
// reference to its member (an empty name: the default member); the reference keeps the
// arguments for the put. call holds the argument names; it is copied into the
// reference. Null after an error (raised), the ValueStack then back below the object.
Value *PushPropertyReference(int count, const std::wstring &member, MemberCall *call);

}  // namespace qv
