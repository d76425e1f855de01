// Variant reads, ChangeType, resolving, default properties and stores into Variants.
#include "values/variant_conversion.h"

#include <string.h>

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "core/raise.h"

namespace qv {

namespace {

constexpr double kDateMin = -657434.0;   // 1 January 100
constexpr double kDateEnd = 2958466.0;   // the day after 31 December 9999

VARTYPE BaseType(const VARIANT *v) { return static_cast<VARTYPE>(v->vt & ~VT_BYREF); }

// The value of a Variant of a plain base type, held directly or through a reference.
template <class T>
T Direct(const VARIANT *v, T VARIANT::*member, T *VARIANT::*reference) {
    return (v->vt & VT_BYREF) ? *(v->*reference) : v->*member;
}

#define QV_DIRECT(v, name, ref) Direct((v), &VARIANT::name, &VARIANT::ref)

VARIANT_BOOL Normalised(VARIANT_BOOL b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// The zero value of a type, as a failed read returns it.
void SetZero(VARIANT *v, VARTYPE type) {
    InitVariant(v);
    memset(&v->llVal, 0, sizeof v->llVal);
    v->vt = type;
}

void RaiseConversionFailure(HRESULT hr) {
    RaiseError(hr == DISP_E_OVERFLOW ? ErrorCode::Overflow
               : hr == E_OUTOFMEMORY ? ErrorCode::OutOfMemory
                                     : ErrorCode::TypeMismatch);
}

// The object's code may call back into the engine, so the call goes out through the door.
HRESULT InvokeDefault(IDispatch *object, WORD flags, DISPPARAMS *parameters, VARIANT *result,
                      EXCEPINFO *exception, UINT *argumentError) {
    CallOut out;
    return out.Invoke(object, DISPID_VALUE, kLanguageLocale, flags, parameters, result,
                      exception, argumentError);
}

// An Invoke failure of a default property call, mapped as every automation call's is;
// the exception's texts are released here.
void RaiseInvokeFailure(HRESULT hr, EXCEPINFO *exception, UINT argumentError, int argumentCount) {
    RaiseAutomationError(hr, exception, argumentError, argumentCount);
    if (hr != DISP_E_EXCEPTION) return;
    SysFreeString(exception->bstrSource);
    SysFreeString(exception->bstrDescription);
    SysFreeString(exception->bstrHelpFile);
}

// A text read as Double when a Date conversion refused it (a plain number in text).
bool DateFromNumberText(const VARIANT *text, VARIANT *out) {
    double d = 0;
    if (FAILED(VarR8FromStr(text->bstrVal ? text->bstrVal : const_cast<OLECHAR *>(L""),
                            kLanguageLocale, kLanguageLocaleFlags, &d)))
        return false;
    if (!CheckDateRange(d)) return true;
    out->vt = VT_DATE;
    out->date = d;
    return true;
}

long SlotSize(VARTYPE base) {
    switch (base) {
    case VT_UI1: return 1;
    case VT_I2: case VT_BOOL: return 2;
    case VT_I4: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: case VT_CY: case VT_DATE: return 8;
    default: return 0;
    }
}

// Overwrites the storage a by-reference Variant points at with the contents of *owned
// (of the same base type), releasing what the storage held. *owned is left Empty.
void WriteSlot(VARIANT *target, VARIANT *owned) {
    VARTYPE base = BaseType(target);
    if (base & VT_ARRAY) {
        // A fixed or locked array keeps its place; the new one is dropped.
        ErrorCode replaced = ReplaceArray(target->pparray, owned->parray);
        if (replaced != ErrorCode::None) RaiseError(replaced);
    } else if (base == VT_BSTR) {
        if (*target->pbstrVal != owned->bstrVal) SysFreeString(*target->pbstrVal);
        *target->pbstrVal = owned->bstrVal;
    } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
        IUnknown *old = *target->ppunkVal;
        *target->ppunkVal = owned->punkVal;
        ReleaseOut(old);
    } else {
        memcpy(target->byref, &owned->bVal, SlotSize(base));
    }
    owned->vt = VT_EMPTY;
}

}  // namespace

const VARIANT *FollowReferences(const VARIANT *v) {
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    return v;
}

VARIANT *FollowReferences(VARIANT *v) {
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    return v;
}

VARTYPE EffectiveVarType(const VARIANT *v) { return BaseType(FollowReferences(v)); }

bool CheckDateRange(double d) {
    if (d >= kDateMin && d < kDateEnd) return true;
    RaiseError(ErrorCode::Overflow);
    return false;
}

bool Dereference(VARIANT *v) {
    if (!(v->vt & VT_BYREF)) return true;
    VARIANT copy;
    InitVariant(&copy);
    HRESULT hr = CopyIndirect(&copy, FollowReferences(v));
    v->vt = VT_EMPTY;  // a by-reference Variant owns nothing
    if (FAILED(hr)) {
        RaiseStatus(hr);
        return false;
    }
    *v = copy;
    return true;
}

bool Resolve(VARIANT *v) {
    if (!Dereference(v)) return false;
    if (v->vt != VT_DISPATCH) return true;
    VARIANT property;
    InitVariant(&property);
    bool ok = GetDefaultProperty(v->pdispVal, &property) && Dereference(&property);
    ClearOut(v);
    if (ok && property.vt == VT_DISPATCH) {
        RaiseError(ErrorCode::TypeMismatch);
        ok = false;
    }
    if (!ok) {
        ClearOut(&property);
        return false;
    }
    *v = property;
    return true;
}

void ReleaseReference(IUnknown *object) { ReleaseOut(object); }

bool GetDefaultProperty(IDispatch *object, VARIANT *out) {
    ClearOut(out);
    if (!object) {
        RaiseError(ErrorCode::OLEAutomationObjectVarNothing);
        return false;
    }
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    HRESULT hr = InvokeDefault(object, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, out,
                               &exception, &argumentError);
    if (SUCCEEDED(hr)) return true;
    ClearOut(out);
    RaiseInvokeFailure(hr, &exception, argumentError, 0);
    return false;
}

bool PutDefaultProperty(IDispatch *object, const VARIANT *value) {
    if (!object) {
        RaiseError(ErrorCode::OLEAutomationObjectVarNothing);
        return false;
    }
    VARIANT argument;
    InitVariant(&argument);
    if (HRESULT hr = CopyIndirect(&argument, FollowReferences(value)); FAILED(hr)) {
        RaiseStatus(hr);
        return false;
    }
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {&argument, &named, 1, 1};
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    HRESULT hr = InvokeDefault(object, DISPATCH_PROPERTYPUT, &parameters, nullptr, &exception,
                               &argumentError);
    ClearOut(&argument);
    if (SUCCEEDED(hr)) return true;
    RaiseInvokeFailure(hr, &exception, argumentError, 1);
    return false;
}

// ChangeType works on a private copy, so the source is never changed; every temporary is
// cleared on every path.
bool ChangeType(const VARIANT *source, VARTYPE type, VARIANT *out) {
    ClearOut(out);
    VARIANT copy;
    InitVariant(&copy);
    HRESULT copied = CopyIndirect(&copy, FollowReferences(source));
    bool ok = SUCCEEDED(copied);
    if (!ok) RaiseStatus(copied);
    if (ok && type == VT_DISPATCH) {
        if (copy.vt == VT_DISPATCH) {
            *out = copy;
            return true;
        }
        RaiseError(ErrorCode::TypeMismatch);
        ok = false;
    }
    if (ok) ok = Resolve(&copy);
    if (ok && copy.vt == VT_NULL) {
        RaiseError(ErrorCode::NullValueCannotUsedHere);
        ok = false;
    }
    if (ok) {
        HRESULT hr = VariantChangeTypeEx(out, &copy, kLanguageLocale, VARIANT_NOUSEROVERRIDE, type);
        if (SUCCEEDED(hr)) {
            ok = type != VT_DATE || CheckDateRange(out->date);
        } else if (type == VT_DATE && copy.vt == VT_BSTR && DateFromNumberText(&copy, out)) {
            ok = out->vt == VT_DATE;
        } else {
            RaiseConversionFailure(hr);
            ok = false;
        }
    }
    ClearOut(&copy);
    if (!ok) {
        ClearOut(out);
        SetZero(out, type);
    }
    return ok;
}

namespace {

// The direct cases of the read table: no conversion call, no temporary.
bool DirectRead(const VARIANT *f, VARTYPE type, VARIANT *out) {
    VARTYPE base = BaseType(f);
    if ((f->vt & VT_BYREF) && !f->byref) return false;   // the platform's copy refuses it
    auto boolean = [f] { return Normalised(QV_DIRECT(f, boolVal, pboolVal)); };
    out->vt = type;
    switch (type) {
    case VT_BOOL:
        if (base != VT_BOOL) break;
        return out->boolVal = boolean(), true;
    case VT_UI1:
        if (base == VT_BOOL) return out->bVal = boolean() ? 255 : 0, true;
        if (base == VT_UI1) return out->bVal = QV_DIRECT(f, bVal, pbVal), true;
        break;
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: {
        double x;
        if (base == VT_I2) x = QV_DIRECT(f, iVal, piVal);
        else if (base == VT_BOOL) x = boolean();
        else if (base == VT_UI1) x = QV_DIRECT(f, bVal, pbVal);
        else if (base == VT_I4 && (type == VT_I4 || type == VT_R8)) x = QV_DIRECT(f, lVal, plVal);
        else if (base == VT_R4 && (type == VT_R4 || type == VT_R8)) x = QV_DIRECT(f, fltVal, pfltVal);
        else if (base == VT_R8 && type == VT_R8) x = QV_DIRECT(f, dblVal, pdblVal);
        else break;
        if (type == VT_I2) out->iVal = static_cast<short>(x);
        else if (type == VT_I4) out->lVal = static_cast<long>(x);
        else if (type == VT_R4) out->fltVal = static_cast<float>(x);
        else out->dblVal = x;
        return true;
    }
    case VT_CY:
        if (base != VT_CY) break;
        return out->cyVal = QV_DIRECT(f, cyVal, pcyVal), true;
    case VT_DATE:
        if (base != VT_DATE) break;
        return out->date = QV_DIRECT(f, date, pdate), true;
    case VT_ERROR:
        if (base != VT_ERROR) break;
        return out->scode = QV_DIRECT(f, scode, pscode), true;
    case VT_BSTR: {
        if (base != VT_BSTR) break;
        BSTR s = QV_DIRECT(f, bstrVal, pbstrVal);
        out->bstrVal = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        return true;
    }
    default: break;
    }
    out->vt = VT_EMPTY;
    return false;
}

}  // namespace

bool VariantRead(const VARIANT *v, VARTYPE type, VARIANT *out) {
    ClearOut(out);
    if (DirectRead(FollowReferences(v), type, out)) return true;
    return ChangeType(v, type, out);
}

namespace {
// The value of v read as type: the zero value after a failure. Only numbers and strings
// come back this way, so the caller takes over what the Variant holds.
VARIANT Read(const VARIANT *v, VARTYPE type) {
    VARIANT result;
    InitVariant(&result);
    VariantRead(v, type, &result);
    return result;
}
}  // namespace

VARIANT_BOOL VariantToBoolean(const VARIANT *v) { return Read(v, VT_BOOL).boolVal; }
BYTE VariantToByte(const VARIANT *v) { return Read(v, VT_UI1).bVal; }
short VariantToInteger(const VARIANT *v) { return Read(v, VT_I2).iVal; }
long VariantToLong(const VARIANT *v) { return Read(v, VT_I4).lVal; }
float VariantToSingle(const VARIANT *v) { return Read(v, VT_R4).fltVal; }
double VariantToDouble(const VARIANT *v) { return Read(v, VT_R8).dblVal; }
CY VariantToCurrency(const VARIANT *v) { return Read(v, VT_CY).cyVal; }
DATE VariantToDate(const VARIANT *v) { return Read(v, VT_DATE).date; }
SCODE VariantToError(const VARIANT *v) { return Read(v, VT_ERROR).scode; }

BSTR VariantToString(const VARIANT *v, bool allowNull) {
    if (allowNull && EffectiveVarType(v) == VT_NULL) return nullptr;
    return Read(v, VT_BSTR).bstrVal;
}

IDispatch *VariantToObject(const VARIANT *v) {
    const VARIANT *f = FollowReferences(v);
    if (BaseType(f) == VT_DISPATCH) return QV_DIRECT(f, pdispVal, ppdispVal);
    RaiseError(ErrorCode::NotObjectReference);
    return nullptr;
}

IUnknown *VariantToUnknown(const VARIANT *v) {
    const VARIANT *f = FollowReferences(v);
    VARTYPE base = BaseType(f);
    if (base == VT_DISPATCH || base == VT_UNKNOWN) return QV_DIRECT(f, punkVal, ppunkVal);
    RaiseError(ErrorCode::OLEAutomationError);
    return nullptr;
}

void StoreIntoVariant(VARIANT *target, const VARIANT *value) {
    VARIANT copy;
    InitVariant(&copy);
    if (HRESULT hr = CopyIndirect(&copy, FollowReferences(value)); FAILED(hr)) return RaiseStatus(hr);
    StoreIntoVariantTaking(target, &copy);
}

// A plain Variant takes the contents; a by-reference one writes through to the storage
// it points at, converting to that storage's type when the types differ.
void StoreIntoVariantTaking(VARIANT *target, VARIANT *value) {
    if (!Dereference(value)) return;
    target = FollowReferences(target);
    if (!(target->vt & VT_BYREF)) {
        if ((target->vt & VT_ARRAY) && target->parray && target->parray->cLocks > 0) {
            // An element of the array is in use by reference: the array must stay.
            ClearOut(value);
            return RaiseError(ErrorCode::AllocateLargeArray);
        }
        ClearOut(target);
        *target = *value;
        value->vt = VT_EMPTY;
        return;
    }
    VARTYPE base = BaseType(target);
    if (!target->byref) {
        ClearOut(value);
        return RaiseError(ErrorCode::OLEAutomationError);
    }
    if (base == VT_DISPATCH && value->vt != VT_DISPATCH) {
        PutDefaultProperty(*target->ppdispVal, value);
        ClearOut(value);
        return;
    }
    if (value->vt != base) {
        VARIANT converted;
        InitVariant(&converted);
        bool ok = ChangeType(value, base, &converted);
        ClearOut(value);
        if (!ok) {
            ClearOut(&converted);
            return;
        }
        *value = converted;
    }
    WriteSlot(target, value);
}

namespace {

SAFEARRAY *ArrayOf(const VARIANT *v) {
    if (!(v->vt & VT_ARRAY) || (v->vt & VT_TYPEMASK) != VT_VARIANT) return nullptr;
    if (v->vt & VT_BYREF) return v->pparray ? *v->pparray : nullptr;
    return v->parray;
}

}  // namespace

// A walk with a stack of its own, one entry per level, so the check itself never recurses.
bool NestsTooDeep(const VARIANT *array) {
    struct Level {
        const VARIANT *elements;
        ULONG next, count;
    };
    static thread_local Level levels[kMaxArrayNesting];
    SAFEARRAY *top = ArrayOf(array);
    if (!top || !top->pvData) return false;
    int depth = 0;
    levels[0] = {static_cast<const VARIANT *>(top->pvData), 0, ElementCount(top)};
    while (depth >= 0) {
        Level &level = levels[depth];
        if (level.next >= level.count) {
            --depth;
            continue;
        }
        SAFEARRAY *inner = ArrayOf(&level.elements[level.next++]);
        if (!inner || !inner->pvData) continue;
        if (depth + 1 >= kMaxArrayNesting) return true;
        levels[++depth] = {static_cast<const VARIANT *>(inner->pvData), 0, ElementCount(inner)};
    }
    return false;
}

}  // namespace qv
