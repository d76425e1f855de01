// What the builtin routines of every family share: reading arguments that may be
// absent or Null, and handing a new text to the result.
#pragma once

#include <wchar.h>
#include <windows.h>
#include <oleauto.h>

#include "core/raise.h"
#include "core/call_out.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv::builtins {

inline bool IsNullArgument(Value *v) { return v && v->IsNull(); }

// A new String result: null (allocation failed) raises 10011 "Can't allocate memory to
// macro.". The result takes ownership.
inline void StoreText(Value *result, BSTR text) {
    if (!text) return RaiseError(ErrorCode::AllocateMemoryMacro);
    result->StoreString(text);
}

inline void StoreText(Value *result, const OLECHAR *text, UINT length) {
    StoreText(result, SysAllocStringLen(text, length));
}

// An argument read as a text (numbers converted); an empty text for an absent one.
// Null after an error.
inline BSTR ArgumentText(Value *v) {
    return v ? v->GetString(true) : SysAllocStringLen(nullptr, 0);
}

// Stores a Variant into a Variant result, taking over its contents (conversion.cpp).
void StoreVariantTaking(Value *result, VARIANT *v);

// Whether a text of length characters is name, compared without regard to case.
inline bool TextIsName(const OLECHAR *text, UINT length, const wchar_t *name) {
    return text && wcslen(name) == length && _wcsnicmp(text, name, length) == 0;
}

// LCase and UCase: the text through the ANSI code page codePage (CP_ACP in use) with
// the run-time library's case rules; null when memory is short.
BSTR ChangeTextCase(BSTR text, bool upper, UINT codePage);

// Frees a BSTR when the scope ends (every path of a routine).
class TextHolder {
public:
    explicit TextHolder(BSTR text) : text_(text) {}
    ~TextHolder() { SysFreeString(text_); }
    TextHolder(const TextHolder &) = delete;
    TextHolder &operator=(const TextHolder &) = delete;
    BSTR Get() const { return text_; }
    UINT Length() const { return SysStringLen(text_); }
    BSTR Release() {
        BSTR t = text_;
        text_ = nullptr;
        return t;
    }

private:
    BSTR text_;
};

// A Variant that is cleared when the scope ends.
class VariantHolder {
public:
    VariantHolder() { VariantInit(&v); }
    ~VariantHolder() { ClearOut(&v); }
    VariantHolder(const VariantHolder &) = delete;
    VariantHolder &operator=(const VariantHolder &) = delete;
    VARIANT v;
};

}  // namespace qv::builtins
