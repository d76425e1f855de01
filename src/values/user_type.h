// The layout of a user-defined type as the value objects need it: its name, size and
// elements in declaration order. The Type declaration compiler builds these records and
// keeps them alive as long as any storage of the type exists; the values layer only
// reads them.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "values/type_code.h"

namespace qv {

struct UserTypeLayout;

// One element. type is the element's TypeCode without dimensions; an element declared
// with bounds is an inline array of dimensionCount dimensions whose elements lie one
// after the other (the first index varying fastest), each of StorageSize(type) bytes.
// userType is set when type is a user-defined type.
struct UserTypeElement {
    const OLECHAR *name;
    uint32_t offset;
    TypeCode type;
    int dimensionCount;
    long lowerBound[6];
    long upperBound[6];
    const UserTypeLayout *userType;

    long ElementCount() const;  // 1 for an element without bounds
};

struct UserTypeLayout {
    const OLECHAR *name;
    TypeCode code;          // 0x1000 + the type's number
    uint32_t size;          // the declared storage size in bytes
    int elementCount;
    const UserTypeElement *elements;

    // Whether a String, Variant or object element lies anywhere inside, nested user
    // types included; only such types need element-wise copying and clearing.
    bool HasOwnedContents() const;
};

// The pool of user-defined type numbers shared by all modules: 1024 numbers, the
// lowest free one first. -1 when all are in use.
int TakeTypeNumber();
void ReturnTypeNumber(int number);

// The layouts by type number: the Type declaration registers a layout only when it is
// whole, and its module's release takes it out before the number goes back.
void RegisterTypeLayout(int number, const UserTypeLayout *layout);
void UnregisterTypeLayout(int number);
// The layout of a user type's code (null for another code or an unused number).
const UserTypeLayout *RegisteredLayout(TypeCode code);

// A type's layout by code, arrays of it included; used when a reference is made from an
// address and a TypeCode.
const UserTypeLayout *FindUserType(TypeCode code);

}  // namespace qv
