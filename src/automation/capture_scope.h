// Error-capture scopes: how an implementation object behind a dispatch object fails a
// call with a full exception record. Each thread keeps its own chain of open scopes,
// so implementations running on different threads never mix their errors.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

struct CaptureScope {
    EXCEPINFO *record = nullptr;  // the caller's record, may be null
    bool raised = false;
    CaptureScope *previous = nullptr;
};

// Opens a scope (zeroing the caller's record) on the current thread.
void OpenCaptureScope(CaptureScope *scope, EXCEPINFO *record);

// Closes the innermost scope, which must be this one, and answers the final result:
// a raise turns success into DISP_E_EXCEPTION; a raise followed by a failure code of
// the implementation answers that code with an empty record.
HRESULT CloseCaptureScope(CaptureScope *scope, HRESULT result);

// Records an error in the innermost scope (only its first raise counts); answers false
// when no scope is open.
bool RaiseInScope(WORD code, const wchar_t *source, const wchar_t *description,
                  const wchar_t *helpFile, DWORD helpContext);

}  // namespace qv
