// The default callback every new CodeUnit starts with: a callback object over the
// library's default callback functions (file reading, message boxes, the default
// message loop). Null when it cannot be made.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

IDispatch *CreateDefaultCallBack();

}  // namespace qv
