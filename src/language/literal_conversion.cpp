// Literal texts to Variant values through the platform's string conversions under the
// US English locale with user overrides ignored, so a macro means the same number and
// date on every machine.
#include "language/literal_conversion.h"

#include <wchar.h>

#include "core/call_out.h"

namespace qv {

namespace {

constexpr LCID kUsEnglish = 1033;
constexpr ULONG kConversionFlags = LOCALE_NOUSEROVERRIDE;
constexpr size_t kNumberCapacity = 256;

ErrorCode FromResult(HRESULT result) {
    if (SUCCEEDED(result)) return ErrorCode::None;
    return result == DISP_E_OVERFLOW ? ErrorCode::Overflow : ErrorCode::TypeMismatch;
}

bool HoldsOnlyDigitsBlanksAndSigns(const wchar_t *text) {
    for (const wchar_t *p = text; *p != 0; ++p)
        if (!((*p >= L'0' && *p <= L'9') || *p == L' ' || *p == L'+' || *p == L'-')) return false;
    return true;
}

// The language writes exponents with D as well as E; the platform conversion only
// promises E, so number texts are handed over with D spelled as E. Number texts of the
// lexer never exceed 255 characters; a longer text goes through unchanged.
const wchar_t *WithExponentE(const wchar_t *text, wchar_t (&buffer)[kNumberCapacity]) {
    size_t length = wcslen(text);
    if (length >= kNumberCapacity) return text;
    for (size_t i = 0; i <= length; ++i)
        buffer[i] = (text[i] == L'D' || text[i] == L'd') ? L'E' : text[i];
    return buffer;
}

HRESULT ConvertNumber(const wchar_t *text, VARTYPE type, VARIANT *value) {
    OLECHAR *input = const_cast<OLECHAR *>(text);
    V_VT(value) = type;
    switch (type) {
    case VT_I2: return VarI2FromStr(input, kUsEnglish, kConversionFlags, &V_I2(value));
    case VT_I4: return VarI4FromStr(input, kUsEnglish, kConversionFlags, &V_I4(value));
    case VT_R4: return VarR4FromStr(input, kUsEnglish, kConversionFlags, &V_R4(value));
    case VT_R8: return VarR8FromStr(input, kUsEnglish, kConversionFlags, &V_R8(value));
    case VT_CY: return VarCyFromStr(input, kUsEnglish, kConversionFlags, &V_CY(value));
    case VT_DATE: return VarDateFromStr(input, kUsEnglish, kConversionFlags, &V_DATE(value));
    default: return DISP_E_TYPEMISMATCH;
    }
}

}  // namespace

ErrorCode LiteralTextToVariant(const wchar_t *text, VARTYPE type, VARIANT *value) {
    InitVariant(value);
    if (text == nullptr) return ErrorCode::TypeMismatch;
    wchar_t buffer[kNumberCapacity];
    const wchar_t *input = type == VT_DATE ? text : WithExponentE(text, buffer);
    bool automatic = type == VT_EMPTY;
    if (automatic) type = HoldsOnlyDigitsBlanksAndSigns(text) ? VT_I4 : VT_R8;
    ErrorCode error = FromResult(ConvertNumber(input, type, value));
    if (error != ErrorCode::None) {
        InitVariant(value);
        return error;
    }
    if (automatic && type == VT_I4 && V_I4(value) == static_cast<SHORT>(V_I4(value))) {
        SHORT small = static_cast<SHORT>(V_I4(value));
        V_VT(value) = VT_I2;
        V_I2(value) = small;
    }
    return ErrorCode::None;
}

ErrorCode ChangeLiteralType(VARIANT *value, VARTYPE type) {
    if (V_VT(value) == type) return ErrorCode::None;
    return FromResult(VariantChangeType(value, value, 0, type));
}

}  // namespace qv
