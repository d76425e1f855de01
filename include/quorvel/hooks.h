/* hooks.h: the window hook procedures the engine installs (QV_). Hosts do not call them;
 * they are exported so that the platform can call a hook that lives in a library. */
#ifndef QUORVEL_HOOKS_H
#define QUORVEL_HOOKS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The computer-based-training hook of the modal-dialog frame: finds the window of a
 * macro's message box, input box or file dialog so that a halt can close it. */
LRESULT QVAPI QV_CBTHookProc(int code, WPARAM wParam, LPARAM lParam);

/* The journal-playback hook through which SendKeys plays its keys. */
LRESULT QVAPI QV_JrnlPlayBackHook(int code, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_HOOKS_H */
