// Raising an error by number, and the error numbers of failed automation calls.
#include "core/raise.h"

#include <stdio.h>
#include <wchar.h>

#include "core/engine_hooks.h"

namespace qv {

// Turns errors into calls of the engine's installed raise hook; with no hook installed the error
// is dropped. An engine error code is widened to its number, and a failed platform status becomes
// one of two codes. A failed automation call is first mapped to a number and perhaps an allocated
// text, which is raised unless the caller asked for silence, and the text is then freed.
void RaiseError(ErrorCode code) { RaiseError(static_cast<int>(code)); }

void RaiseError(int number, const wchar_t *text, long datum) {
    if (Hooks().raise) Hooks().raise(number, text, datum);
}

void RaiseStatus(HRESULT status) {
    RaiseError(status == E_OUTOFMEMORY ? ErrorCode::OutOfMemory : ErrorCode::OLEAutomationError);
}

namespace {

// Failures of IDispatch::Invoke that map straight to one error number. Member not
// found and a bad parameter count come here once the default-value retry failed.
struct StatusRow {
    HRESULT status;
    ErrorCode code;
};
constexpr StatusRow kStatusRows[] = {
    {DISP_E_MEMBERNOTFOUND, ErrorCode::OLEAutomationNoSuchProperty},
    {DISP_E_BADPARAMCOUNT, ErrorCode::OLEAutomationWrongNumberParameters},
    {DISP_E_OVERFLOW, ErrorCode::Overflow},
    {DISP_E_BADINDEX, ErrorCode::OLEAutomationBadIndex},
};

constexpr int kTypeMismatch = static_cast<int>(ErrorCode::TypeMismatch);
constexpr int kAutomationError = static_cast<int>(ErrorCode::OLEAutomationError);
constexpr unsigned kInterfaceFacility = 4;

AutomationError ExceptionError(EXCEPINFO *exception) {
    AutomationError error;
    if (!exception) {
        error.number = kAutomationError;
        return error;
    }
    // A server may postpone filling in the record, so this has to run before the fields below are
    // read.
    if (exception->pfnDeferredFillIn) exception->pfnDeferredFillIn(exception);
    SCODE status = exception->scode;
    // The facility is bits 16 to 28 of the status. With wCode 0, status 0x800403E9 has facility 4
    // and gives number 1001 (0x3E9), while 0x80070005 has facility 7 and gives the general
    // automation error.
    unsigned facility = (static_cast<unsigned long>(status) >> 16) & 0x1FFFu;
    if (exception->wCode != 0) error.number = exception->wCode;
    else if (facility == kInterfaceFacility) error.number = static_cast<int>(status & 0xFFFF);
    else error.number = kAutomationError;
    if (exception->bstrDescription && *exception->bstrDescription) {
        error.message = SysAllocString(exception->bstrDescription);
    } else {
        wchar_t text[64];
        swprintf(text, 64, L"Exception %lX occurred.", static_cast<unsigned long>(status));
        error.message = SysAllocString(text);
    }
    return error;
}

}  // namespace

AutomationError MapAutomationError(HRESULT status, EXCEPINFO *exception, UINT argumentIndex,
                                   int argumentCount) {
    AutomationError error;
    if (SUCCEEDED(status)) return error;
    if (status == DISP_E_EXCEPTION) return ExceptionError(exception);
    if (status == DISP_E_TYPEMISMATCH) {
        // An index outside the arguments (a server that tells none) leaves the position unknown.
        long position = argumentIndex < static_cast<UINT>(argumentCount)
                            ? static_cast<long>(argumentCount) - static_cast<long>(argumentIndex)
                            : 0;
        // Invoke takes its arguments in reverse: of 3 arguments, index 2 is position 1 and gives
        // TypeMismatch + 1, index 0 gives TypeMismatch + 3. Position 0 or one above 9 gives plain
        // TypeMismatch.
        error.number = position >= 1 && position <= 9 ? kTypeMismatch + static_cast<int>(position)
                                                      : kTypeMismatch;
        return error;
    }
    // This number stays when no row matches.
    error.number = kAutomationError;
    for (const StatusRow &row : kStatusRows)
        if (row.status == status) error.number = static_cast<int>(row.code);
    return error;
}

int RaiseAutomationError(HRESULT status, EXCEPINFO *exception, UINT argumentIndex,
                         int argumentCount, bool silent) {
    AutomationError error = MapAutomationError(status, exception, argumentIndex, argumentCount);
    if (error.number && !silent) RaiseError(error.number, error.message);
    // The text is valid only up to here. A silent call frees it too, and null is allowed.
    SysFreeString(error.message);
    return error.number;
}

}  // namespace qv
