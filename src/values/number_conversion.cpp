// The number conversions every value class shares, numbers read from text and from
// literals, and the numeric value of a Variant in arithmetic.
#include <fenv.h>
#include <math.h>
#include <string.h>

#include "values/float_status.h"
#include "core/call_out.h"
#include "core/condition_flags.h"
#include "core/raise.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

// Rounds half up (2.5 gives 3, -2.5 gives -2) and tests the range; NaN is the one
// domain error floor reports.
bool RoundInto(double d, double low, double high, double *rounded) {
    // NaN has to be caught before the range test: comparisons with it are false, so it would be
    // reported as an overflow.
    if (isnan(d)) {
        RaiseError(ErrorCode::ExpressionHasInvalidFloatingPoint);
        return false;
    }
    *rounded = floor(d + 0.5);
    // The range applies to the rounded value. For an Integer, 32767.4 gives 32767 and passes,
    // 32767.5 gives 32768 and overflows, and -32768.5 rounds up to -32768 and passes. Infinities
    // overflow.
    if (*rounded >= low && *rounded <= high) return true;
    RaiseError(ErrorCode::Overflow);
    return false;
}

bool IsDigit(OLECHAR c) { return c >= L'0' && c <= L'9'; }

// The platform's text conversions need a terminated text; most callers have one.
class TerminatedText {
public:
    // Looks at the character just after the text, so text[length] must be readable. If it is zero
    // the caller's text is borrowed and has to outlive this object; otherwise a terminated copy is
    // made.
    TerminatedText(const OLECHAR *text, UINT length) {
        if (text && text[length] == 0) {
            text_ = text;
        } else {
            owned_ = SysAllocStringLen(text, length);
            text_ = owned_ ? owned_ : L"";
        }
    }
    // owned_ stays null for a borrowed text, and SysFreeString ignores null.
    ~TerminatedText() { SysFreeString(owned_); }
    OLECHAR *Get() const { return const_cast<OLECHAR *>(text_); }

private:
    const OLECHAR *text_ = nullptr;
    BSTR owned_ = nullptr;
};

// x is passed by value, so a caller may pass out's own lVal although iVal overwrites the same
// storage.
void SetLongOrInteger(long x, VARIANT *out) {
    if (x >= -32768 && x <= 32767) {
        out->vt = VT_I2;
        out->iVal = static_cast<short>(x);
    } else {
        out->vt = VT_I4;
        out->lVal = x;
    }
}

void SetIntegerZero(VARIANT *out) {
    out->vt = VT_I2;
    out->iVal = 0;
}

// Converts a literal with one of the platform's typed text conversions.
HRESULT LiteralOfType(OLECHAR *text, VARTYPE type, VARIANT *out) {
    // Set without clearing, so out must hold nothing that needs releasing.
    out->vt = type;
    switch (type) {
    case VT_I2: return VarI2FromStr(text, kLanguageLocale, kLanguageLocaleFlags, &out->iVal);
    case VT_I4: return VarI4FromStr(text, kLanguageLocale, kLanguageLocaleFlags, &out->lVal);
    case VT_R4: return VarR4FromStr(text, kLanguageLocale, kLanguageLocaleFlags, &out->fltVal);
    case VT_R8: return VarR8FromStr(text, kLanguageLocale, kLanguageLocaleFlags, &out->dblVal);
    case VT_CY: return VarCyFromStr(text, kLanguageLocale, kLanguageLocaleFlags, &out->cyVal);
    case VT_DATE: return VarDateFromStr(text, kLanguageLocale, kLanguageLocaleFlags, &out->date);
    default: return DISP_E_TYPEMISMATCH;
    }
}

}  // namespace

// The && stores the result only after a successful check, so *out is unchanged after an error. The
// Long and Byte versions work the same way.
bool IntegerFromDouble(double d, short *out) {
    double r;
    return RoundInto(d, -32768.0, 32767.0, &r) && (*out = static_cast<short>(r), true);
}

bool LongFromDouble(double d, long *out) {
    double r;
    return RoundInto(d, -2147483648.0, 2147483647.0, &r) && (*out = static_cast<long>(r), true);
}

bool ByteFromDouble(double d, BYTE *out) {
    double r;
    // Because of the rounding, -0.5 becomes 0 and is accepted, while 255.5 becomes 256 and
    // overflows.
    return RoundInto(d, 0.0, 255.0, &r) && (*out = static_cast<BYTE>(r), true);
}

bool IntegerFromLong(long x, short *out) {
    if (x >= -32768 && x <= 32767) return *out = static_cast<short>(x), true;
    RaiseError(ErrorCode::Overflow);
    return false;
}

bool ByteFromLong(long x, BYTE *out) {
    if (x >= 0 && x <= 255) return *out = static_cast<BYTE>(x), true;
    RaiseError(ErrorCode::Overflow);
    return false;
}

// The unit's status is cleared before and read after the narrowing store; an inexact
// result is no error.
bool SingleFromDouble(double d, float *out) {
    // Flags left by earlier arithmetic would otherwise be blamed on this conversion.
    ClearFloatStatus();
    // The x87 unit detects a value too large or small for a Single when it is stored to memory;
    // volatile forces that store to happen between the clear and the read. 1e39 overflows, 1e-50
    // underflows, and 0.1 is merely inexact and passes.
    volatile float f = static_cast<float>(d);
    int status = ReadFloatStatus(FE_OVERFLOW | FE_UNDERFLOW | FE_INVALID | FE_DIVBYZERO);
    // Cleared again so that the next test of the flags does not see this conversion's errors.
    ClearFloatStatus();
    if (status & FE_OVERFLOW) return RaiseError(ErrorCode::Overflow), false;
    if (status & FE_UNDERFLOW)
        return RaiseError(ErrorCode::ExpressionUnderflowedMinimumRepresentation), false;
    if (status & (FE_INVALID | FE_DIVBYZERO))
        return RaiseError(ErrorCode::ExpressionHasInvalidFloatingPoint), false;
    *out = f;
    return true;
}

// The forms returning a value give 0 after an error; only the pending error tells that from a real
// 0.
short IntegerFromDouble(double d) {
    short x = 0;
    return IntegerFromDouble(d, &x), x;
}

long LongFromDouble(double d) {
    long x = 0;
    return LongFromDouble(d, &x), x;
}

BYTE ByteFromDouble(double d) {
    BYTE x = 0;
    return ByteFromDouble(d, &x), x;
}

short IntegerFromLong(long x) {
    short r = 0;
    return IntegerFromLong(x, &r), r;
}

BYTE ByteFromLong(long x) {
    BYTE r = 0;
    return ByteFromLong(x, &r), r;
}

float SingleFromDouble(double d) {
    float f = 0;
    return SingleFromDouble(d, &f), f;
}

// A text of digits only is a Long (an Integer when it fits); anything else is tried as a
// Double. Digits too many for a Long are a Double as well, so that a long number is
// still a number.
bool NumberFromString(const OLECHAR *text, UINT length, VARIANT *out) {
    ClearOut(out);
    if (!text || length == 0) return false;
    UINT digits = 0;
    while (digits < length && IsDigit(text[digits])) ++digits;
    TerminatedText terminated(text, length);
    if (digits == length) {
        long x = 0;
        if (SUCCEEDED(VarI4FromStr(terminated.Get(), kLanguageLocale, kLanguageLocaleFlags, &x))) {
            SetLongOrInteger(x, out);
            return true;
        }
    }
    double d = 0;
    if (FAILED(VarR8FromStr(terminated.Get(), kLanguageLocale, kLanguageLocaleFlags, &d))) return false;
    out->vt = VT_R8;
    out->dblVal = d;
    return true;
}

bool NumberFromLiteral(const OLECHAR *text, UINT length, VARTYPE type, VARIANT *out) {
    ClearOut(out);
    TerminatedText terminated(text, length);
    bool automatic = type == VT_EMPTY;
    if (automatic) {
        UINT i = 0;
        while (i < length && (IsDigit(text[i]) || text[i] == L' ' || text[i] == L'+' || text[i] == L'-')) ++i;
        type = i == length ? VT_I4 : VT_R8;
    }
    HRESULT hr = LiteralOfType(terminated.Get(), type, out);
    if (FAILED(hr)) {
        RaiseError(hr == DISP_E_OVERFLOW ? ErrorCode::Overflow : ErrorCode::TypeMismatch);
        InitVariant(out);
        out->vt = type;
        return false;
    }
    if (automatic && type == VT_I4) SetLongOrInteger(out->lVal, out);
    return true;
}

bool NumericValue(const VARIANT *v, VARIANT *out) {
    ClearOut(out);
    if (HRESULT hr = CopyIndirect(out, FollowReferences(v)); FAILED(hr)) {
        RaiseStatus(hr);
        SetIntegerZero(out);
        return false;
    }
    if (!Resolve(out)) return SetIntegerZero(out), false;
    switch (out->vt) {
    case VT_EMPTY: SetIntegerZero(out); return true;
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BOOL:
    case VT_UI1:
        return true;
    case VT_NULL:
        RaiseError(ErrorCode::NullValueCannotUsedHere);
        SetIntegerZero(out);
        return false;
    case VT_BSTR: {
        VARIANT number;
        InitVariant(&number);
        bool ok = NumberFromString(out->bstrVal, &number);
        ClearOut(out);
        if (ok) return *out = number, true;
        break;
    }
    default: ClearOut(out); break;
    }
    RaiseError(ErrorCode::TypeMismatch);
    SetIntegerZero(out);
    return false;
}

}  // namespace qv
