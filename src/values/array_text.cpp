// The display form of an array.
#include "values/array_text.h"

#include <stdio.h>
#include <string.h>

#include "values/array_store.h"

namespace qv {

namespace {

struct TypeNameRow {
    VARTYPE varType;
    const wchar_t *name;
};

// The language's type keywords for the element types arrays can hold; any order.
constexpr TypeNameRow kTypeNames[] = {
    {VT_I2, L"Integer"},   {VT_I4, L"Long"},     {VT_R4, L"Single"},  {VT_R8, L"Double"},
    {VT_CY, L"Currency"},  {VT_DATE, L"Date"},   {VT_BSTR, L"String"}, {VT_DISPATCH, L"Object"},
    {VT_BOOL, L"Boolean"}, {VT_VARIANT, L"Variant"}, {VT_UI1, L"Byte"},
};

// Longest form: six dimensions of two 11-character bounds, plus a type name.
constexpr int kDisplayCapacity = 6 * (2 * 11 + 6) + 16;

}  // namespace

const wchar_t *ElementTypeName(VARTYPE varType) {
    for (const TypeNameRow &row : kTypeNames) {
        if (row.varType == varType) return row.name;
    }
    return nullptr;
}

BSTR ArrayDisplayText(SAFEARRAY *array, const wchar_t *typeName) {
    wchar_t shape[kDisplayCapacity] = L"(";
    DimensionRange bounds[kMaxArrayDimensions];
    int count = ArrayShape(array, bounds);
    size_t used = 1;
    for (int i = 0; i < count; ++i) {
        used += swprintf(shape + used, kDisplayCapacity - used, L"%ls%ld To %ld", i ? L", " : L"",
                         bounds[i].lower, bounds[i].upper);
    }
    const wchar_t *name = typeName ? typeName : L"";
    size_t nameLength = wcslen(name);
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(used + 5 + nameLength));
    if (!text) return nullptr;
    memcpy(text, shape, used * sizeof(wchar_t));
    memcpy(text + used, L") As ", 5 * sizeof(wchar_t));
    memcpy(text + used + 5, name, nameLength * sizeof(wchar_t));
    return text;
}

}  // namespace qv
