/* events.c: a host that lets a macro handle its events.
 *
 * The host declares the procedures it will call as prototypes before any macro is
 * loaded; a macro that defines a public procedure with exactly that signature becomes
 * the handler's procedure when it is compiled. The host then calls it through the
 * handler whenever the event happens, with the event's arguments.
 *
 * Build against QV_VUZ32's import library; run it and it prints what the macro does. */
#include <stdio.h>
#include <string.h>

#include "quorvel.h"

static const char kMacro[] =
    "' The macro the host's events go to.\r\n"
    "Sub OnClick(X As Integer)\r\n"
    "    Debug.Print \"clicked at \" & X\r\n"
    "End Sub\r\n"
    "Function Area(w As Long, h As Long) As Long\r\n"
    "    Area = w * h\r\n"
    "End Function\r\n";

static void WINAPI HostPrint(CODEUNIT unit, const char *text, DWORD user) {
    (void)unit;
    (void)user;
    fputs(text ? text : "", stdout);
}

static BSTRA WINAPI HostReadMacro(CODEUNIT unit, const char *name, DWORD user) {
    (void)unit;
    (void)user;
    return name && strcmp(name, "events") == 0 ? OA_SysAllocStringA(kMacro) : NULL;
}

static void Release(IDispatch *object) {
    if (object) object->lpVtbl->Release(object);
}

int main(void) {
    CB_FUNCTIONS functions = {HostPrint, NULL, NULL, HostReadMacro, NULL};
    CODEUNIT unit = CU_CreateCodeUnit();
    IDispatch *callback = CB_CreateCallBack(CU_DefaultCallBack(unit), &functions, 0);
    CU_SetCallBack(unit, callback);

    /* The events this host has, declared before any macro is loaded. */
    IDispatch *click = CU_CreateHandler(unit, "Sub OnClick(X As Integer)");
    IDispatch *area = CU_CreateHandler(unit, "Function Area(w As Long, h As Long) As Long");
    CU_Load(unit, "events");
    printf("OnClick is handled: %s\n", CU_HandlerExists(click) ? "yes" : "no");

    /* A click at 7: the handler runs the macro's OnClick to its end. */
    OA_ARG arguments;
    OA_ArgStart(1, &arguments);
    OA_ArgAddI2(&arguments, 7);
    long clicked = CU_HandlerCall(click, &arguments, NULL);

    /* A question the macro answers: Evaluate gives the Function's result. */
    VARIANT result;
    VariantInit(&result);
    OA_ArgStart(2, &arguments);
    OA_ArgAddI4(&arguments, 6);
    OA_ArgAddI4(&arguments, 7);
    long answered = CU_HandlerEvaluate(area, &arguments, NULL, &result);
    if (answered) printf("Area(6, 7) = %ld\n", (long)V_I4(&result));
    VariantClear(&result);

    Release(click);
    Release(area);
    CU_Unload(unit, "events");
    Release(callback);
    Release(unit);
    return clicked && answered ? 0 : 1;
}
