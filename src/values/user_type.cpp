// User-defined type layouts: element counts, owned contents, the type numbers and the
// registry of layouts by number.
#include "values/user_type.h"

namespace qv {

namespace {
// Type numbers and the layouts registered under them, shared by every module of the
// process.
constexpr int kTypeNumbers = 1024;
uint32_t typeNumbersInUse[kTypeNumbers / 32] = {};
const UserTypeLayout *layouts[kTypeNumbers] = {};
}  // namespace

int TakeTypeNumber() {
    for (int n = 0; n < kTypeNumbers; ++n) {
        uint32_t bit = 1u << (n % 32);
        if (!(typeNumbersInUse[n / 32] & bit)) {
            typeNumbersInUse[n / 32] |= bit;
            return n;
        }
    }
    return -1;
}

void ReturnTypeNumber(int number) {
    if (number >= 0 && number < kTypeNumbers)
        typeNumbersInUse[number / 32] &= ~(1u << (number % 32));
}

void RegisterTypeLayout(int number, const UserTypeLayout *layout) {
    if (number >= 0 && number < kTypeNumbers) layouts[number] = layout;
}

void UnregisterTypeLayout(int number) { RegisterTypeLayout(number, nullptr); }

const UserTypeLayout *RegisteredLayout(TypeCode code) {
    int number = UserTypeNumber(code);
    return IsUserType(code) && number >= 0 && number < kTypeNumbers ? layouts[number] : nullptr;
}

long UserTypeElement::ElementCount() const {
    long count = 1;
    // Bounds are inclusive: 0 to 3 by 1 to 2 gives 4 * 2 = 8 elements.
    for (int d = 0; d < dimensionCount; ++d) count *= upperBound[d] - lowerBound[d] + 1;
    return count;
}

bool UserTypeLayout::HasOwnedContents() const {
    for (int i = 0; i < elementCount; ++i) {
        TypeCode t = ElementType(elements[i].type);
        // Fixed-length strings do not count: their characters lie inline, so a byte copy carries
        // them whole.
        if (t == type_code::String || t == type_code::Variant || IsObjectType(t)) return true;
        if (IsUserType(t) && elements[i].userType && elements[i].userType->HasOwnedContents())
            return true;
    }
    return false;
}

const UserTypeLayout *FindUserType(TypeCode code) { return RegisteredLayout(ElementType(code)); }

}  // namespace qv
