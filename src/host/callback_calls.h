// Calls of the installed CallBack's methods. The engine knows the callback only as an
// IDispatch and calls its methods by name (GetIDsOfNames, then Invoke), so any
// automation object with methods of these names can be a callback. Each call goes out
// through the caller's open door.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

class CallOut;

// Invokes the named member with the arguments given first to last (they are passed
// reversed, as DISPPARAMS wants). result may be null.
HRESULT InvokeByName(CallOut &out, IDispatch *object, const wchar_t *name, WORD flags,
                     VARIANT *arguments, UINT count, VARIANT *result);

HRESULT CallBackNotify(CallOut &out, IDispatch *callback, IDispatch *unit, short code);
HRESULT CallBackDoEvents(CallOut &out, IDispatch *callback, IDispatch *unit);
HRESULT CallBackDebugPrint(CallOut &out, IDispatch *callback, IDispatch *unit, BSTR text);
// The macro's text, or null when it does not exist or the call failed.
BSTR CallBackReadMacro(CallOut &out, IDispatch *callback, IDispatch *unit, BSTR macroName);
HWND CallBackWindow(CallOut &out, IDispatch *callback);

}  // namespace qv
