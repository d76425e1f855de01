// Printing a sheet as plain text with a page header, and Print Setup. The printer
// choice made in Print Setup is kept for the process; the printing dialog's Cancel
// button sets the process-wide abort flag that the job polls between lines.
#pragma once

#include <windows.h>

#include <string>

// Exported: the abort procedure of the print job and the printing dialog's procedure.
extern "C" {
BOOL CALLBACK AbortFunc(HDC dc, int code);
INT_PTR CALLBACK AbortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

namespace qv::printing {

extern const char kCannotPrint[];
extern const char kCannotStartJob[];

// Brackets the dialogs (the editor's modal notifications); may be empty.
struct ModalBracket {
    void (*begin)(void *context) = nullptr;
    void (*end)(void *context) = nullptr;
    void *context = nullptr;
};

struct PrintRequest {
    HWND owner = nullptr;        // owner of the dialogs and message boxes
    std::string title;           // caption of the printing dialog and the boxes
    std::string sheetName;       // the document name and the header text
    std::string text;            // the sheet's text
    HFONT font = nullptr;        // the control's font (null: the system's fixed font)
    ModalBracket modal;
};

enum class PrintResult { Printed, Cancelled, Failed };

// The remembered printer choice: the device-mode and device-names blocks of Print
// Setup, null until it has been used.
struct PrinterChoice {
    HGLOBAL devMode = nullptr;
    HGLOBAL devNames = nullptr;
};
PrinterChoice &RememberedPrinter();

// The platform's print dialog in setup mode, starting from the remembered choice; the
// blocks it returns are remembered even when it is cancelled. True when confirmed.
bool PrintSetup(HWND owner, const ModalBracket &modal);

// Prints the sheet on the remembered printer or the default one. Failures are shown
// in a message box ("Cannot print ...", "Unable to start print job").
PrintResult PrintSheet(const PrintRequest &request);

}  // namespace qv::printing
