// Raising run-time errors and composing their messages.
// The dispatch to frames, evaluations and hosts lives with the MacroContext; until a
// context exists the pending error is held here so that raisers can already be tested.
#include "engine/runtime_error.h"

#include <stdio.h>
#include <windows.h>

#include "engine/condition_flags.h"

namespace qv {

namespace {
int pendingNumber = 0;
BSTR pendingText = nullptr;
long pendingDatum = 0;
}  // namespace

void RaiseError(ErrorCode code) { RaiseError(static_cast<int>(code)); }

void RaiseError(int number, const wchar_t *text, long datum) {
    if (ConditionSet(kRunTimeErrorPending)) return;  // the first error wins
    SysFreeString(pendingText);
    pendingText = number == 0 ? nullptr : text ? SysAllocString(text) : ErrorText(number);
    pendingNumber = number;
    pendingDatum = datum;
    SetCondition(kRunTimeErrorPending);
}

BSTR ErrorText(int number) {
    if (number != 0 && number == pendingNumber && pendingText)
        return SysAllocStringLen(pendingText, SysStringLen(pendingText));
    wchar_t buffer[256];
    if (!LoadErrorMessage(number, buffer, 256))
        swprintf(buffer, 256, L"Application specific error #%u.", static_cast<unsigned>(number));
    return SysAllocString(buffer);
}

}  // namespace qv
