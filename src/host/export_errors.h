// Error reporting shared by the exported-function layer (the CU_ wrappers and the
// OA_Invoke family), over the flags of automation/error_box.h.
#pragma once

#include <windows.h>

#include "automation/error_box.h"

namespace qv {

// The "CodeUnit method/property failed.\nError=0x%lx" report of a failed slot.
void ReportFailedOperation(const wchar_t *function, HRESULT hr);

// "CodeUnit object is 'Nothing'." for a null unit.
void ReportNullUnit(const wchar_t *function);

}  // namespace qv
