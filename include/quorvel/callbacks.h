/* callbacks.h: the CallBack interface, CB_ functions and the default callbacks */
#ifndef QUORVEL_CALLBACKS_H
#define QUORVEL_CALLBACKS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The type description of the CallBack interface the engine calls by name. */
#define QV_CALLBACK_DESCRIPTION                                                          \
    "=CallBack\nDebugPrint CodeUnit*,Text$\nDoEvents CodeUnit*\nNotify CodeUnit*,Type%\n" \
    "ReadMacro$(CodeUnit*,MacroName$)\nWindow&=\n"

/* The function table CB_CreateCallBack copies: the CallBack methods in interface order,
 * each taking the host's user value last. An entry may be NULL: that method is then
 * forwarded to the outer callback object. ReadMacro answers an ANSI byte-length string
 * (or NULL when the macro does not exist) that the engine frees. */
typedef struct CB_FUNCTIONS {
    void(WINAPI *DebugPrint)(CODEUNIT unit, const char *text, DWORD user);
    void(WINAPI *DoEvents)(CODEUNIT unit, DWORD user);
    void(WINAPI *Notify)(CODEUNIT unit, short type, DWORD user);
    BSTRA(WINAPI *ReadMacro)(CODEUNIT unit, const char *macroName, DWORD user);
    HWND(WINAPI *Window)(DWORD user);
} CB_FUNCTIONS;

IDispatch *QVAPI CB_CreateCallBack(IDispatch *outer, const CB_FUNCTIONS *functions, DWORD user);

/* Calling the methods of any callback object by name. */
BOOL QVAPI CB_DebugPrintA(IDispatch *callback, CODEUNIT unit, const char *text);
BOOL QVAPI CB_DebugPrintW(IDispatch *callback, CODEUNIT unit, const OLECHAR *text);
BOOL QVAPI CB_DoEvents(IDispatch *callback, CODEUNIT unit);
BOOL QVAPI CB_Notify(IDispatch *callback, CODEUNIT unit, short type);
BSTRA QVAPI CB_ReadMacroA(IDispatch *callback, CODEUNIT unit, const char *macroName);
BSTR QVAPI CB_ReadMacroW(IDispatch *callback, CODEUNIT unit, const OLECHAR *macroName);
long QVAPI CB_Window(IDispatch *callback);

/* The default callback functions a new CodeUnit's default callback is made from. */
void QVAPI QV_CallBackDebugPrint(CODEUNIT unit, const char *text, DWORD user);
void QVAPI QV_CallBackDoEvents(CODEUNIT unit, DWORD user);
void QVAPI QV_CallBackNotify(CODEUNIT unit, short type, DWORD user);
BSTRA QVAPI QV_CallBackReadMacro(CODEUNIT unit, const char *macroName, DWORD user);
HWND QVAPI QV_CallBackWindow(DWORD user);

/* The destroy function of the dispatch objects CB_CreateCallBack makes. */
void QVAPI OA_CallBackDestroy(void *object, void *reserved);

/* Raises 10160 "Declare is not implemented." in the current context; answers 0. */
long QVAPI QV_CallProcError(void);
void QVAPI QV_MC200_DebugLink(void);

/* The library's modal About dialog; answers TRUE when it was closed with OK. */
BOOL QVAPI OA_QuorvelAboutBox(HWND owner, const char *title, long value);

#ifdef __cplusplus
} /* extern "C" */

/* The implementation object behind a callback CB_CreateCallBack makes (reach it with
 * OA_GetDispatchData). Its virtual methods are the CallBack methods in interface order;
 * each calls the table's function when there is one and otherwise forwards to the outer
 * callback object. The methods are exported, so a host can call one explicitly
 * (callback->OA_CallBack::Notify(unit, 3)). Only CB_CreateCallBack makes these objects
 * and only OA_CallBackDestroy ends them. */
class OA_CallBack {
public:
    virtual void STDMETHODCALLTYPE DebugPrint(IDispatch *unit, BSTRA text);
    virtual void STDMETHODCALLTYPE DoEvents(IDispatch *unit);
    virtual void STDMETHODCALLTYPE Notify(IDispatch *unit, short type);
    virtual BSTRA STDMETHODCALLTYPE ReadMacro(IDispatch *unit, BSTRA macroName);
    virtual long STDMETHODCALLTYPE Window();

    OA_CallBack(const OA_CallBack &) = delete;
    OA_CallBack &operator=(const OA_CallBack &) = delete;

private:
    /* The platform's type-driven invoke calls the methods by table index, so nothing
     * else is virtual (no virtual destructor either). */
    OA_CallBack(IDispatch *outer, const CB_FUNCTIONS *table, DWORD user);
    ~OA_CallBack() = default;
    friend struct OA_CallBackMaker;

    IDispatch *outer;
    CB_FUNCTIONS functions;
    DWORD user;
};
#endif

#endif /* QUORVEL_CALLBACKS_H */
