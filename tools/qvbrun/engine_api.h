// The exports qvbrun drives, bound by name from QV_VUZ32.dll so that a library which
// lacks one is reported as such instead of failing to load.
#pragma once

#include <windows.h>

#include <string>

#include "quorvel.h"

// The function table CB_CreateCallBack copies: the five CallBack methods in interface
// order, each taking the host's user value last.
struct CallBackTable {
    void(WINAPI *debugPrint)(CODEUNIT unit, const char *text, DWORD_PTR user);
    void(WINAPI *doEvents)(CODEUNIT unit, DWORD_PTR user);
    void(WINAPI *notify)(CODEUNIT unit, short type, DWORD_PTR user);
    BSTRA(WINAPI *readMacro)(CODEUNIT unit, const char *name, DWORD_PTR user);
    HWND(WINAPI *window)(DWORD_PTR user);
};

struct EngineApi {
    CODEUNIT(WINAPI *CreateCodeUnit)();
    IDispatch *(WINAPI *CreateCallBack)(IDispatch *outer, const CallBackTable *table, DWORD_PTR user);
    void(WINAPI *SetCallBack)(CODEUNIT unit, IDispatch *callback);
    long(WINAPI *Start)(CODEUNIT unit, const char *macroAndCommand);
    long(WINAPI *Run)(CODEUNIT unit, long depth);
    long(WINAPI *Continue)(CODEUNIT unit);
    long(WINAPI *HaltAll)(CODEUNIT unit);
    long(WINAPI *IsStopped)(CODEUNIT unit);
    BSTRA(WINAPI *ErrorDesc)(CODEUNIT unit);
    BSTRA(WINAPI *ErrorLine)(CODEUNIT unit);
    long(WINAPI *ErrorLineNum)(CODEUNIT unit);
    BSTRA(WINAPI *ErrorMacroName)(CODEUNIT unit);
    long(WINAPI *ErrorNumber)(CODEUNIT unit);
    BSTRA(WINAPI *AllocStringLenA)(const char *text, UINT n);
    int(WINAPI *FreeStringA)(BSTRA s);
    // The debugger's (bound only for --debug, so that a plain run needs none of them).
    long(WINAPI *ToggleBreak)(CODEUNIT unit, const char *macroName, long line);
    long(WINAPI *Step)(CODEUNIT unit);
    long(WINAPI *IsActive)(CODEUNIT unit);
    long(WINAPI *LineNum)(CODEUNIT unit);
    void(WINAPI *LineNumPut)(CODEUNIT unit, long line);
    long(WINAPI *StackDepth)(CODEUNIT unit);
    BSTRA(WINAPI *CallersLine)(CODEUNIT unit, long depth);
    BSTRA(WINAPI *Evaluate)(CODEUNIT unit, const char *expression, long depth);
    void(WINAPI *EvaluatePut)(CODEUNIT unit, const char *expression, long depth, const char *value);
    BSTRA(WINAPI *LoadedMacroName)(CODEUNIT unit, long index);
    BSTRA(WINAPI *MacroName)(CODEUNIT unit);

    // A command-line host shows no message boxes: each CU_ call is preceded by a
    // request to report its failure silently, and the failure is read afterwards.
    void(WINAPI *InvokeErrorSilent)();
    BOOL(WINAPI *InvokeError)();

    // Binds every entry a run needs; on failure names the first missing export.
    bool Bind(std::string &missing);
    // Binds the debugger's entries as well.
    bool BindDebugger(std::string &missing);

    // Silences the next failure report; answers the function for chaining a call.
    template <typename F>
    F Quiet(F function) const {
        InvokeErrorSilent();
        return function;
    }

    // The text of an ANSI result, which is freed.
    std::string TakeString(BSTRA s) const;
};
