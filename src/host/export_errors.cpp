// Error reporting of the exported-function layer.
#include "host/export_errors.h"

#include <stdio.h>

#include "quorvel.h"

namespace qv {

void ReportFailedOperation(const wchar_t *function, HRESULT hr) {
    wchar_t text[60];
    // The fixed part has 41 characters and a 32-bit code at most 8 hex digits, so with the
    // terminator 50 of the 60 places are used.
    swprintf(text, 60, L"CodeUnit method/property failed.\nError=0x%lx", static_cast<unsigned long>(hr));
    ReportExportError(function, text);
}

void ReportNullUnit(const wchar_t *function) {
    ReportExportError(function, L"CodeUnit object is 'Nothing'.");
}

}  // namespace qv

extern "C" {

BOOL WINAPI OA_InvokeError(void) { return qv::LastCallFailed() ? 1 : 0; }

void WINAPI OA_InvokeErrorSilent(void) { qv::SilenceNextError(); }

}  // extern "C"
