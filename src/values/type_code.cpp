// TypeCode mappings, storage sizes and the compatibility rule of the type checker.
#include "values/type_code.h"

#include "core/engine_hooks.h"
#include "core/raise.h"
#include "values/user_type.h"

namespace qv {

namespace {

struct ElementRow {
    TypeCode code;
    VARTYPE varType;
    long size;
};

// One row per element type with a code of its own, in the list's order.
constexpr ElementRow kElementRows[] = {
#define X(name, code, vt, size) {code, static_cast<VARTYPE>(vt), size},
    QV_ELEMENT_TYPES(X)
#undef X
};

const ElementRow *FindElementRow(TypeCode element) {
    for (const ElementRow &row : kElementRows)
        if (row.code == element) return &row;
    return nullptr;
}

TypeCode DefaultMemberType(TypeCode classCode) {
    return Hooks().defaultMemberType ? Hooks().defaultMemberType(classCode) : 0;
}

constexpr long kFixedStringKiloBase = 1000;

bool IsKnownClass(TypeCode t) { return IsObjectType(t) && ElementType(t) != type_code::Object; }

// Rule 4: the required type is an array.
bool ArrayAccepts(TypeCode offered, TypeCode required) {
    if (IsArrayType(offered))
        return offered == required || (DimensionCount(required) == type_code::kAnyDimensions &&
                                        ElementType(offered) == ElementType(required));
    if (offered == type_code::Variant) return true;
    return HasStringBit(offered) && !HasNumericBit(offered) &&
           ElementType(required) == type_code::Byte &&
           DimensionCount(required) == type_code::kAnyDimensions;
}

// Rule 3: the required type is an object type.
bool ObjectAccepts(TypeCode offered, TypeCode required) {
    if (IsArrayType(offered)) return false;
    // The generic Object accepts and is accepted without a class check; a number offered
    // to it is refused only when the Set runs.
    if (offered == type_code::Object || required == type_code::Object) return true;
    if (IsObjectType(offered)) return offered == required;
    return Category(offered) == type_code::kVariantCategory;
}

}  // namespace

TypeCode FixedStringCode(long characters) {
    long bytes = characters * 2;
    if (bytes <= kFixedStringKiloBase)
        return static_cast<TypeCode>(type_code::kFixedStringCategory + bytes);
    return static_cast<TypeCode>(type_code::kFixedStringCategory + kFixedStringKiloBase + bytes / 1024);
}

long FixedStringBytes(TypeCode t) {
    long s = ElementType(t) - type_code::kFixedStringCategory;
    return s > kFixedStringKiloBase ? (s - kFixedStringKiloBase) * 1024 : s;
}

namespace {

// The type characters the lexer delivers as Variant types, and what each declares.
struct TypeCharacter {
    VARTYPE character;
    TypeCode type;
};

constexpr TypeCharacter kTypeCharacters[] = {
    {VT_R4, type_code::Single}, {VT_R8, type_code::Double}, {VT_BSTR, type_code::String},
    {VT_I2, type_code::Integer}, {VT_I4, type_code::Long}, {VT_CY, type_code::Currency},
};

}  // namespace

TypeCode TypeOfTypeCharacter(VARTYPE character) {
    for (const TypeCharacter &row : kTypeCharacters)
        if (row.character == character) return row.type;
    return 0;
}

TypeCode TypeCodeFromVarType(VARTYPE vt) {
    bool array = (vt & VT_ARRAY) != 0;
    VARTYPE base = vt & VT_TYPEMASK;
    TypeCode element = 0;
    for (const ElementRow &row : kElementRows)
        if (row.varType == base && row.code != type_code::AnyNumeric) element = row.code;
    if (base == VT_EMPTY) element = 0;
    return array ? WithDimensions(element, type_code::kAnyDimensions) : element;
}

VARTYPE VarTypeFromTypeCode(TypeCode t) {
    TypeCode element = ElementType(t);
    VARTYPE vt = VT_EMPTY;
    if (IsFixedStringType(element)) vt = VT_BSTR;
    else if (IsObjectType(element)) vt = VT_DISPATCH;
    else if (element == type_code::Error || element == type_code::Unknown ||
             element == type_code::AnyNumeric || IsUserType(element))
        return RaiseError(ErrorCode::TypeMismatch), VT_EMPTY;
    else if (const ElementRow *row = FindElementRow(element)) vt = row->varType;
    else return RaiseError(ErrorCode::TypeMismatch), VT_EMPTY;
    return IsArrayType(t) ? static_cast<VARTYPE>(vt | VT_ARRAY) : vt;
}

long StorageSize(TypeCode t) {
    if (IsArrayType(t)) return 8;
    TypeCode element = ElementType(t);
    if (IsFixedStringType(element)) return FixedStringBytes(element);
    if (IsObjectType(element)) return 4;
    if (IsUserType(element)) {
        const UserTypeLayout *layout = FindUserType(element);
        return layout ? static_cast<long>(layout->size) : 0;
    }
    const ElementRow *row = FindElementRow(element);
    return row ? row->size : 0;
}

namespace {

// Rule 6 may apply again when a default member is itself of a known class; the chain is
// followed a few links at most, so classes whose default members form a cycle end.
constexpr int kDefaultMemberLinks = 8;

bool Compatible(TypeCode offered, TypeCode required, int links) {
    if (offered == required) return true;
    if (IsUserType(offered) || IsUserType(required)) return false;
    if (IsObjectType(required)) return ObjectAccepts(offered, required);
    if (IsArrayType(required)) return ArrayAccepts(offered, required);
    if (required == type_code::Variant) return offered != type_code::None;
    if (IsKnownClass(offered)) {
        TypeCode member = DefaultMemberType(offered);
        return member != 0 && links > 0 && Compatible(member, required, links - 1);
    }
    if (IsArrayType(offered))
        return ElementType(required) == type_code::String && offered == WithDimensions(type_code::Byte, 1);
    return (HasNumericBit(offered) && HasNumericBit(required)) ||
           (HasStringBit(offered) && HasStringBit(required));
}

}  // namespace

bool IsCompatible(TypeCode offered, TypeCode required) {
    return Compatible(offered, required, kDefaultMemberLinks);
}

}  // namespace qv
