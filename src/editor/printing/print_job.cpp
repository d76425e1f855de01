// The print job: the printer's device context, the document with its abort procedure,
// the modeless printing dialog, the scaled font, pages with headers and wrapped lines.
#include "editor/printing/print_job.h"

#include <commdlg.h>

#include <vector>

#include "core/library_instance.h"
#include "editor/centre_on_screen.h"
#include "editor/printing/page_layout.h"
#include "editor/printing/printing_ids.h"

namespace qv::printing {

const char kCannotPrint[] = "Cannot print %s";
const char kCannotStartJob[] = "Unable to start print job";

namespace {

// Process-wide: Cancel in the printing dialog sets the flag the job polls.
volatile bool abortPrinting = false;
// Set only while a job shows its dialog; AbortFunc reads it to give the dialog its keyboard
// messages.
HWND printingDialog = nullptr;

// The least time a job keeps its dialog up, so that a short one does not just flash past.
constexpr DWORD kMinimumJobMs = 1000;

// Handed to the dialog through lParam. The pointers borrow the request's strings and are read only
// in WM_INITDIALOG, which runs before CreateDialogParamA returns.
struct DialogTexts {
    const char *title;
    const char *file;
};

PrinterChoice remembered;

// The message followed, on a new line, by the system's text for the last error.
void ShowFailure(const PrintRequest &r, const std::string &message) {
    // Read before anything else, since later calls may change the last error. Zero leaves the
    // message without a system text.
    DWORD error = GetLastError();
    std::string text = message;
    char system[512] = "";
    if (error && FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, system, sizeof system, nullptr)) {
        std::string s = system;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
            s.pop_back();
        if (!s.empty()) text += "\r\n" + s;
    }
    if (r.modal.begin) r.modal.begin(r.modal.context);
    MessageBoxA(r.owner, text.c_str(), r.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    if (r.modal.end) r.modal.end(r.modal.context);
}

// Opens the device from the remembered blocks. The offsets in DEVNAMES count characters from the
// start of the block, hence the char pointer. Without a device-mode block the driver's default
// settings apply. The caller deletes the DC.
HDC RememberedPrinterDC() {
    if (!remembered.devNames) return nullptr;
    auto *names = static_cast<DEVNAMES *>(GlobalLock(remembered.devNames));
    if (!names) return nullptr;
    const char *base = reinterpret_cast<const char *>(names);
    auto *mode = remembered.devMode ? static_cast<DEVMODEA *>(GlobalLock(remembered.devMode))
                                    : nullptr;
    HDC dc = CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset,
                       base + names->wOutputOffset, mode);
    if (mode) GlobalUnlock(remembered.devMode);
    GlobalUnlock(remembered.devNames);
    return dc;
}

HDC DefaultPrinterDC() {
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    // PD_RETURNDEFAULT shows no dialog and requires both block handles to be null on entry, which
    // the zeroed structure ensures. Only the DC is kept, so the returned blocks are freed below.
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    if (!PrintDlgA(&pd)) return nullptr;
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    return pd.hDC;
}

// The control's font for the printer: height and width scaled by the resolutions.
HFONT PrinterFont(HFONT font, HDC printer) {
    LOGFONTA lf = {};
    if (!font || !GetObjectA(font, sizeof lf, &lf))
        GetObjectA(GetStockObject(ANSI_FIXED_FONT), sizeof lf, &lf);
    HDC screen = GetDC(nullptr);
    // A height of -13 at 96 dpi becomes -81 on a 600 dpi printer, so the text keeps its physical
    // size. The sign, which tells character height from cell height, survives the scaling.
    lf.lfHeight = MulDiv(lf.lfHeight, GetDeviceCaps(printer, LOGPIXELSY),
                         GetDeviceCaps(screen, LOGPIXELSY));
    lf.lfWidth = MulDiv(lf.lfWidth, GetDeviceCaps(printer, LOGPIXELSX),
                        GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    return CreateFontIndirectA(&lf);
}

// The position on the current page, in device pixels and lines. Line n has its top at (n - 1) *
// lineHeight. The measures must be filled in, and the font selected into the DC, before Header or
// Print is called.
struct Page {
    HDC dc;
    std::string sheet;
    int margin;
    int lineHeight;
    int linesPerPage;
    int width;
    int number = 0;
    int line = 0;  // the last line used, from 1

    void Header() {
        std::string header = PageHeader(sheet, number);
        TextOutA(dc, margin, 0, header.c_str(), static_cast<int>(header.size()));
        // One point, a 72nd of an inch: 8 pixels at 600 dpi, and at least 1 on coarse devices.
        int thickness = GetDeviceCaps(dc, LOGPIXELSY) / 72;
        if (thickness < 1) thickness = 1;
        HPEN pen = CreatePen(PS_SOLID, thickness, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        // With a line height of 100 and a thickness of 8 the rule lies at 192, just above the
        // first text line at 200.
        int y = 2 * lineHeight - thickness;
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, width, y);
        SelectObject(dc, old);
        DeleteObject(pen);
        line = 2;
    }
    bool Start() {
        if (StartPage(dc) <= 0) return false;
        ++number;
        Header();
        return true;
    }
    // Prints one line, starting a new page when this one is full.
    bool Print(const std::string &text) {
        if (line >= linesPerPage) {
            if (EndPage(dc) <= 0 || !Start()) return false;
        }
        ++line;
        TextOutA(dc, margin, (line - 1) * lineHeight, text.c_str(), static_cast<int>(text.size()));
        return true;
    }
};

// Runs the abort procedure by hand between lines. Its answer is dropped because the callers test
// abortPrinting themselves.
void ProcessDialogMessages() { AbortFunc(nullptr, 0); }

}  // namespace

PrinterChoice &RememberedPrinter() { return remembered; }

bool PrintSetup(HWND owner, const ModalBracket &modal) {
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.hDevMode = remembered.devMode;
    pd.hDevNames = remembered.devNames;
    pd.Flags = PD_PRINTSETUP;
    if (modal.begin) modal.begin(modal.context);
    BOOL ok = PrintDlgA(&pd);
    if (modal.end) modal.end(modal.context);
    // The dialog may replace the blocks it was given, so its handles are taken back whatever the
    // answer; the old ones may no longer be valid.
    remembered.devMode = pd.hDevMode;
    remembered.devNames = pd.hDevNames;
    return ok != FALSE;
}

PrintResult PrintSheet(const PrintRequest &r) {
    // Cleared so that ShowFailure cannot report an error left over from earlier work.
    SetLastError(0);
    HDC dc = remembered.devNames ? RememberedPrinterDC() : DefaultPrinterDC();
    if (!dc) {
        char text[600];
        snprintf(text, sizeof text, kCannotPrint, r.sheetName.c_str());
        ShowFailure(r, text);
        return PrintResult::Failed;
    }
    // A cancelled job leaves the flag set, and the next one would stop at once without this reset.
    abortPrinting = false;
    SetAbortProc(dc, AbortFunc);
    DOCINFOA doc = {};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = r.sheetName.c_str();
    SetLastError(0);
    if (StartDocA(dc, &doc) <= 0) {
        ShowFailure(r, kCannotStartJob);
        DeleteDC(dc);
        return PrintResult::Failed;
    }
    bool ok = StartPage(dc) > 0;
    if (r.modal.begin) r.modal.begin(r.modal.context);
    DialogTexts texts = {r.title.c_str(), r.sheetName.c_str()};
    printingDialog = CreateDialogParamA(LibraryInstance(), MAKEINTRESOURCEA(QV_PRINTING_DIALOG),
                                        r.owner, AbortDlgProc, reinterpret_cast<LPARAM>(&texts));
    if (printingDialog) ShowWindow(printingDialog, SW_SHOW);
    // With its owner disabled, the modeless dialog behaves like a modal one while this function
    // keeps running.
    if (r.owner) EnableWindow(r.owner, FALSE);
    DWORD started = GetTickCount();

    HFONT font = PrinterFont(r.font, dc);
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    Page page{dc, r.sheetName};
    // Three quarters of an inch, 450 pixels at 600 dpi. On a page 4800 pixels wide with characters
    // averaging 50, perLine becomes (4800 - 900) / 50 = 78.
    page.margin = GetDeviceCaps(dc, LOGPIXELSX) * 3 / 4;
    page.width = GetDeviceCaps(dc, HORZRES);
    page.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    if (page.lineHeight < 1) page.lineHeight = 1;
    page.linesPerPage = GetDeviceCaps(dc, VERTRES) / page.lineHeight;
    int average = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
    int perLine = (page.width - 2 * page.margin) / average;
    // The first page was started before the font and the measures were known, so its number and
    // header are set here instead of through Page::Start.
    if (ok) {
        page.number = 1;
        page.Header();
    }
    for (const std::string &line : SheetLines(r.text)) {
        if (!ok || abortPrinting) break;
        for (const std::string &piece : WrapLine(ExpandTabs(line), perLine)) {
            // A failed page leaves ok false, which also ends the outer loop and sends the job to
            // AbortDoc.
            if (!(ok = page.Print(piece))) break;
            ProcessDialogMessages();
            if (abortPrinting) break;
        }
    }
    // The unsigned difference stays right when the tick count wraps round. Messages are still
    // handled here, so Cancel works during the wait.
    while (ok && !abortPrinting && GetTickCount() - started < kMinimumJobMs) {
        ProcessDialogMessages();
        Sleep(20);
    }
    // Copied once, so that the way the document is closed and the result returned agree.
    bool cancelled = abortPrinting;
    if (ok && !cancelled) ok = EndPage(dc) > 0 && EndDoc(dc) > 0;
    if (!ok || cancelled) AbortDoc(dc);

    // Enabled before the dialog goes away; otherwise Windows could not activate the owner and
    // would pick another window.
    if (r.owner) EnableWindow(r.owner, TRUE);
    if (printingDialog) DestroyWindow(printingDialog);
    printingDialog = nullptr;
    if (r.modal.end) r.modal.end(r.modal.context);
    // A font must not be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteDC(dc);
    return cancelled ? PrintResult::Cancelled : ok ? PrintResult::Printed : PrintResult::Failed;
}

}  // namespace qv::printing

extern "C" {

// The job's abort procedure: keeps the printing dialog responsive while the spooler
// works; answers FALSE once Cancel was pressed.
BOOL CALLBACK AbortFunc(HDC, int) {
    // Empties the thread's queue, then returns. The null window filter takes messages for the
    // editor's windows too, so their procedures can run in the middle of a job.
    MSG msg;
    while (!qv::printing::abortPrinting && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        HWND dialog = qv::printing::printingDialog;
        if (!dialog || !IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return !qv::printing::abortPrinting;
}

// The printing dialog: the title as caption, the document's name between "Sending" and
// "to print spooler."; Cancel stops the job.
INT_PTR CALLBACK AbortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto *texts = reinterpret_cast<const qv::printing::DialogTexts *>(lParam);
        if (texts) {
            SetWindowTextA(dialog, texts->title ? texts->title : "");
            SetDlgItemTextA(dialog, QV_PRINTING_FILE, texts->file ? texts->file : "");
        }
        qv::editor::CentreOnScreen(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // Only the flag is set here; PrintSheet sees it at its next check, aborts the document
            // and destroys the dialog.
            qv::printing::abortPrinting = true;
            if (HWND owner = GetWindow(dialog, GW_OWNER)) EnableWindow(owner, TRUE);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // extern "C"
