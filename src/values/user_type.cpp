// User-defined type layouts: element counts, owned contents and the layout lookup.
#include "values/user_type.h"

#include "core/engine_hooks.h"

namespace qv {


long UserTypeElement::ElementCount() const {
    long count = 1;
    for (int d = 0; d < dimensionCount; ++d) count *= upperBound[d] - lowerBound[d] + 1;
    return count;
}

bool UserTypeLayout::HasOwnedContents() const {
    for (int i = 0; i < elementCount; ++i) {
        TypeCode t = ElementType(elements[i].type);
        if (t == type_code::String || t == type_code::Variant || IsObjectType(t)) return true;
        if (IsUserType(t) && elements[i].userType && elements[i].userType->HasOwnedContents())
            return true;
    }
    return false;
}

const UserTypeLayout *FindUserType(TypeCode code) {
    return Hooks().userTypeLayout ? Hooks().userTypeLayout(ElementType(code)) : nullptr;
}

}  // namespace qv
