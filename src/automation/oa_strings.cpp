// The OA_ string and Variant helpers: wide automation strings, ANSI byte-length
// strings and plain texts, converted with the system ANSI code page one byte per
// character, so n wide characters always become n bytes and back.
#include <windows.h>
#include <oleauto.h>
#include <string.h>

#include "quorvel.h"

namespace {

// Wraps the automation string calls, mostly returning null for empty input, and stores plain
// values in Variants. Wide strings go to the Sys functions, while conversions that allocate run
// through NarrowCopy and WidenCopy, which take an explicit length and return a string the caller
// must free. Byte-length strings are BSTRs underneath, so both kinds are released with
// SysFreeString. The Variant setters clear the old content before storing; the text ones first
// make their own copy and hand it to StoreBstr.
bool IsEmptyText(const OLECHAR *text) { return text == nullptr || text[0] == 0; }
bool IsEmptyText(const char *text) { return text == nullptr || text[0] == 0; }

// n wide characters into a new byte-length string of n bytes.
BSTRA NarrowCopy(const OLECHAR *text, UINT n) {
    if (n == 0) return nullptr;
    BSTR s = SysAllocStringByteLen(nullptr, n);
    if (!s) return nullptr;
    char *bytes = reinterpret_cast<char *>(s);
    // With no source text the n bytes stay unset, which gives the caller a string of that length
    // to fill.
    if (text) {
        int made = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), bytes,
                                       static_cast<int>(n), nullptr, nullptr);
        // The conversion returns 0 when its result does not fit. Three characters, one of them
        // needing two bytes, want four bytes, so all three become '?'; the length remains n.
        if (made < static_cast<int>(n)) memset(bytes + made, '?', n - made);
    }
    bytes[n] = 0;
    return bytes;
}

// n ANSI bytes into a new wide string of n characters.
BSTR WidenCopy(const char *text, UINT n) {
    if (n == 0) return nullptr;
    BSTR s = SysAllocStringLen(nullptr, n);
    if (!s) return nullptr;
    if (text) {
        int made = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), s,
                                       static_cast<int>(n));
        // A double-byte character uses two bytes but gives one character, so three such bytes may
        // make two characters and the third is filled with '?'.
        for (UINT i = made > 0 ? made : 0; i < n; ++i) s[i] = L'?';
    }
    s[n] = 0;
    return s;
}

UINT ByteLength(BSTRA s) { return s ? SysStringByteLen(reinterpret_cast<BSTR>(s)) : 0; }

}  // namespace

extern "C" {

// Gives a real zero-length string, not the null pointer that the other allocators here return for
// empty input.
BSTR WINAPI OA_SysAllocNullString(void) { return SysAllocStringLen(nullptr, 0); }

BSTR WINAPI OA_SysAllocString(const OLECHAR *text) {
    return IsEmptyText(text) ? nullptr : SysAllocString(text);
}

BSTR WINAPI OA_SysAllocStringLen(const OLECHAR *text, UINT n) {
    return n == 0 ? nullptr : SysAllocStringLen(text, n);
}

int WINAPI OA_SysReAllocString(BSTR *s, const OLECHAR *text) {
    if (!s) return 0;
    if (IsEmptyText(text)) {
        SysFreeString(*s);
        *s = nullptr;
        return 1;
    }
    return SysReAllocString(s, text) ? 1 : 0;
}

int WINAPI OA_SysReAllocStringLen(BSTR *s, const OLECHAR *text, UINT n) {
    if (!s) return 0;
    // Null text frees the string whatever n is. Non-null text with n of 0 goes on to leave an
    // allocated empty string, unlike OA_SysAllocStringLen, which returns null.
    if (text == nullptr) {
        SysFreeString(*s);
        *s = nullptr;
        return 1;
    }
    return SysReAllocStringLen(s, text, n) ? 1 : 0;
}

void WINAPI OA_SysFreeString(BSTR s) { SysFreeString(s); }

UINT WINAPI OA_SysStringLen(BSTR s) { return SysStringLen(s); }

// Copies by stored length, so embedded zeros survive and an empty but non-null string stays
// non-null.
BSTR WINAPI OA_SysDupString(BSTR s) { return s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr; }

// Compares code units up to the shorter length, then the lengths, so "ab" against "abc" gives 2 -
// 3 = -1. Null has length 0 and equals an empty string.
int WINAPI OA_SysCmp(BSTR a, BSTR b) {
    UINT la = SysStringLen(a), lb = SysStringLen(b);
    UINT n = la < lb ? la : lb;
    for (UINT i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    return static_cast<int>(la) - static_cast<int>(lb);
}

BSTRA WINAPI OA_SysAllocStringA(const char *text) {
    return IsEmptyText(text) ? nullptr : OA_SysAllocStringLenA(text, static_cast<UINT>(strlen(text)));
}

BSTRA WINAPI OA_SysAllocStringLenA(const char *text, UINT n) {
    if (n == 0) return nullptr;
    return reinterpret_cast<BSTRA>(SysAllocStringByteLen(text, n));
}

int WINAPI OA_SysReAllocStringA(BSTRA *s, const char *text) {
    if (!s) return 0;
    BSTRA made = nullptr;
    // The copy is made before the old string is freed, so a failed allocation leaves *s intact and
    // text may point into *s.
    if (!IsEmptyText(text) && !(made = OA_SysAllocStringA(text))) return 0;
    SysFreeString(reinterpret_cast<BSTR>(*s));
    *s = made;
    return 1;
}

int WINAPI OA_SysReAllocStringLenA(BSTRA *s, const char *text, UINT n) {
    if (!s) return 0;
    BSTRA made = nullptr;
    if (n != 0 && !(made = OA_SysAllocStringLenA(text, n))) return 0;
    SysFreeString(reinterpret_cast<BSTR>(*s));
    *s = made;
    return 1;
}

int WINAPI OA_SysFreeStringA(BSTRA s) {
    SysFreeString(reinterpret_cast<BSTR>(s));
    return 0;
}

UINT WINAPI OA_SysStringLenA(BSTRA s) { return ByteLength(s); }

// A zero-length source becomes null here, because OA_SysAllocStringLenA returns null for n of 0.
BSTRA WINAPI OA_SysDupStringA(BSTRA s) { return s ? OA_SysAllocStringLenA(s, ByteLength(s)) : nullptr; }

BSTR WINAPI OA_OLESTRFromStringA(const char *text) {
    return IsEmptyText(text) ? nullptr : WidenCopy(text, static_cast<UINT>(strlen(text)));
}

BSTR WINAPI OA_OLESTRFromStringLenA(const char *text, UINT n) { return WidenCopy(text, n); }

BSTR WINAPI OA_OLESTRFromBSTRA(BSTRA s) { return WidenCopy(s, ByteLength(s)); }

BSTRA WINAPI OA_AsciiFromStringW(const OLECHAR *text) {
    return IsEmptyText(text) ? nullptr : NarrowCopy(text, static_cast<UINT>(wcslen(text)));
}

BSTRA WINAPI OA_AsciiFromStringLenW(const OLECHAR *text, UINT n) { return NarrowCopy(text, n); }

BSTRA WINAPI OA_AsciiFromBSTRW(BSTR s) { return NarrowCopy(s, SysStringLen(s)); }

// The buffer needs room for one byte per character plus the terminator. FALSE means that the
// conversion did not yield exactly one byte per character.
BOOL WINAPI OA_AsciiFromWide(char *buffer, const OLECHAR *text) {
    if (!buffer) return FALSE;
    buffer[0] = 0;
    if (IsEmptyText(text)) return TRUE;
    int n = static_cast<int>(wcslen(text));
    int made = WideCharToMultiByte(CP_ACP, 0, text, n, buffer, n, nullptr, nullptr);
    buffer[made > 0 ? made : 0] = 0;
    return made == n;
}

// The buffer needs strlen(text) + 1 characters. A double-byte character makes the result shorter
// than n, so the converted text is stored but FALSE is returned.
BOOL WINAPI OA_WideFromAscii(OLECHAR *buffer, const char *text) {
    if (!buffer) return FALSE;
    buffer[0] = 0;
    if (IsEmptyText(text)) return TRUE;
    int n = static_cast<int>(strlen(text));
    int made = MultiByteToWideChar(CP_ACP, 0, text, n, buffer, n);
    buffer[made > 0 ? made : 0] = 0;
    return made == n;
}

UINT WINAPI OA_StrLen(const OLECHAR *text) { return text ? static_cast<UINT>(wcslen(text)) : 0; }

OLECHAR *WINAPI OA_StrCpy(OLECHAR *dst, const OLECHAR *src) { return wcscpy(dst, src ? src : L""); }

OLECHAR *WINAPI OA_StrCat(OLECHAR *dst, const OLECHAR *src) { return wcscat(dst, src ? src : L""); }

int WINAPI OA_StrCmp(const OLECHAR *a, const OLECHAR *b) {
    if (!a) a = L"";
    if (!b) b = L"";
    while (*a && *a == *b) ++a, ++b;
    return static_cast<short>(*a - *b);
}

// Compares ANSI copies without regard to case; null and empty text compare equal. Both copies are
// temporary and are freed here.
int WINAPI OA_StrCmpi(const OLECHAR *a, const OLECHAR *b) {
    BSTRA na = OA_AsciiFromStringW(a), nb = OA_AsciiFromStringW(b);
    int result = _stricmp(na ? na : "", nb ? nb : "");
    OA_SysFreeStringA(na);
    OA_SysFreeStringA(nb);
    return result;
}

// v must already be a valid VARIANT, since VariantClear releases what it holds. The low 16 bits
// are stored as they are: -1 becomes VARIANT_TRUE, while 1 stays 1.
HRESULT WINAPI OA_VariantFromBOOL(VARIANT *v, int b) {
    if (!v) return E_INVALIDARG;
    HRESULT hr = VariantClear(v);
    V_VT(v) = VT_BOOL;
    V_BOOL(v) = static_cast<VARIANT_BOOL>(b & 0xFFFF);
    return hr;
}

HRESULT WINAPI OA_VariantFromI2(VARIANT *v, short x) {
    if (!v) return E_INVALIDARG;
    HRESULT hr = VariantClear(v);
    V_VT(v) = VT_I2;
    V_I2(v) = x;
    return hr;
}

HRESULT WINAPI OA_VariantFromI4(VARIANT *v, long x) {
    if (!v) return E_INVALIDARG;
    HRESULT hr = VariantClear(v);
    V_VT(v) = VT_I4;
    V_I4(v) = x;
    return hr;
}

HRESULT WINAPI OA_VariantFromR4(VARIANT *v, float x) {
    if (!v) return E_INVALIDARG;
    HRESULT hr = VariantClear(v);
    V_VT(v) = VT_R4;
    V_R4(v) = x;
    return hr;
}

HRESULT WINAPI OA_VariantFromR8(VARIANT *v, unsigned long low, unsigned long high) {
    if (!v) return E_INVALIDARG;
    HRESULT hr = VariantClear(v);
    // The double arrives as two 32-bit halves: high 0x3FF00000 with low 0 is 1.0. memcpy moves the
    // bits without converting the number.
    unsigned long long bits = (static_cast<unsigned long long>(high) << 32) | low;
    double x;
    memcpy(&x, &bits, sizeof x);
    V_VT(v) = VT_R8;
    V_R8(v) = x;
    return hr;
}

// Takes ownership of s, freeing it if there is no Variant to hold it. wanted tells a failed copy
// from a null that stands for empty text.
static HRESULT StoreBstr(VARIANT *v, BSTR s, bool wanted) {
    if (!v) {
        SysFreeString(s);
        return E_INVALIDARG;
    }
    HRESULT hr = VariantClear(v);
    if (wanted && !s) return E_OUTOFMEMORY;
    V_VT(v) = VT_BSTR;
    V_BSTR(v) = s;
    return hr;
}

HRESULT WINAPI OA_VariantFromStringA(VARIANT *v, const char *text) {
    return StoreBstr(v, OA_OLESTRFromStringA(text), !IsEmptyText(text));
}

HRESULT WINAPI OA_VariantFromStringW(VARIANT *v, const OLECHAR *text) {
    return StoreBstr(v, OA_SysAllocString(text), !IsEmptyText(text));
}

// The duplicate exists before StoreBstr clears v, so s may be the string that v holds now.
HRESULT WINAPI OA_VariantFromBSTR(VARIANT *v, BSTR s) {
    return StoreBstr(v, OA_SysDupString(s), s != nullptr);
}

HRESULT WINAPI OA_VariantFromDisp(VARIANT *v, IDispatch *object) {
    if (!v) return E_INVALIDARG;
    HRESULT hr = VariantClear(v);
    // The Variant holds its own reference, released by a later VariantClear; a null object is
    // stored as a null VT_DISPATCH.
    if (object) object->AddRef();
    V_VT(v) = VT_DISPATCH;
    V_DISPATCH(v) = object;
    return hr;
}

}  // extern "C"
