// Error reporting shared by the exported-function layer (the CU_ wrappers and the
// OA_Invoke family): a messages-enabled flag and a last-call-failed flag.
#pragma once

#include <windows.h>

namespace qv {

// Shows text in a task-modal box captioned "<function> Error" unless messages are
// silenced, then marks the last call as failed and enables messages again: a
// silencing request covers one failure only.
void ReportExportError(const wchar_t *function, const wchar_t *text);
// The same report under a caption of its own ("Method Definition Error").
void ReportErrorBox(const wchar_t *caption, const wchar_t *text);

// The "CodeUnit method/property failed.\nError=0x%lx" report of a failed slot.
void ReportFailedOperation(const wchar_t *function, HRESULT hr);

// "CodeUnit object is 'Nothing'." for a null unit.
void ReportNullUnit(const wchar_t *function);

void SetLastCallFailed(bool failed);
bool LastCallFailed();
void SilenceNextError();
void EnableMessages();

}  // namespace qv
