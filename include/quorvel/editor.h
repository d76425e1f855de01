/* editor.h: the editor window control "_QuorvelBasicEditor": its styles, its host
 * messages, the host callbacks and the adapters a host can install as callbacks.
 *
 * The control is a Unicode window: text arguments and results of its messages and the
 * texts given to the callbacks are UTF-16 strings. */
#ifndef QUORVEL_EDITOR_H
#define QUORVEL_EDITOR_H

#ifdef __cplusplus
extern "C" {
#endif

#define QV_EDITOR_CLASS L"_QuorvelBasicEditor"
#define QV_TOOLBAR_CLASS L"_QuorvelToolbar"
#define QV_TABBAR_CLASS L"_QuorvelTabbar"
#define QV_STATUSBAR_CLASS L"_QuorvelStatusbar"

/* Style bits of the control window (the low 16 bits of its window style). */
#define QV_EDITOR_STYLES(X)  \
    X(TOOLBAR, 0x0001)       \
    X(STATUSBAR, 0x0002)     \
    X(FILECOMMANDS, 0x0004)  \
    X(EDITBUTTONS, 0x0008)   \
    X(ALWAYSSPLIT, 0x0010)   \
    X(MULTISHEET, 0x0020)    \
    X(PLAINEDIT, 0x0040)     \
    X(NOCHANGEDIR, 0x0080)   \
    X(READONLY, 0x0200)      \
    X(APPLICATION, 0x0400)   \
    X(EDITLOCKED, 0x0800)    \
    X(WANTRETURN, 0x1000)    \
    X(HOSTFONT, 0x2000)      \
    X(CONTEXTMENUS, 0x4000)  \
    X(NOCODEUNIT, 0x8000)

/* The host messages; their numbers are stored by hosts and are never reused. */
#define QV_EDITOR_MESSAGES(X)     \
    X(ADDEXTENSION, 1280)         \
    X(GETEXTPREFIX, 1287)         \
    X(GETFILETYPES, 1288)         \
    X(GETEXTENSIONS, 1289)        \
    X(GETMACRONAME, 1290)         \
    X(ISBREAK, 1292)              \
    X(ISRUNNING, 1294)            \
    X(SETEXTPREFIX, 1300)         \
    X(SETFILETYPES, 1301)         \
    X(SETEXTENSIONS, 1302)        \
    X(PAUSE, 1305)                \
    X(RUN, 1307)                  \
    X(SETVIEW, 1308)              \
    X(GETTITLE, 1312)             \
    X(SETTITLE, 1313)             \
    X(GETCOLOR, 1314)             \
    X(SETCOLOR, 1315)             \
    X(GETLOADMODE, 1316)          \
    X(SETLOADMODE, 1317)          \
    X(FIRE, 1318)                 \
    X(CREATEHANDLER, 1319)        \
    X(SETABOUTCALLBACK, 1328)     \
    X(SETDEBUGPRINTCALLBACK, 1329) \
    X(SETDOEVENTSCALLBACK, 1330)  \
    X(SETHELPCALLBACK, 1331)      \
    X(SETNOTIFYCALLBACK, 1332)    \
    X(SETWINDOWCALLBACK, 1333)    \
    X(SETSTATUSCALLBACK, 1334)    \
    X(COMMAND, 1344)              \
    X(GETSHEETCOUNT, 1347)        \
    X(SETSHEETINDEX, 1348)        \
    X(GETSHEETINDEX, 1349)        \
    X(OPENMACRO, 1350)            \
    X(CLOSEALL, 1360)             \
    X(HASNOCODEUNIT, 1361)        \
    X(REPORTERROR, 1362)          \
    X(SETFONT, 1505)              \
    X(STATUS, 1520)               \
    X(UPDATE, 1521)               \
    X(RETRYCLOSE, 1522)           \
    X(FOCUSSELF, 1523)            \
    X(SETCHILDFOCUS, 1524)        \
    X(MESSAGE, 1525)              \
    X(KEY, 1526)

#define QV_EDITOR_STYLE_CONSTANT(name, value) BES_##name = value,
#define QV_EDITOR_MESSAGE_CONSTANT(name, value) BEM_##name = value,
enum { QV_EDITOR_STYLES(QV_EDITOR_STYLE_CONSTANT) };
enum { QV_EDITOR_MESSAGES(QV_EDITOR_MESSAGE_CONSTANT) };
#undef QV_EDITOR_STYLE_CONSTANT
#undef QV_EDITOR_MESSAGE_CONSTANT

/* BEM_OPENMACRO (- / file name) opens a macro file in a sheet, as the Open command does
 * after its dialog; nonzero on success. */

/* The error record of BEM_REPORTERROR. */
typedef struct QV_ERRORRECORD {
    HRESULT status;
    long number;
    const wchar_t *description;
} QV_ERRORRECORD;

/* Host callbacks, each set with its BEM_SET...CALLBACK message and called with the
 * control window first. */
typedef void(WINAPI *QV_ABOUTCALLBACK)(HWND editor);
typedef void(WINAPI *QV_DEBUGPRINTCALLBACK)(HWND editor, const wchar_t *text);
typedef void(WINAPI *QV_DOEVENTSCALLBACK)(HWND editor);
typedef long(WINAPI *QV_HELPCALLBACK)(HWND editor, const wchar_t *word);
typedef long(WINAPI *QV_NOTIFYCALLBACK)(HWND editor, long type);
typedef HWND(WINAPI *QV_WINDOWCALLBACK)(HWND editor);
typedef long(WINAPI *QV_STATUSCALLBACK)(HWND editor, const wchar_t *text, long beep);

/* Adapters a host can install as callbacks; each performs the control's own fallback. */
void QVAPI CallBack_AboutBox(HWND editor);
void QVAPI CallBack_DoEvents(HWND editor);
long QVAPI CallBack_Help(HWND editor, const wchar_t *word);
long QVAPI CallBack_Notify(HWND editor, long type);
HWND QVAPI CallBack_WindowHandle(HWND editor);

/* The destroy function of the callback object an editor installs on its code unit. */
void QVAPI CallBackDestroy(void *object, void *reserved);

/* Window procedures of the control and its bars. */
LRESULT QVAPI BasicEditorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT QVAPI ToolbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT QVAPI TabbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT QVAPI StatusbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
} /* extern "C" */

/* The implementation object behind the callback an editor installs on its own code unit
 * (reach it with OA_GetDispatchData on CU_CallBack). Its virtual methods are the CallBack
 * methods in interface order; each forwards to the editor control, and answers nothing
 * once the control is gone. The methods are exported, so a host can call one explicitly
 * (callback->CallBack::Notify(unit, 3)). Only the editor makes these objects and only
 * CallBackDestroy ends them. */
class CallBack {
public:
    virtual void STDMETHODCALLTYPE DebugPrint(IDispatch *unit, BSTRA text);
    virtual void STDMETHODCALLTYPE DoEvents(IDispatch *unit);
    virtual void STDMETHODCALLTYPE Notify(IDispatch *unit, short type);
    virtual BSTRA STDMETHODCALLTYPE ReadMacro(IDispatch *unit, BSTRA macroName);
    virtual long STDMETHODCALLTYPE Window();

    CallBack(const CallBack &) = delete;
    CallBack &operator=(const CallBack &) = delete;

private:
    /* The platform's type-driven invoke calls the methods by table index, so nothing
     * else is virtual (no virtual destructor either). */
    explicit CallBack(void *editor) : editor(editor) {}
    ~CallBack() = default;
    friend struct CallBackMaker;

    void *editor; /* the control's editor object; null once the control is destroyed */
};
#endif

#endif /* QUORVEL_EDITOR_H */
