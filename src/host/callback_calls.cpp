// Calls of the installed CallBack's methods by name.
#include "host/callback_calls.h"

#include "core/call_out.h"

namespace qv {

namespace {

// Calls automation methods by name with at most two arguments. The CallBack functions fill
// VARIANTs that borrow the unit and the text, and InvokeByName looks up the name, reverses the
// arguments and invokes. Since nothing in the argument arrays is owned, they are not cleared; only
// results are.
constexpr UINT kMostArguments = 2;

VARIANT UnitArgument(IDispatch *unit) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = unit;   // borrowed: the callee AddRefs what it keeps
    return v;
}

}  // namespace

HRESULT InvokeByName(CallOut &out, IDispatch *object, const wchar_t *name, WORD flags,
                     VARIANT *arguments, UINT count, VARIANT *result) {
    if (!object || count > kMostArguments) return E_INVALIDARG;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = out.GetIDsOfNames(object, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    VARIANT reversed[kMostArguments];
    for (UINT i = 0; i < count; ++i) reversed[i] = arguments[count - 1 - i];
    DISPPARAMS params = {count ? reversed : nullptr, nullptr, count, 0};
    EXCEPINFO exception = {};
    UINT argError = 0;
    hr = out.Invoke(object, id, LOCALE_USER_DEFAULT, flags, &params, result, &exception,
                    &argError);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
}

HRESULT CallBackNotify(CallOut &out, IDispatch *callback, IDispatch *unit, short code) {
    VARIANT arguments[2] = {UnitArgument(unit)};
    VariantInit(&arguments[1]);
    V_VT(&arguments[1]) = VT_I2;
    V_I2(&arguments[1]) = code;
    return InvokeByName(out, callback, L"Notify", DISPATCH_METHOD, arguments, 2, nullptr);
}

HRESULT CallBackDoEvents(CallOut &out, IDispatch *callback, IDispatch *unit) {
    VARIANT arguments[1] = {UnitArgument(unit)};
    return InvokeByName(out, callback, L"DoEvents", DISPATCH_METHOD, arguments, 1, nullptr);
}

HRESULT CallBackDebugPrint(CallOut &out, IDispatch *callback, IDispatch *unit, BSTR text) {
    VARIANT arguments[2] = {UnitArgument(unit)};
    VariantInit(&arguments[1]);
    V_VT(&arguments[1]) = VT_BSTR;
    V_BSTR(&arguments[1]) = text;   // borrowed for the call
    return InvokeByName(out, callback, L"DebugPrint", DISPATCH_METHOD, arguments, 2, nullptr);
}

BSTR CallBackReadMacro(CallOut &out, IDispatch *callback, IDispatch *unit, BSTR macroName) {
    VARIANT arguments[2] = {UnitArgument(unit)};
    VariantInit(&arguments[1]);
    V_VT(&arguments[1]) = VT_BSTR;
    V_BSTR(&arguments[1]) = macroName;
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = InvokeByName(out, callback, L"ReadMacro", DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                              arguments, 2, &result);
    // Nothing (empty, null or a null string) means the macro does not exist; an empty
    // string is an empty macro.
    bool nothing = V_VT(&result) == VT_EMPTY || V_VT(&result) == VT_NULL ||
                   (V_VT(&result) == VT_BSTR && !V_BSTR(&result));
    if (SUCCEEDED(hr) && !nothing && V_VT(&result) != VT_BSTR)
        hr = VariantChangeType(&result, &result, 0, VT_BSTR);
    if (FAILED(hr) || nothing || V_VT(&result) != VT_BSTR) {
        out.Clear(&result);
        return nullptr;
    }
    return V_BSTR(&result);   // ownership passes to the caller
}

HWND CallBackWindow(CallOut &out, IDispatch *callback) {
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = InvokeByName(out, callback, L"Window", DISPATCH_PROPERTYGET, nullptr, 0, &result);
    if (SUCCEEDED(hr)) hr = VariantChangeType(&result, &result, 0, VT_I4);
    HWND window = SUCCEEDED(hr) ? reinterpret_cast<HWND>(static_cast<LONG_PTR>(V_I4(&result)))
                                : nullptr;
    out.Clear(&result);
    return window;
}

}  // namespace qv
