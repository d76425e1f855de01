// Compile-time binding of members of objects whose class is known (an extension object,
// a typed object variable, a member result of a registered class): the member is bound
// through the class's binding interface (ITypeComp) while a module compiles, the
// arguments are checked against its parameters and the result TypeCode is answered.
// Members are still invoked by name at run time.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "core/error_codes_enum.h"
#include "values/type_code.h"

namespace qv {

class ExpressionParser;

// How a member is used, with the numbers of the run-time invocation kinds.
enum class BindKind : int { Value = 1, Put = 2, PutRef = 3, Call = 6 };

struct BindArgument {
    TypeCode type;          // 0 for an omitted argument
    const wchar_t *name;    // a named argument's name, else null
};

// The result type of member (null: the default member) of an object of classCode, used
// as kind with the arguments. Without a bound class the answer is Variant (nothing for a
// call) and nothing is checked. Errors go to parser, or to the compiler when it is null:
// 10550, 10559, 10019, 10628, 10629, 10081 to 10089, 10080, 10627.
TypeCode BindMember(ExpressionParser *parser, TypeCode classCode, const wchar_t *member,
                    BindKind kind, const BindArgument *arguments, int count);

// The TypeCode of a type description: pointers followed, arrays of their element type,
// references to registered classes by name; anything else without a code is Variant.
TypeCode TypeOfDescription(ITypeInfo *type, const TYPEDESC *desc);

// The interface a typed object variable of the class requires (false when the class has
// none or is the generic Object).
bool ClassInterface(TypeCode classCode, IID *iid);

// The type entries' answers to the declarations' and the values' hooks: an object class
// by name (0 when unknown), a class's default member type (0 when unknown) and a known
// class's name (null when unknown).
TypeCode ObjectClassByName(const wchar_t *name);
TypeCode ClassDefaultMemberType(TypeCode classCode);
const wchar_t *ObjectClassName(TypeCode classCode);
// The type information of a registered class, referenced; null for none.
ITypeInfo *ClassTypeInfo(TypeCode classCode);

}  // namespace qv
