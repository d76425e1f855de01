/* codeunit.h: creating CodeUnits and the CU_ wrappers of their operations
 *
 * Every wrapper takes the unit first. String results are "A" strings owned by the
 * caller (NULL when empty); booleans come back as -1 or 0; 16-bit numbers are
 * sign-extended; objects are referenced. A null unit or a failing operation shows a
 * task-modal box captioned "CU_Xxx Error" (unless OA_InvokeErrorSilent asked for
 * silence) and answers the empty result. */
#ifndef QUORVEL_CODEUNIT_H
#define QUORVEL_CODEUNIT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Argument lists are defined with the automation helpers (automation.h). */
struct OA_ARG;

/* Creation (the object comes back with reference count 1, or NULL when memory is
 * exhausted). */
CODEUNIT QVAPI QV_CreateCodeUnit(void);
CODEUNIT QVAPI QV_CodeCreate(ITypeInfo *typeInfo, void *reserved);
CODEUNIT QVAPI CU_CreateCodeUnit(void);

/* The number of the error in the unit's error record (0 when it holds none): the
 * record's description, line and macro name are read with the CU_Error... functions. */
long QVAPI QV_ErrorNumber(CODEUNIT unit);

IDispatch *QVAPI CU_CallBack(CODEUNIT unit);
BSTRA QVAPI CU_CallersLine(CODEUNIT unit, long depth);
BSTRA QVAPI CU_Caption(CODEUNIT unit);
void QVAPI CU_CaptionPut(CODEUNIT unit, const char *caption);
BSTRA QVAPI CU_CurrentLine(CODEUNIT unit);
IDispatch *QVAPI CU_DefaultCallBack(CODEUNIT unit);
long QVAPI CU_DoEvents(CODEUNIT unit);
void QVAPI CU_DoEventsPut(CODEUNIT unit, long flag);
BSTRA QVAPI CU_ErrorDesc(CODEUNIT unit);
void QVAPI CU_ErrorDescPut(CODEUNIT unit, const char *text);
long QVAPI CU_ErrorLimit(CODEUNIT unit);
void QVAPI CU_ErrorLimitPut(CODEUNIT unit, long limit);
BSTRA QVAPI CU_ErrorLine(CODEUNIT unit);
long QVAPI CU_ErrorLineNum(CODEUNIT unit);
BSTRA QVAPI CU_ErrorMacroName(CODEUNIT unit);
long QVAPI CU_ErrorOffset(CODEUNIT unit);
BSTRA QVAPI CU_Evaluate(CODEUNIT unit, const char *expression, long depth);
void QVAPI CU_EvaluatePut(CODEUNIT unit, const char *expression, long depth, const char *value);
IDispatch *QVAPI CU_EvaluateObject(CODEUNIT unit, const char *expression, long depth);
long QVAPI CU_Evaluating(CODEUNIT unit);
ITypeInfo *QVAPI CU_ExtensionType(CODEUNIT unit, long index);
BSTRA QVAPI CU_ExtensionTypeName(CODEUNIT unit, long index);
BSTRA QVAPI CU_HelpFile(CODEUNIT unit);
long QVAPI CU_IsActive(CODEUNIT unit);
long QVAPI CU_IsIdle(CODEUNIT unit);
long QVAPI CU_IsPaused(CODEUNIT unit);
long QVAPI CU_IsStopped(CODEUNIT unit);
long QVAPI CU_IsMacro(CODEUNIT unit, const char *macroName);
BSTRA QVAPI CU_Keywords(CODEUNIT unit);
long QVAPI CU_LineNum(CODEUNIT unit);
void QVAPI CU_LineNumPut(CODEUNIT unit, long line);
BSTRA QVAPI CU_MacroName(CODEUNIT unit);
long QVAPI CU_StackDepth(CODEUNIT unit);
void QVAPI CU_StackDepthPut(CODEUNIT unit, long depth);
BSTRA QVAPI CU_Version(CODEUNIT unit);
BSTRA QVAPI CU_BlockedKeywords(CODEUNIT unit);
void QVAPI CU_BlockedKeywordsPut(CODEUNIT unit, const char *keywords);
BSTRA QVAPI CU_LoadedMacroName(CODEUNIT unit, long index);
long QVAPI CU_AddExtension(CODEUNIT unit, const char *name, IDispatch *object);
/* The list holds the procedure name and then its arguments, 1 to 6 entries; it is
 * released in every case. */
long QVAPI CU_Call(CODEUNIT unit, struct OA_ARG *list);
long QVAPI CU_Continue(CODEUNIT unit);
long QVAPI CU_Halt(CODEUNIT unit);
long QVAPI CU_HaltAll(CODEUNIT unit);
long QVAPI CU_Step(CODEUNIT unit);
long QVAPI CU_Stop(CODEUNIT unit);
long QVAPI CU_Shutdown(CODEUNIT unit);
long QVAPI CU_Load(CODEUNIT unit, const char *macroName);
long QVAPI CU_Start(CODEUNIT unit, const char *macroAndCommand);
long QVAPI CU_Unload(CODEUNIT unit, const char *macroName);
long QVAPI CU_Run(CODEUNIT unit, long depth);
void QVAPI CU_SetCallBack(CODEUNIT unit, IDispatch *callback);
long QVAPI CU_ToggleBreak(CODEUNIT unit, const char *macroName, long line);

/* Error flags of the exported functions: whether the last call failed, and a request
 * to show no message box for the next failure. */
BOOL QVAPI OA_InvokeError(void);
void QVAPI OA_InvokeErrorSilent(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_CODEUNIT_H */
