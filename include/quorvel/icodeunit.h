/* icodeunit.h: the CodeUnit automation interface for C++ hosts */
#ifndef QUORVEL_ICODEUNIT_H
#define QUORVEL_ICODEUNIT_H

#ifdef __cplusplus
/* The CodeUnit's own interface: IDispatch followed by its operations, in this slot
 * order (slots 0 to 6 are IUnknown and IDispatch). The CU_ exports call these slots. */
struct ICodeUnit : public IDispatch {
    /* A host compiles these positions into its calls, so moving, inserting or removing a
       declaration, or changing its parameters, breaks hosts that are already built. With 4-byte
       pointers, slot 7 lies 28 bytes into the virtual table. Objects handed out here and below
       arrive with a reference that the receiver must release. */
    virtual HRESULT STDMETHODCALLTYPE CallBack(IDispatch **callback) = 0;                 /* 7 */
    /* The depth is 16 bits wide although CU_CallersLine takes a long, so only -32768 to 32767 can
       pass through this slot. By COM convention a BSTR handed out belongs to the receiver, who
       frees it with SysFreeString. */
    virtual HRESULT STDMETHODCALLTYPE CallersLine(short depth, BSTR *line) = 0;            /* 8 */
    virtual HRESULT STDMETHODCALLTYPE get_Caption(BSTR *caption) = 0;                      /* 9 */
    /* By the same convention a BSTR passed in stays with the caller, who frees it after the call. */
    virtual HRESULT STDMETHODCALLTYPE put_Caption(BSTR caption) = 0;                       /* 10 */
    virtual HRESULT STDMETHODCALLTYPE CurrentLine(BSTR *line) = 0;                         /* 11 */
    virtual HRESULT STDMETHODCALLTYPE DefaultCallBack(IDispatch **callback) = 0;          /* 12 */
    /* VARIANT_BOOL uses -1 for true, so test a flag against 0 or VARIANT_TRUE; a comparison with
       the Win32 TRUE, which is 1, would fail for a true flag. */
    virtual HRESULT STDMETHODCALLTYPE get_DoEvents(VARIANT_BOOL *flag) = 0;                /* 13 */
    virtual HRESULT STDMETHODCALLTYPE put_DoEvents(VARIANT_BOOL flag) = 0;                 /* 14 */
    virtual HRESULT STDMETHODCALLTYPE get_ErrorDesc(BSTR *text) = 0;                       /* 15 */
    virtual HRESULT STDMETHODCALLTYPE put_ErrorDesc(BSTR text) = 0;                        /* 16 */
    virtual HRESULT STDMETHODCALLTYPE get_ErrorLimit(short *limit) = 0;                    /* 17 */
    virtual HRESULT STDMETHODCALLTYPE put_ErrorLimit(short limit) = 0;                     /* 18 */
    /* The error slots give the text, line and macro name of the unit's error record but no error
       number. QV_ErrorNumber reads that, and its 0 tells that the record is empty. */
    virtual HRESULT STDMETHODCALLTYPE ErrorLine(BSTR *text) = 0;                           /* 19 */
    virtual HRESULT STDMETHODCALLTYPE ErrorLineNum(short *line) = 0;                       /* 20 */
    virtual HRESULT STDMETHODCALLTYPE ErrorMacroName(BSTR *name) = 0;                      /* 21 */
    virtual HRESULT STDMETHODCALLTYPE ErrorOffset(short *offset) = 0;                      /* 22 */
    /* Evaluate is a property with parameters: the get and put forms share expression and depth,
       and the last parameter is the text read or the text to assign. */
    virtual HRESULT STDMETHODCALLTYPE get_Evaluate(BSTR expression, short depth, BSTR *text) = 0; /* 23 */
    virtual HRESULT STDMETHODCALLTYPE put_Evaluate(BSTR expression, short depth, BSTR text) = 0;  /* 24 */
    virtual HRESULT STDMETHODCALLTYPE EvaluateObject(BSTR expression, short depth,
                                                     IDispatch **object) = 0;             /* 25 */
    virtual HRESULT STDMETHODCALLTYPE Evaluating(VARIANT_BOOL *flag) = 0;                  /* 26 */
    virtual HRESULT STDMETHODCALLTYPE ExtensionType(short index, ITypeInfo **type) = 0;    /* 27 */
    virtual HRESULT STDMETHODCALLTYPE ExtensionTypeName(short index, BSTR *name) = 0;      /* 28 */
    /* The CU_ exports declare no wrapper for this slot, so C++ hosts reach it through the
       interface. Live fire objects count as use of the library in QV_CodeClassLock. */
    virtual HRESULT STDMETHODCALLTYPE Fire(short mode, IDispatch **fire) = 0;              /* 29 */
    virtual HRESULT STDMETHODCALLTYPE HelpFile(BSTR *path) = 0;                            /* 30 */
    virtual HRESULT STDMETHODCALLTYPE IsActive(VARIANT_BOOL *flag) = 0;                    /* 31 */
    virtual HRESULT STDMETHODCALLTYPE IsIdle(VARIANT_BOOL *flag) = 0;                      /* 32 */
    virtual HRESULT STDMETHODCALLTYPE IsPaused(VARIANT_BOOL *flag) = 0;                    /* 33 */
    virtual HRESULT STDMETHODCALLTYPE IsStopped(VARIANT_BOOL *flag) = 0;                   /* 34 */
    virtual HRESULT STDMETHODCALLTYPE Keywords(BSTR *text) = 0;                            /* 35 */
    virtual HRESULT STDMETHODCALLTYPE get_LineNum(short *line) = 0;                        /* 36 */
    virtual HRESULT STDMETHODCALLTYPE put_LineNum(short line) = 0;                         /* 37 */
    virtual HRESULT STDMETHODCALLTYPE MacroName(BSTR *name) = 0;                           /* 38 */
    virtual HRESULT STDMETHODCALLTYPE get_StackDepth(short *depth) = 0;                    /* 39 */
    virtual HRESULT STDMETHODCALLTYPE put_StackDepth(short depth) = 0;                     /* 40 */
    virtual HRESULT STDMETHODCALLTYPE Version(BSTR *text) = 0;                             /* 41 */
    virtual HRESULT STDMETHODCALLTYPE AddExtension(BSTR name, IDispatch *object) = 0;      /* 42 */
    /* Call0 to Call5 exist because a virtual slot has a fixed parameter list. CU_Call covers them
       with one list of 1 to 6 entries, the name first: a list of 3 entries has the name in
       args[2], a1 in args[1] and a2 in args[0], which matches Call2. */
    virtual HRESULT STDMETHODCALLTYPE Call0(BSTR name, VARIANT_BOOL *ok) = 0;              /* 43 */
    /* Variants are passed by value, which copies the structure but not the string or object it
       refers to. The caller still owns that content and clears it after the call. */
    virtual HRESULT STDMETHODCALLTYPE Call1(BSTR name, VARIANT a1, VARIANT_BOOL *ok) = 0;  /* 44 */
    virtual HRESULT STDMETHODCALLTYPE Call2(BSTR name, VARIANT a1, VARIANT a2,
                                            VARIANT_BOOL *ok) = 0;                         /* 45 */
    virtual HRESULT STDMETHODCALLTYPE Call3(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3,
                                            VARIANT_BOOL *ok) = 0;                         /* 46 */
    virtual HRESULT STDMETHODCALLTYPE Call4(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3,
                                            VARIANT a4, VARIANT_BOOL *ok) = 0;             /* 47 */
    virtual HRESULT STDMETHODCALLTYPE Call5(BSTR name, VARIANT a1, VARIANT a2, VARIANT a3,
                                            VARIANT a4, VARIANT a5, VARIANT_BOOL *ok) = 0; /* 48 */
    /* The HRESULT and the flag are separate answers: check the HRESULT first, since an out value
       has a dependable meaning only when the call succeeded. */
    virtual HRESULT STDMETHODCALLTYPE Continue(VARIANT_BOOL *ok) = 0;                      /* 49 */
    virtual HRESULT STDMETHODCALLTYPE Halt(VARIANT_BOOL *ok) = 0;                          /* 50 */
    virtual HRESULT STDMETHODCALLTYPE HaltAll(VARIANT_BOOL *ok) = 0;                       /* 51 */
    virtual HRESULT STDMETHODCALLTYPE Load(BSTR macroName, VARIANT_BOOL *ok) = 0;          /* 52 */
    virtual HRESULT STDMETHODCALLTYPE Run(short depth, VARIANT_BOOL *active) = 0;          /* 53 */
    /* The engine calls the callback's methods by name, so any IDispatch offering the names in
       QV_CALLBACK_DESCRIPTION fits. A plain CB_FUNCTIONS table must first be turned into an object
       with CB_CreateCallBack. */
    virtual HRESULT STDMETHODCALLTYPE SetCallBack(IDispatch *callback) = 0;                /* 54 */
    virtual HRESULT STDMETHODCALLTYPE Start(BSTR macroAndCommand, VARIANT_BOOL *ok) = 0;   /* 55 */
    virtual HRESULT STDMETHODCALLTYPE Step(VARIANT_BOOL *active) = 0;                      /* 56 */
    virtual HRESULT STDMETHODCALLTYPE Stop(VARIANT_BOOL *ok) = 0;                          /* 57 */
    virtual HRESULT STDMETHODCALLTYPE ToggleBreak(BSTR macroName, short line,
                                                  VARIANT_BOOL *ok) = 0;                   /* 58 */
    virtual HRESULT STDMETHODCALLTYPE Unload(BSTR macroName, VARIANT_BOOL *ok) = 0;        /* 59 */
    virtual HRESULT STDMETHODCALLTYPE get_BlockedKeywords(BSTR *text) = 0;                 /* 60 */
    virtual HRESULT STDMETHODCALLTYPE put_BlockedKeywords(BSTR text) = 0;                  /* 61 */
    virtual HRESULT STDMETHODCALLTYPE LoadedMacroName(short index, BSTR *name) = 0;        /* 62 */
    virtual HRESULT STDMETHODCALLTYPE CreateHandler(BSTR prototype, IDispatch **handler) = 0; /* 63 */
    virtual HRESULT STDMETHODCALLTYPE IsMacro(BSTR macroName, VARIANT_BOOL *flag) = 0;     /* 64 */
    /* This is the last slot. A new operation belongs after it, as slot 66, so that the numbers
       above stay as they are. */
    virtual HRESULT STDMETHODCALLTYPE Shutdown(VARIANT_BOOL *ok) = 0;                      /* 65 */
};

/* {5D3A91C2-7E4B-4F08-9A61-2C7B0E4D8F13} */
static const IID IID_ICodeUnit = {0x5D3A91C2, 0x7E4B, 0x4F08,
                                  {0x9A, 0x61, 0x2C, 0x7B, 0x0E, 0x4D, 0x8F, 0x13}};
#endif /* __cplusplus */

#endif /* QUORVEL_ICODEUNIT_H */
