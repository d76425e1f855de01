// The flags and the box of the exported functions' failure reports.
#include "automation/error_box.h"

#include <stdio.h>

namespace qv {

namespace {
// Process-wide and unguarded: hosts calling from several threads see each other's flags.
volatile bool messagesEnabled = true;
volatile bool lastCallFailed = false;
}  // namespace

void ReportErrorBox(const wchar_t *caption, const wchar_t *text) {
    if (messagesEnabled) MessageBoxW(nullptr, text, caption, MB_OK | MB_TASKMODAL | MB_ICONSTOP);
    lastCallFailed = true;
    messagesEnabled = true;
}

void ReportExportError(const wchar_t *function, const wchar_t *text) {
    wchar_t caption[64];
    swprintf(caption, 64, L"%ls Error", function);
    ReportErrorBox(caption, text);
}

void SetLastCallFailed(bool failed) { lastCallFailed = failed; }
bool LastCallFailed() { return lastCallFailed; }
void SilenceNextError() { messagesEnabled = false; }
void EnableMessages() { messagesEnabled = true; }

}  // namespace qv
