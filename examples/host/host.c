/* host.c: a small, complete host of the engine, written in plain C against quorvel.h and
 * the import library. docs/embedding.md walks through it. It
 *   - creates a CodeUnit and installs a callback made of five plain functions,
 *   - gives macros an object of its own, Host, described by a type description,
 *   - starts and runs _main.qvb, then runs it again line by line,
 *   - loads _tools.qvb without running it and calls its procedures, directly, through
 *     a handler object and through a fire object,
 *   - evaluates an expression, blocks a keyword, and silences the error box of a
 *     failing call.
 * Run it from this folder: host.exe (under Wine: wine host.exe). */
#define COBJMACROS
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <quorvel.h>

/* ---- The callback: the five functions the engine calls back. ---- */

static void WINAPI HostDebugPrint(CODEUNIT unit, const char *text, DWORD user) {
    fputs(text, stdout);
}

/* Called while macros run (every 100 ms or so), so that the host's windows stay alive. */
static void WINAPI HostDoEvents(CODEUNIT unit, DWORD user) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

/* State changes; 5 means the error record is ready to be read. */
static void WINAPI HostNotify(CODEUNIT unit, short type, DWORD user) {
    printf("[notify %d]\n", type);
    if (type == 5) {
        BSTRA macro = CU_ErrorMacroName(unit);
        BSTRA description = CU_ErrorDesc(unit);
        printf("error %ld in %s line %ld: %s\n", QV_ErrorNumber(unit), macro ? macro : "",
               CU_ErrorLineNum(unit), description ? description : "");
        OA_SysFreeStringA(macro);
        OA_SysFreeStringA(description);
    }
}

/* The text of a macro: here the file of that name, with its lines ended by CR LF.
 * The engine frees the string; NULL means there is no such macro. */
static BSTRA WINAPI HostReadMacro(CODEUNIT unit, const char *name, DWORD user) {
    FILE *file = fopen(name, "rb");
    if (!file) return NULL;
    char *text = malloc(65536 * 2);
    size_t length = 0;
    int c;
    while (length < 65536 * 2 - 2 && (c = fgetc(file)) != EOF) {
        if (c == '\n' && (length == 0 || text[length - 1] != '\r')) text[length++] = '\r';
        text[length++] = (char)c;
    }
    fclose(file);
    BSTRA macro = OA_SysAllocStringLenA(text, (UINT)length);
    free(text);
    return macro;
}

/* The owner window of the macro's message boxes and dialogs; this host has none. */
static HWND WINAPI HostWindow(DWORD user) { return NULL; }

static const CB_FUNCTIONS kCallBack = {HostDebugPrint, HostDoEvents, HostNotify,
                                       HostReadMacro, HostWindow};

/* ---- Host: an object of the host's own, as macros see it. ---- */

/* The type description: one member a line. Note takes a String; Count is a Long
 * property that can be read and written. */
static const OLECHAR kHostType[] = L"=Host\nNote Text$\nCount& = NewCount&\n";

/* The implementation: a structure whose first member points at the functions of the
 * description's entries, in their order (a property put is an entry of its own). */
typedef struct HostObject HostObject;
typedef struct HostMethods {
    void(WINAPI *Note)(HostObject *self, BSTR text);
    long(WINAPI *GetCount)(HostObject *self);
    void(WINAPI *PutCount)(HostObject *self, long value);
} HostMethods;
struct HostObject {
    const HostMethods *methods;
    long count;
};

static void WINAPI HostNote(HostObject *self, BSTR text) { printf("host note: %ls\n", text); }
static long WINAPI HostGetCount(HostObject *self) { return self->count; }
static void WINAPI HostPutCount(HostObject *self, long value) { self->count = value; }

static const HostMethods kHostMethods = {HostNote, HostGetCount, HostPutCount};

/* Called by the last Release of the dispatch object; this one lives in static storage. */
static void WINAPI HostDestroy(void *object, void *user) {}

/* ---- Running. ---- */

/* Runs the started macro to its end: Run answers TRUE while the unit is still active. */
static void RunToEnd(CODEUNIT unit) {
    while (CU_Run(unit, 0)) {
    }
}

/* Runs the started macro one line at a time, showing each line before it runs. */
static void StepToEnd(CODEUNIT unit) {
    while (CU_IsActive(unit)) {
        BSTRA line = CU_CurrentLine(unit);
        printf("next: %s\n", line ? line : "");
        OA_SysFreeStringA(line);
        CU_Step(unit);
    }
}

/* Calls Report "twice", 2: the list holds the procedure name, then its arguments. */
static void CallReport(CODEUNIT unit) {
    OA_ARG list;
    OA_ArgStart(3, &list);
    OA_ArgAddStringA(&list, "Report");
    OA_ArgAddStringA(&list, "twice");
    OA_ArgAddI2(&list, 2);
    if (!CU_Call(unit, &list)) printf("the call failed\n");
}

/* Calls the Function bound to the handler and prints its result. */
static void CallArea(IDispatch *area) {
    OA_ARG list;
    EXCEPINFO exception;
    VARIANT result;
    memset(&exception, 0, sizeof exception);
    VariantInit(&result);
    OA_ArgStart(2, &list);
    OA_ArgAddI4(&list, 6);
    OA_ArgAddI4(&list, 7);
    if (CU_HandlerEvaluate(area, &list, &exception, &result) &&
        SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4)))
        printf("Area(6, 7) = %ld\n", result.lVal);
    VariantClear(&result);
}

/* Fires Report "fired", 1 through a fire object that waits for each call (mode 0). */
static void FireReport(CODEUNIT unit) {
    IDispatch *fire = CU_Fire(unit, 0);
    OA_ARG list;
    OA_ArgStart(3, &list);
    OA_ArgAddStringA(&list, "Report");
    OA_ArgAddStringA(&list, "fired");
    OA_ArgAddI2(&list, 1);
    CU_FireCall(fire, &list);
    printf("fire succeeded: %s\n", CU_FireSucceeded(fire) ? "yes" : "no");
    IDispatch_Release(fire);
}

static void Evaluate(CODEUNIT unit, const char *expression) {
    BSTRA value = CU_Evaluate(unit, expression, 0);
    printf("%s = %s\n", expression, value ? value : "");
    OA_SysFreeStringA(value);
}

int main(void) {
    CODEUNIT unit = CU_CreateCodeUnit();
    if (!unit) return 1;

    IDispatch *callback = CB_CreateCallBack(NULL, &kCallBack, 0);
    CU_SetCallBack(unit, callback);
    IDispatch_Release(callback); /* the unit holds its own reference */

    static HostObject host = {&kHostMethods, 0};
    ITypeInfo *hostType = OA_CreateTypeW(kHostType);
    IDispatch *hostObject = OA_CreateDispatch(hostType, HostDestroy, &host, NULL);
    /* "Host.": macros write Host.Note and Host.Count ("Host" alone would make them
     * HostNote and HostCount, "" plain Note and Count). */
    CU_AddExtension(unit, "Host.", hostObject);

    /* A handler binds to the matching procedure of a macro compiled after it. */
    IDispatch *area = CU_CreateHandler(unit, "Function Area(w As Long, h As Long) As Long");

    printf("-- start and run\n");
    if (CU_Start(unit, "\"_main.qvb\" world")) RunToEnd(unit);

    printf("-- step\n");
    if (CU_Start(unit, "\"_main.qvb\" stepper")) StepToEnd(unit);

    printf("-- load and call\n");
    CU_Load(unit, "_tools.qvb");
    CallReport(unit);
    CallArea(area);
    FireReport(unit);
    Evaluate(unit, "Len(\"abc\") * 2");

    printf("-- blocked keyword\n");
    CU_BlockedKeywordsPut(unit, "Shell");
    if (!CU_Start(unit, "_blocked.qvb")) printf("not started\n");

    printf("-- silenced failure\n");
    OA_InvokeErrorSilent(); /* no error box for the next failing call */
    CU_Start(NULL, "_main.qvb");
    printf("failed: %s\n", OA_InvokeError() ? "yes" : "no");

    CU_HaltAll(unit);
    IDispatch_Release(area);
    IDispatch_Release(unit);
    IDispatch_Release(hostObject);
    ITypeInfo_Release(hostType);
    return 0;
}
