/* engine.h: library-level engine functions (QV_) */
#ifndef QUORVEL_ENGINE_H
#define QUORVEL_ENGINE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Adds 1 to the class lock count for n > 0, subtracts 1 for n < 0; answers whether
 * the library is in use (class locks, live CodeUnits or fire objects). */
BOOL QVAPI QV_CodeClassLock(int n);

/* Asks the thread running a macro to release and re-take the engine lock at its next
 * condition check, so that other threads get in. */
void QVAPI QV_Yield(void);

/* The window procedure of the "_QuorvelBasicTimerWindow" class used by Wait. */
LRESULT QVAPI TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_ENGINE_H */
