// OA_QuorvelAboutBox: the library's modal About dialog with its animated picture.
#include <windows.h>

#include <string.h>

#include "core/library_instance.h"
#include "quorvel.h"

namespace {

// Shows a modal dialog whose picture is redrawn by a timer. OA_QuorvelAboutBox keeps the
// AboutState on its own stack and passes it through DialogBoxParamW; WM_INITDIALOG stores it in
// DWLP_USER, where later messages find it. Each tick advances phase and invalidates the picture,
// and WM_DRAWITEM then draws the ring with the next spoke lit.
constexpr int kPicture = 100;
constexpr int kTitle = 101;
constexpr int kVersion = 102;
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT kAnimationMs = 50;
constexpr int kVersionChars = 72;
constexpr int kSpokes = 12;

struct AboutState {
    const char *title;
    long value;
    int phase;
};

// Horizontally centred, its middle at one third of the screen height.
void Place(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    // With a screen 1080 high and a dialog 300 high, y is 360 - 150 = 210; a negative result is
    // held at 0 below.
    int y = GetSystemMetrics(SM_CYSCREEN) / 3 - height / 2;
    SetWindowPos(dialog, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Initialise(HWND dialog, AboutState *state) {
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    const char *title = state->title ? state->title : "";
    char caption[300] = "About ";
    // strncat writes the terminator beyond the count it is given, hence the - 1; a long title is
    // cut to fit.
    strncat(caption, title, sizeof caption - strlen(caption) - 1);
    SetWindowTextA(dialog, caption);
    SetDlgItemTextA(dialog, kTitle, title);
    char number[kVersionChars + 1] = "";
    // The dialog's own text supplies the number. At most 72 characters are read, so with the 8 of
    // the prefix and the terminator 81 of version's 88 places are used.
    GetDlgItemTextA(dialog, kVersion, number, sizeof number);
    char version[kVersionChars + 16] = "Version ";
    strcat(version, number);
    SetDlgItemTextA(dialog, kVersion, version);
    Place(dialog);
    SetTimer(dialog, kAnimationTimer, kAnimationMs, nullptr);
}

// A ring of spokes; one lit spoke goes round, its colour taken from the host's value.
void DrawPicture(const DRAWITEMSTRUCT *item, const AboutState *state) {
    const RECT &r = item->rcItem;
    FillRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    int radius = ((r.right - r.left) < (r.bottom - r.top) ? r.right - r.left : r.bottom - r.top) / 2 - 2;
    // Twelve spokes at 30 degrees: the unit circle's points in thousandths.
    static const int kCos[kSpokes] = {1000, 866, 500, 0, -500, -866, -1000, -866, -500, 0, 500, 866};
    static const int kSin[kSpokes] = {0, 500, 866, 1000, 866, 500, 0, -500, -866, -1000, -866, -500};
    // Red is the low byte and green the next; blue has its top bit forced on, so it is at least
    // 128. 0x102030 gives red 0x30, green 0x20 and blue 0x90.
    COLORREF lit = RGB(state->value & 0xFF, (state->value >> 8) & 0xFF, 0x80 | ((state->value >> 16) & 0x7F));
    int litSpoke = state->phase % kSpokes;
    for (int i = 0; i < kSpokes; ++i) {
        HPEN pen = CreatePen(PS_SOLID, i == litSpoke ? 3 : 1, i == litSpoke ? lit : RGB(128, 128, 128));
        HGDIOBJ old = SelectObject(item->hDC, pen);
        // A spoke runs from a third of the radius to the full radius: at radius 60, spoke 1 goes
        // from (17, 10) to (51, 30) off the centre.
        MoveToEx(item->hDC, cx + radius * kCos[i] / 3000, cy + radius * kSin[i] / 3000, nullptr);
        LineTo(item->hDC, cx + radius * kCos[i] / 1000, cy + radius * kSin[i] / 1000);
        SelectObject(item->hDC, old);
        DeleteObject(pen);
    }
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that come before WM_INITDIALOG, hence the tests below.
    auto *state = reinterpret_cast<AboutState *>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        Initialise(dialog, reinterpret_cast<AboutState *>(lParam));
        return TRUE;
    case WM_TIMER:
        if (state && wParam == kAnimationTimer) {
            ++state->phase;
            InvalidateRect(GetDlgItem(dialog, kPicture), nullptr, FALSE);
        }
        return TRUE;
    case WM_DRAWITEM:
        if (state && wParam == kPicture) DrawPicture(reinterpret_cast<DRAWITEMSTRUCT *>(lParam), state);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            KillTimer(dialog, kAnimationTimer);
            EndDialog(dialog, LOWORD(wParam));
        }
        return TRUE;
    case WM_DESTROY:
        KillTimer(dialog, kAnimationTimer);
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

extern "C" BOOL WINAPI OA_QuorvelAboutBox(HWND owner, const char *title, long value) {
    AboutState state = {title, value, 0};
    INT_PTR answer = DialogBoxParamW(qv::LibraryInstance(), L"DL_ABOUT", owner, AboutProc,
                                     reinterpret_cast<LPARAM>(&state));
    return answer == IDOK;
}
