/* userdialog.h: the window procedures of user dialogs (QV_) */
#ifndef QUORVEL_USERDIALOG_H
#define QUORVEL_USERDIALOG_H

#ifdef __cplusplus
extern "C" {
#endif

/* The dialog procedure of the "UserDialog" template: creates the items of the dialog
 * being shown and turns their notifications into calls of the dialog function. */
INT_PTR QVAPI QV_DynamicDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* The window procedure of a user dialog's buttons: a button that gets the focus posts
 * WM_COMMAND with notification code 100 to its dialog. */
LRESULT QVAPI QV_ButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_USERDIALOG_H */
