// The failure boxes of the exported functions (the CU_ wrappers, the OA_Invoke family,
// type descriptions): a messages-enabled flag, which OA_InvokeErrorSilent clears for one
// failure, and the last-call-failed flag that OA_InvokeError answers.
#pragma once

#include <windows.h>

namespace qv {

// Shows text in a task-modal box under caption unless messages are silenced, then marks
// the last call as failed and enables messages again: a silencing request covers one
// failure only.
void ReportErrorBox(const wchar_t *caption, const wchar_t *text);
// ReportErrorBox under the caption "<function> Error".
void ReportExportError(const wchar_t *function, const wchar_t *text);

void SetLastCallFailed(bool failed);
bool LastCallFailed();
void SilenceNextError();
void EnableMessages();

}  // namespace qv
