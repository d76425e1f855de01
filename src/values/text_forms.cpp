// Display, Print # and Write # forms of Variants, LSet/RSet alignment and the Variant
// predicates. Numbers are formatted under locale 1033 without user overrides, so the
// forms never depend on the machine's settings.
#include "values/text_forms.h"

#include <string.h>

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "core/raise.h"
#include "values/value_streams.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {


// Only the by-reference flag is removed: VT_BYREF | VT_I4 becomes VT_I4, while an array keeps its
// VT_ARRAY bit.
VARTYPE BaseType(const VARIANT *v) { return static_cast<VARTYPE>(v->vt & ~VT_BYREF); }

// Appends a BSTR and frees it.
void AppendOwned(TextSink *sink, BSTR text) {
    sink->AppendString(text);
    SysFreeString(text);
}

// Doubles each quote inside the text. For a"b the loop appends a" and sets start back to the quote
// itself, so the last piece is "b and the output is "a""b".
void AppendQuoted(TextSink *sink, const OLECHAR *text, UINT length) {
    sink->Append(L"\"", 1);
    UINT start = 0;
    for (UINT i = 0; i < length; ++i) {
        if (text[i] != L'"') continue;
        sink->Append(text + start, i - start + 1);   // the quote itself, then its double
        start = i;
    }
    sink->Append(text + start, length - start);
    sink->Append(L"\"", 1);
}

// The platform's text of a number in the display form, with its type character.
BSTR NumberText(const VARIANT *v) {
    // Stays null for a type without a case below.
    BSTR text = nullptr;
    constexpr LCID lcid = kLanguageLocale;
    constexpr ULONG flags = kLanguageLocaleFlags;
    switch (BaseType(v)) {
    case VT_I2: VarBstrFromI2(VariantToInteger(v), lcid, flags, &text); break;
    // A Byte is at most 255 and fits in a short, so the Integer conversion gives the same digits.
    case VT_UI1: VarBstrFromI2(VariantToByte(v), lcid, flags, &text); break;
    case VT_I4: VarBstrFromI4(VariantToLong(v), lcid, flags, &text); break;
    case VT_R4: VarBstrFromR4(VariantToSingle(v), lcid, flags, &text); break;
    case VT_R8: VarBstrFromR8(VariantToDouble(v), lcid, flags, &text); break;
    case VT_CY: VarBstrFromCy(VariantToCurrency(v), lcid, flags, &text); break;
    case VT_DATE: VarBstrFromDate(VariantToDate(v), lcid, flags, &text); break;
    default: break;
    }
    return text;
}

// Types without a character of their own get an empty string: an Integer 5 is shown as 5% but a
// Byte 5 as 5.
const OLECHAR *TypeCharacter(VARTYPE vt) {
    switch (vt) {
    case VT_I2: return L"%";
    case VT_I4: return L"&";
    case VT_R4: return L"!";
    case VT_R8: return L"#";
    case VT_CY: return L"@";
    default: return L"";
    }
}

void AppendErrorForm(SCODE code, TextSink *sink) {
    wchar_t digits[8];
    int n = 0;
    // Only the low 16 bits are shown, so 0x8004000D gives "Error 13". The largest number, 65535,
    // has five digits and fits the buffer. Digits are collected last one first and written
    // backwards; the do loop makes sure that 0 still yields one digit.
    unsigned number = static_cast<unsigned>(code) & 0xFFFF;
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + number % 10);
        number /= 10;
    } while (number);
    sink->Append(L"Error ");
    while (n) sink->Append(&digits[--n], 1);
}

// The value of v with references followed and an object replaced by its default property.
bool ResolvedCopy(const VARIANT *v, VARIANT *out) {
    InitVariant(out);
    if (HRESULT hr = CopyIndirect(out, FollowReferences(v)); FAILED(hr)) {
        RaiseStatus(hr);
        return false;
    }
    return Resolve(out);
}

bool EqualsIgnoringCase(const OLECHAR *text, UINT length, const OLECHAR *word) {
    UINT n = static_cast<UINT>(lstrlenW(word));
    // The lengths are compared first because the call reads n characters from both sides, and text
    // may be shorter than word.
    return length == n && CompareStringOrdinal(text, n, word, n, TRUE) == CSTR_EQUAL;
}

// "Error " and a decimal number in 0 to 65535 read back as an Error Variant.
bool ErrorFromField(const OLECHAR *text, UINT length, VARIANT *out) {
    constexpr UINT prefix = 6;
    // The length test comes first so that the comparison never reads beyond a short field.
    if (length < prefix || CompareStringOrdinal(text, prefix, L"Error ", prefix, TRUE) != CSTR_EQUAL)
        return false;
    unsigned long number = 0;
    UINT i = prefix;
    // The prefix with nothing after it does not count as an error number.
    bool digits = i < length;
    for (; i < length && digits; ++i) {
        // Stopping at the first value above 65535 keeps number from overflowing on long input.
        // "Error 70000" goes 7, 70, 700, 7000, 70000 and then leaves the loop with digits still
        // true.
        if (text[i] < L'0' || text[i] > L'9') digits = false;
        else if ((number = number * 10 + (text[i] - L'0')) > 65535) break;
    }
    if (!digits) return false;
    if (number > 65535) {
        RaiseError(ErrorCode::Overflow);
        // True means that the field was recognised, not that out was filled: the caller must not
        // go on to try the text as a date.
        return true;
    }
    out->vt = VT_ERROR;
    // "Error 13" becomes 0x8004000D, and AppendErrorForm's mask turns that back into 13.
    out->scode = static_cast<SCODE>(0x80040000UL + number);
    return true;
}

}  // namespace

// Eight hexadecimal digits, without a prefix.
void AppendAddress(const void *address, TextSink *sink) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    uintptr_t bits = reinterpret_cast<uintptr_t>(address);
    wchar_t text[8];
    // Fills from the right, four bits at a time, so 0x1A2B is written as 00001A2B. The eight
    // digits cover the low 32 bits of the address.
    for (int i = 7; i >= 0; --i, bits >>= 4) text[i] = kHex[bits & 15];
    sink->Append(text, 8);
}

// The object's own type information is asked for, so the question goes out through the door.
BSTR ObjectTypeName(IDispatch *object) {
    if (!object) return SysAllocString(L"Nothing");
    BSTR name = nullptr;
    {
        CallOut out;
        ITypeInfo *info = nullptr;
        if (SUCCEEDED(out.TypeInfo(object, kLanguageLocale, &info)) && info) {
            info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
            out.Release(info);
        }
    }
    const OLECHAR *shown = name && name[0] ? name : L"Object";
    if (shown[0] == L'_' && shown[1]) ++shown;
    BSTR out = SysAllocString(shown);
    SysFreeString(name);
    return out;
}

void AppendObjectDisplayForm(IDispatch *object, TextSink *sink) {
    if (!object) return sink->Append(L"Nothing");
    BSTR name = ObjectTypeName(object);
    sink->Append(L"[");
    sink->Append(name ? name : L"Object");
    SysFreeString(name);
    sink->Append(L"@");
    AppendAddress(object, sink);
    sink->Append(L"]");
    SysFreeString(name);
}

void AppendDisplayForm(const VARIANT *v, TextSink *sink) {
    v = FollowReferences(v);
    VARTYPE vt = BaseType(v);
    if (vt & VT_ARRAY) return WriteVariantArrayDisplay(v, sink);
    switch (vt) {
    case VT_DISPATCH: return AppendObjectDisplayForm(VariantToObject(v), sink);
    case VT_UNKNOWN: {
        IUnknown *unknown = VariantToUnknown(v);
        sink->Append(L"[Unknown@");
        if (unknown) AppendAddress(unknown, sink);
        else sink->Append(L"Nothing");
        return sink->Append(L"]");
    }
    case VT_EMPTY: return sink->Append(L"Empty");
    case VT_NULL: return sink->Append(L"Null");
    case VT_BOOL: return sink->Append(VariantToBoolean(v) ? L"True" : L"False");
    case VT_ERROR: return AppendErrorForm(VariantToError(v), sink);
    case VT_BSTR: {
        BSTR s = (v->vt & VT_BYREF) ? *v->pbstrVal : v->bstrVal;
        return AppendQuoted(sink, s ? s : L"", SysStringLen(s));
    }
    case VT_DATE:
        sink->Append(L"#");
        AppendOwned(sink, NumberText(v));
        return sink->Append(L"#");
    default:
        AppendOwned(sink, NumberText(v));
        return sink->Append(TypeCharacter(vt));
    }
}

BSTR DisplayForm(const VARIANT *v) {
    StringSink sink;
    AppendDisplayForm(v, &sink);
    return sink.Detach();
}

void AppendWriteForm(const VARIANT *v, TextSink *sink, bool quoted) {
    if (EffectiveVarType(v) & VT_ARRAY) return RaiseError(ErrorCode::TypeMismatch);
    VARIANT value;
    if (!ResolvedCopy(v, &value)) {
        ClearOut(&value);
        return;
    }
    switch (value.vt) {
    case VT_EMPTY: break;
    case VT_NULL: sink->Append(quoted ? L"#NULL#" : L"Null"); break;
    case VT_BOOL:
        sink->Append(value.boolVal ? (quoted ? L"#TRUE#" : L"True") : (quoted ? L"#FALSE#" : L"False"));
        break;
    case VT_ERROR:
        if (quoted) sink->Append(L"#");
        AppendErrorForm(value.scode, sink);
        if (quoted) sink->Append(L"#");
        break;
    case VT_BSTR:
        if (quoted) AppendQuoted(sink, value.bstrVal ? value.bstrVal : L"", SysStringLen(value.bstrVal));
        else sink->AppendString(value.bstrVal);
        break;
    case VT_UNKNOWN: RaiseError(ErrorCode::TypeMismatch); break;
    default: {
        BSTR text = VariantToString(&value);
        if (ErrorPending()) {
            SysFreeString(text);
            break;
        }
        bool date = value.vt == VT_DATE;
        if (date && quoted) sink->Append(L"#");
        if (!date && !quoted && !(text && text[0] == L'-')) sink->Append(L" ");
        AppendOwned(sink, text);
        if (date && quoted) sink->Append(L"#");
    }
    }
    ClearOut(&value);
}

// A target length of 5 with the source "ab" gives "ab" and three blanks, or with right set start =
// 5 - 2 = 3 and the blanks come first. A source that is too long keeps its first characters in
// both alignments: "abcdef" in 4 places is "abcd".
BSTR AlignText(const OLECHAR *, UINT targetLength, const OLECHAR *source, UINT sourceLength,
               bool right) {
    // A null result here is simply the empty string; null after a failed allocation comes with an
    // OutOfMemory error.
    if (targetLength == 0) return nullptr;
    BSTR result = SysAllocStringLen(nullptr, targetLength);
    if (!result) return RaiseError(ErrorCode::OutOfMemory), nullptr;
    UINT copied = sourceLength < targetLength ? sourceLength : targetLength;
    UINT start = right ? targetLength - copied : 0;
    for (UINT i = 0; i < targetLength; ++i) result[i] = L' ';
    if (copied) memcpy(result + start, source, copied * sizeof(OLECHAR));
    return result;
}

void VariantFromField(BSTR text, FieldEnclosure enclosure, bool lineInput, VARIANT *out) {
    ClearOut(out);
    UINT length = SysStringLen(text);
    if (enclosure == FieldEnclosure::Hashes) {
        if (EqualsIgnoringCase(text, length, L"Null")) return void(out->vt = VT_NULL);
        bool isTrue = EqualsIgnoringCase(text, length, L"True");
        if (isTrue || EqualsIgnoringCase(text, length, L"False")) {
            out->vt = VT_BOOL;
            out->boolVal = isTrue ? VARIANT_TRUE : VARIANT_FALSE;
            return;
        }
        if (ErrorFromField(text, length, out)) return;
        VARIANT s;
        s.vt = VT_BSTR;
        s.bstrVal = text;
        ChangeType(&s, VT_DATE, out);
        return;
    }
    if (enclosure == FieldEnclosure::None && length == 0) return;
    VARIANT s;
    s.vt = VT_BSTR;
    s.bstrVal = text;
    if (enclosure == FieldEnclosure::None && !lineInput && VariantIsNumeric(&s)) {
        NumericValue(&s, out);
        return;
    }
    out->vt = VT_BSTR;
    out->bstrVal = SysAllocStringLen(text, length);
}

bool VariantIsEmpty(const VARIANT *v) { return EffectiveVarType(v) == VT_EMPTY; }

bool VariantIsNull(const VARIANT *v) {
    if (EffectiveVarType(v) != VT_DISPATCH) return EffectiveVarType(v) == VT_NULL;
    VARIANT value;
    bool result = ResolvedCopy(v, &value) && value.vt == VT_NULL;
    ClearOut(&value);
    return result;
}

bool VariantIsMissing(const VARIANT *v) {
    const VARIANT *f = FollowReferences(v);
    if (BaseType(f) != VT_ERROR) return false;
    // Only this exact code counts. An error read from the field "Error 4" is 0x80040004, while the
    // missing-argument code is 0x80020004, so it is not taken for a missing argument.
    return VariantToError(f) == DISP_E_PARAMNOTFOUND;
}

bool VariantIsError(const VARIANT *v) {
    if (EffectiveVarType(v) != VT_DISPATCH) return EffectiveVarType(v) == VT_ERROR;
    VARIANT value;
    bool result = ResolvedCopy(v, &value) && value.vt == VT_ERROR;
    ClearOut(&value);
    return result;
}

bool VariantIsObject(const VARIANT *v) { return EffectiveVarType(v) == VT_DISPATCH; }

bool VariantIsArray(const VARIANT *v) { return (EffectiveVarType(v) & VT_ARRAY) != 0; }

bool VariantIsDate(const VARIANT *v) {
    VARIANT value;
    bool result = false;
    if (ResolvedCopy(v, &value)) {
        DATE d = 0;
        result = value.vt == VT_DATE ||
                 (value.vt == VT_BSTR && value.bstrVal &&
                  SUCCEEDED(VarDateFromStr(value.bstrVal, kLanguageLocale, kLanguageLocaleFlags, &d)));
    }
    ClearOut(&value);
    return result;
}

bool VariantIsNumeric(const VARIANT *v) {
    VARIANT value;
    bool result = false;
    if (ResolvedCopy(v, &value)) {
        switch (value.vt) {
        case VT_EMPTY: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_BOOL:
        case VT_UI1:
            result = true;
            break;
        case VT_BSTR: {
            VARIANT number;
            InitVariant(&number);
            result = NumberFromString(value.bstrVal, &number);
            ClearOut(&number);
            break;
        }
        default: break;
        }
    }
    ClearOut(&value);
    return result;
}

}  // namespace qv
