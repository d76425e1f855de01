// Callback objects: dispatch objects over the CallBack type description whose
// implementation (OA_CallBack) calls host function pointers and forwards the methods
// without one to an outer callback object.
//
// The engine calls a callback by name through IDispatch. Methods without a result
// (DebugPrint, DoEvents, Notify) must be invoked without a result Variant: the type
// objects of this library refuse a result for a member that has none.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "quorvel.h"

namespace qv {

// A new callback (reference count 1) over the function table, forwarding to outer
// (may be null) what the table leaves null; null when memory is exhausted.
IDispatch *CreateCallBack(IDispatch *outer, const CB_FUNCTIONS *functions, DWORD user);

// A new callback over the five default callback functions (a CodeUnit's default).
IDispatch *CreateDefaultCallBack();

// The compiled CallBack type, made once per process and kept (not referenced).
ITypeInfo *CallBackType();

}  // namespace qv
