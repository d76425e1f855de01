/* codeunit.h: creating CodeUnits and the CU_ wrappers of their operations */
#ifndef QUORVEL_CODEUNIT_H
#define QUORVEL_CODEUNIT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Creation (the object comes back with reference count 1, or NULL when memory is
 * exhausted). */
CODEUNIT QVAPI QV_CreateCodeUnit(void);
CODEUNIT QVAPI QV_CodeCreate(ITypeInfo *typeInfo, void *reserved);
CODEUNIT QVAPI CU_CreateCodeUnit(void);

/* The number of the error in the unit's error record (0 when it holds none): the
 * record's description, line and macro name are read with the CU_Error... functions. */
long QVAPI QV_ErrorNumber(CODEUNIT unit);

BSTRA QVAPI CU_Version(CODEUNIT unit);
BSTRA QVAPI CU_Caption(CODEUNIT unit);

/* Error flags of the exported functions: whether the last call failed, and a request
 * to show no message box for the next failure. */
BOOL QVAPI OA_InvokeError(void);
void QVAPI OA_InvokeErrorSilent(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_CODEUNIT_H */
