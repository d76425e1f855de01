/* handlers.h: handler and fire objects, through which a host calls macro procedures as
 * events.
 *
 * CU_CreateHandler reads a procedure prototype such as "Sub OnClick(X As Integer)" and
 * answers a handler object (NULL when the text describes no procedure). A public
 * procedure of that name and exactly that signature in a macro compiled afterwards
 * becomes the handler's procedure. The CU_Handler functions invoke the handler object's
 * members; a failure is reported as the OA_Invoke family reports it, or, with an
 * exception record, copied into the record (Basic's error number in wCode, its message
 * with the line reference in bstrDescription; the caller frees the strings). Booleans
 * come back as -1 or 0. */
#ifndef QUORVEL_HANDLERS_H
#define QUORVEL_HANDLERS_H

#ifdef __cplusplus
extern "C" {
#endif

IDispatch *QVAPI CU_CreateHandler(CODEUNIT unit, const char *prototype);
/* Whether a procedure is bound. */
long QVAPI CU_HandlerExists(IDispatch *handler);
/* Calls the bound procedure with the list's arguments and waits until it has returned
 * (the host's DoEvents runs meanwhile when the unit stops inside it). */
long QVAPI CU_HandlerCall(IDispatch *handler, struct OA_ARG *list, EXCEPINFO *exception);
/* As CU_HandlerCall for a Function; its result goes to result. */
long QVAPI CU_HandlerEvaluate(IDispatch *handler, struct OA_ARG *list, EXCEPINFO *exception,
                              VARIANT *result);
/* Starts the bound procedure as a run and returns. */
long QVAPI CU_HandlerStart(IDispatch *handler, struct OA_ARG *list, EXCEPINFO *exception);
/* With the flag set, calls stop at the procedure's first line for the host to step. */
long QVAPI CU_HandlerStepInto(IDispatch *handler);
void QVAPI CU_HandlerStepIntoPut(IDispatch *handler, long flag);

/* Fire objects call a Sub or Function by name: the list holds the name, then the
 * arguments. Mode 0 waits for each call; any other mode queues it on the unit's run (on
 * an idle or stopped unit it takes one step and the unit stands stopped in it), and
 * CU_FireBusy is true until it has ended. CU_FireSucceeded and CU_FireResult tell how
 * the last call ended and what it answered; both fail while a call is busy. */
IDispatch *QVAPI CU_Fire(CODEUNIT unit, long mode);
long QVAPI CU_FireBusy(IDispatch *fire);
long QVAPI CU_FireCall(IDispatch *fire, struct OA_ARG *list);
long QVAPI CU_FireEval(IDispatch *fire, struct OA_ARG *list);
long QVAPI CU_FireResult(IDispatch *fire, VARIANT *result);
long QVAPI CU_FireSucceeded(IDispatch *fire);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_HANDLERS_H */
