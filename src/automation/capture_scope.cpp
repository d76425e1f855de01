// Error-capture scopes and the OA_PreInvokeError / OA_PostInvokeError / OA_RaiseError
// exports over them.
#include "automation/capture_scope.h"

#include "quorvel.h"

namespace qv {

namespace {

// Head of this thread's chain of open scopes, linked through previous. Being per thread, an error
// raised on one thread cannot land in a scope of another.
thread_local CaptureScope *innermost = nullptr;

// An empty text is stored as a null string.
BSTR Copied(const wchar_t *text) { return text && *text ? SysAllocString(text) : nullptr; }

void FreeRecord(EXCEPINFO *record) {
    SysFreeString(record->bstrSource);
    SysFreeString(record->bstrDescription);
    SysFreeString(record->bstrHelpFile);
    // Zeroing clears the freed pointers, so an owner that frees the record's strings again only
    // passes nulls.
    ZeroMemory(record, sizeof *record);
}

}  // namespace

// The scope is linked in, not copied, so it must stay in place until it is closed. The record is
// zeroed without freeing, so it must not hold strings the caller still needs to free.
void OpenCaptureScope(CaptureScope *scope, EXCEPINFO *record) {
    if (record) ZeroMemory(record, sizeof *record);
    scope->record = record;
    scope->raised = false;
    scope->previous = innermost;
    innermost = scope;
}

HRESULT CloseCaptureScope(CaptureScope *scope, HRESULT result) {
    if (innermost == scope) innermost = scope->previous;
    if (!scope->raised) return result;
    // A raised error turns a successful result into DISP_E_EXCEPTION, and the filled record passes
    // to its owner, who frees the strings. A result that already failed is kept instead, and the
    // record is emptied so that its strings do not leak.
    if (SUCCEEDED(result)) return DISP_E_EXCEPTION;
    if (scope->record) FreeRecord(scope->record);
    return result;
}

bool RaiseInScope(WORD code, const wchar_t *source, const wchar_t *description,
                  const wchar_t *helpFile, DWORD helpContext) {
    CaptureScope *scope = innermost;
    if (!scope) return false;
    // The first error of a scope wins. Later ones are dropped but still answer true, because false
    // means that no scope is open.
    if (scope->raised) return true;
    // Set before the record is looked at, so that a scope opened without a record still makes the
    // call fail on closing.
    scope->raised = true;
    if (EXCEPINFO *record = scope->record) {
        // Only wCode is filled; scode stays 0 from the opening, as EXCEPINFO expects just one of
        // the two to be set.
        record->wCode = code;
        record->bstrSource = Copied(source);
        record->bstrDescription = Copied(description);
        record->bstrHelpFile = Copied(helpFile);
        record->dwHelpContext = helpContext;
    }
    return true;
}

}  // namespace qv

namespace {

// Scopes opened through the exports live until the matching OA_PostInvokeError; they
// nest like the internal ones, so a per-thread stack of them needs no allocation.
constexpr int kMaxExportedScopes = 64;
// The chain points at these elements, so they must not move while open; a fixed array guarantees
// that. exportedDepth is the index of the next unused one.
thread_local qv::CaptureScope exportedScopes[kMaxExportedScopes];
thread_local int exportedDepth = 0;

void RaiseOutsideObject(const wchar_t *description) {
    MessageBoxW(nullptr, description ? description : L"", L"RaiseError not in object.",
                MB_OK | MB_TASKMODAL | MB_ICONSTOP);
}

}  // namespace

extern "C" {

EXCEPINFO *WINAPI OA_PreInvokeError(EXCEPINFO *exception) {
    if (exportedDepth >= kMaxExportedScopes) return exception;  // deeper ones capture nothing
    qv::OpenCaptureScope(&exportedScopes[exportedDepth++], exception);
    return exception;
}

HRESULT WINAPI OA_PostInvokeError(HRESULT result) {
    if (exportedDepth == 0) return result;
    // Closes the latest exported scope: at depth 2 it closes element 1 and leaves depth 1. A call
    // with no open scope returns its result unchanged.
    return qv::CloseCaptureScope(&exportedScopes[--exportedDepth], result);
}

void WINAPI OA_RaiseErrorW(long code, const OLECHAR *source, const OLECHAR *description,
                           const OLECHAR *helpFile, DWORD helpContext) {
    // The code keeps only its low 16 bits, so 65546 would be recorded as 10. With no scope open on
    // this thread the error has no caller to go to and is shown in a message box.
    if (!qv::RaiseInScope(static_cast<WORD>(code), source, description, helpFile, helpContext))
        RaiseOutsideObject(description);
}

void WINAPI OA_RaiseErrorA(long code, const char *source, const char *description,
                           const char *helpFile, DWORD helpContext) {
    BSTR wideSource = OA_OLESTRFromStringA(source);
    BSTR wideDescription = OA_OLESTRFromStringA(description);
    BSTR wideHelpFile = OA_OLESTRFromStringA(helpFile);
    OA_RaiseErrorW(code, wideSource, wideDescription, wideHelpFile, helpContext);
    // The temporaries can be freed here because RaiseInScope stores its own copies in the record.
    SysFreeString(wideSource);
    SysFreeString(wideDescription);
    SysFreeString(wideHelpFile);
}

}  // extern "C"
