// TypeCode: the 16-bit compile-time type of variables, parameters, results and
// expressions, shared by the compiler and the run time.
//
// Bits 13 to 15 hold the number of array dimensions (0 scalar, 1 to 6, 7 any number);
// bits 0 to 12 the element type. Bits 10 to 12 of the element type are its category:
// numeric 0x400, string 0x800, Variant 0xC00 (numeric and string at once), user-defined
// type 0x1000, fixed-length string 0x1800, object 0x1C00. The low bits name the type
// inside a category: the numeric types one bit each (Byte none), user-defined types
// their number, fixed-length strings their storage size, objects their class number.
// Codes are stored in compiled code and listed, so each is defined once in the list
// below and never changed.
#pragma once

#include <stdint.h>
#include <windows.h>
#include <oleauto.h>

namespace qv {

using TypeCode = uint16_t;

// The element types that have a code of their own: name, code, Variant type (0 for
// none) and storage size in bytes. Rows are in code order.
#define QV_ELEMENT_TYPES(X) \
    X(None, 0x0000, VT_EMPTY, 0) \
    X(Null, 0x0001, VT_NULL, 0) \
    X(Error, 0x0002, VT_ERROR, 4) \
    X(Unknown, 0x0003, VT_UNKNOWN, 4) \
    X(Byte, 0x0400, VT_UI1, 1) \
    X(Boolean, 0x0401, VT_BOOL, 2) \
    X(Integer, 0x0402, VT_I2, 2) \
    X(Long, 0x0404, VT_I4, 4) \
    X(Single, 0x0408, VT_R4, 4) \
    X(Double, 0x0410, VT_R8, 8) \
    X(Currency, 0x0420, VT_CY, 8) \
    X(Date, 0x0440, VT_DATE, 8) \
    X(AnyNumeric, 0x0480, VT_EMPTY, 0) \
    X(String, 0x0800, VT_BSTR, 4) \
    X(Variant, 0x0C00, VT_VARIANT, 16) \
    X(Object, 0x1C00, VT_DISPATCH, 4)

namespace type_code {

#define X(name, code, vt, size) constexpr TypeCode name = code;
QV_ELEMENT_TYPES(X)
#undef X

constexpr TypeCode kElementMask = 0x1FFF;
constexpr TypeCode kCategoryMask = 0x1C00;
constexpr TypeCode kDimensionShift = 13;
constexpr int kAnyDimensions = 7;

constexpr TypeCode kNumericCategory = 0x0400;
constexpr TypeCode kStringCategory = 0x0800;
constexpr TypeCode kVariantCategory = 0x0C00;
constexpr TypeCode kUserTypeCategory = 0x1000;
constexpr TypeCode kFixedStringCategory = 0x1800;
constexpr TypeCode kObjectCategory = 0x1C00;

}  // namespace type_code

constexpr TypeCode ElementType(TypeCode t) { return t & type_code::kElementMask; }
constexpr int DimensionCount(TypeCode t) { return t >> type_code::kDimensionShift; }
constexpr TypeCode Category(TypeCode t) { return t & type_code::kCategoryMask; }
constexpr TypeCode WithDimensions(TypeCode element, int dimensions) {
    return static_cast<TypeCode>(ElementType(element) | (dimensions << type_code::kDimensionShift));
}

constexpr bool IsArrayType(TypeCode t) { return DimensionCount(t) != 0; }
constexpr bool IsObjectType(TypeCode t) {
    return Category(t) == type_code::kObjectCategory;
}
constexpr bool IsUserType(TypeCode t) { return Category(t) == type_code::kUserTypeCategory; }
constexpr bool IsFixedStringType(TypeCode t) {
    return Category(t) == type_code::kFixedStringCategory;
}
// Numeric and string bits as operators see them (the Variant category has both; object
// types have both as well, because objects take part in operators as Variants).
constexpr bool HasNumericBit(TypeCode t) { return (t & 0x0400) != 0; }
constexpr bool HasStringBit(TypeCode t) { return (t & 0x0800) != 0; }

constexpr TypeCode UserTypeCode(int number) {
    return static_cast<TypeCode>(type_code::kUserTypeCategory + number);
}
constexpr int UserTypeNumber(TypeCode t) { return ElementType(t) - type_code::kUserTypeCategory; }
constexpr TypeCode ObjectClassCode(int classNumber) {
    return static_cast<TypeCode>(type_code::Object + classNumber);
}
constexpr int ObjectClassNumber(TypeCode t) { return ElementType(t) - type_code::Object; }

// Fixed-length strings: the code's low bits are the storage size in bytes (two per
// character); sizes above 1000 stand for (s - 1000) x 1024 bytes.
TypeCode FixedStringCode(long characters);
long FixedStringBytes(TypeCode t);
inline long FixedStringLength(TypeCode t) { return FixedStringBytes(t) / 2; }

// The TypeCode a type character declares (VT_I2 for "%" ...), 0 for VT_EMPTY.
TypeCode TypeOfTypeCharacter(VARTYPE character);

// The TypeCode of a Variant type; an array type gives the element code with 7 as
// dimension count; types without a code give 0.
TypeCode TypeCodeFromVarType(VARTYPE vt);

// The Variant type of a TypeCode. Error, Unknown, any-numeric and user-defined types
// have none: 10080 "Type mismatch." is raised and VT_EMPTY returned.
VARTYPE VarTypeFromTypeCode(TypeCode t);

// Storage size in bytes: any array 8, a fixed-length string its size, a user-defined
// type its declared size (through the registered layout lookup, 0 while unknown).
long StorageSize(TypeCode t);

// Whether a value of type offered may be given where type required is expected.
bool IsCompatible(TypeCode offered, TypeCode required);


}  // namespace qv
