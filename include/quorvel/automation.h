/* automation.h: type descriptions, dispatch objects, argument lists and invocation (OA_) */
#ifndef QUORVEL_AUTOMATION_H
#define QUORVEL_AUTOMATION_H

#ifdef __cplusplus
extern "C" {
#endif

/* A caller-owned argument list for the OA_Invoke family. Arguments are stored from the
 * end of the array towards its start, so adding them in their natural order gives the
 * reverse order Invoke expects. */
typedef struct OA_ARG {
    long overflow;  /* set when more arguments were added than the list holds */
    long count;     /* the number of arguments the list was started with */
    long free;      /* slots still empty */
    VARIANT *args;  /* count Variants, NULL when count is 0 */
} OA_ARG;

/* Called by the last Release of a dispatch object with its implementation object and
 * the user pointer given to OA_CreateDispatch. */
typedef void(WINAPI *OA_DESTROYPROC)(void *object, void *user);

/* An enumerator's element function: answers whether element index exists and, when
 * element is not NULL, stores it there. */
typedef BOOL(WINAPI *OA_ELEMENTPROC)(IDispatch *object, long index, VARIANT *element);

/* Type descriptions and dispatch objects. */
ITypeInfo *QVAPI OA_CreateTypeA(const char *text);
ITypeInfo *QVAPI OA_CreateTypeW(const OLECHAR *text);
IDispatch *QVAPI OA_CreateDispatch(ITypeInfo *type, OA_DESTROYPROC destroy, void *object,
                                   void *user);
IUnknown *QVAPI OA_AddRef(IUnknown *object);
ULONG QVAPI OA_Release(IUnknown *object);
void *QVAPI OA_GetDispatchData(IDispatch *object);
METHODDATA *QVAPI OA_GetMethodData(ITypeInfo *type, DISPID id, long kinds);
IEnumVARIANT *QVAPI OA_CreateEnum(IDispatch *object, OA_ELEMENTPROC element);

/* Introspection of any automation object (or type, where stated). */
ITypeInfo *QVAPI OA_GetDispatchType(IUnknown *objectOrType);
ITypeInfo *QVAPI OA_GetType(IUnknown *object);
ITypeComp *QVAPI OA_GetComp(ITypeInfo *type);
DISPID QVAPI OA_GetDispatchIDA(IDispatch *object, const char *name);
DISPID QVAPI OA_GetDispatchIDW(IDispatch *object, const OLECHAR *name);
DISPID QVAPI OA_GetDispatchID2A(IDispatch *object, const char *name, const char *param);
DISPID QVAPI OA_GetDispatchID2W(IDispatch *object, const OLECHAR *name, const OLECHAR *param);
BSTRA QVAPI OA_GetDispatchNameA(IUnknown *object, DISPID id);
BSTR QVAPI OA_GetDispatchNameW(IUnknown *object, DISPID id);
BSTRA QVAPI OA_GetDispatchNamesA(IUnknown *object, const char *prefix);
BSTR QVAPI OA_GetDispatchNamesW(IUnknown *object, const OLECHAR *prefix);
/* style 0 writes types as suffixes, style 1 as "As" type names. */
BSTRA QVAPI OA_GetTypeDescA(IUnknown *object, long index, long style);
BSTR QVAPI OA_GetTypeDescW(IUnknown *object, long index, long style);
BSTRA QVAPI OA_GetCompDescA(ITypeComp *binding, const char *name, long style);
BSTR QVAPI OA_GetCompDescW(ITypeComp *binding, const OLECHAR *name, long style);
BSTRA QVAPI OA_GetTypeHelpFileA(IUnknown *object, DISPID id, DWORD *helpContext,
                                BSTRA *helpString);
BSTR QVAPI OA_GetTypeHelpFileW(IUnknown *object, DISPID id, DWORD *helpContext,
                               BSTR *helpString);

/* Argument lists. Each OA_ArgAdd answers the slot it filled (the stored string for the
 * string forms), or NULL when the list was full. */
VARIANT *QVAPI OA_ArgStart(long count, OA_ARG *list);
VARIANT *QVAPI OA_ArgAddBOOL(OA_ARG *list, long value);
VARIANT *QVAPI OA_ArgAddI2(OA_ARG *list, short value);
VARIANT *QVAPI OA_ArgAddI4(OA_ARG *list, long value);
VARIANT *QVAPI OA_ArgAddR4(OA_ARG *list, float value);
VARIANT *QVAPI OA_ArgAddR8(OA_ARG *list, unsigned long low, unsigned long high);
BSTR QVAPI OA_ArgAddStringA(OA_ARG *list, const char *text);
BSTR QVAPI OA_ArgAddStringW(OA_ARG *list, const OLECHAR *text);
BSTR QVAPI OA_ArgAddBSTRA(OA_ARG *list, BSTRA text);
BSTR QVAPI OA_ArgAddBSTRW(OA_ARG *list, BSTR text);
VARIANT *QVAPI OA_ArgAddDisp(OA_ARG *list, IDispatch *object);
VARIANT *QVAPI OA_ArgAddUnk(OA_ARG *list, IUnknown *object);
VARIANT *QVAPI OA_ArgAddVariant(OA_ARG *list, VARIANT *value);
VARIANT *QVAPI OA_ArgAddI2Ref(OA_ARG *list, short *value);
VARIANT *QVAPI OA_ArgAddI4Ref(OA_ARG *list, long *value);
VARIANT *QVAPI OA_ArgAddR4Ref(OA_ARG *list, float *value);
VARIANT *QVAPI OA_ArgAddR8Ref(OA_ARG *list, double *value);
VARIANT *QVAPI OA_ArgAddBSTRRef(OA_ARG *list, BSTR *value);
VARIANT *QVAPI OA_ArgAddDispRef(OA_ARG *list, IDispatch **value);
VARIANT *QVAPI OA_ArgAddUnkRef(OA_ARG *list, IUnknown **value);
void QVAPI OA_ArgRelease(OA_ARG *list);

/* Invoking. Every one consumes the argument list (list may be NULL for none) and, with
 * a caller's exception record, copies a server's exception into it instead of
 * reporting it. */
BOOL QVAPI OA_Invoke(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
BOOL QVAPI OA_InvokePut(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
long QVAPI OA_InvokeBOOL(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
short QVAPI OA_InvokeI2(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
long QVAPI OA_InvokeI4(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
float QVAPI OA_InvokeR4(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
double QVAPI OA_InvokeR8(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
BSTR QVAPI OA_InvokeBSTRW(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
BSTRA QVAPI OA_InvokeBSTRA(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
IDispatch *QVAPI OA_InvokeDisp(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
IUnknown *QVAPI OA_InvokeUnk(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception);
BOOL QVAPI OA_InvokeVariant(IDispatch *object, DISPID id, OA_ARG *list, EXCEPINFO *exception,
                            VARIANT *result);

/* Failing a call from inside an implementation object: dispatch objects open a capture
 * scope around every call; OA_RaiseError records the first error of the scope. */
EXCEPINFO *QVAPI OA_PreInvokeError(EXCEPINFO *exception);
HRESULT QVAPI OA_PostInvokeError(HRESULT result);
void QVAPI OA_RaiseErrorA(long code, const char *source, const char *description,
                          const char *helpFile, DWORD helpContext);
void QVAPI OA_RaiseErrorW(long code, const OLECHAR *source, const OLECHAR *description,
                          const OLECHAR *helpFile, DWORD helpContext);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_AUTOMATION_H */
