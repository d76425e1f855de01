// The CallBack the editor installs on its own code unit, so that the engine asks the
// editor for macro text and reports to it, and the adapters a host can install as the
// editor's callbacks.
#include <windows.h>

#include <new>

#include "editor/basic_editor.h"
#include "host/callbacks.h"

namespace qv::editor {

// The implementation object behind the callback dispatch object. Its virtual functions
// are the CallBack methods in interface order with the standard calling convention,
// because the platform's type-driven invoke calls them by table index; nothing else
// may be virtual here.
class CallBack final {
public:
    explicit CallBack(BasicEditor *editor) : editor(editor) {}

    virtual void STDMETHODCALLTYPE DebugPrint(IDispatch *, BSTRA text) {
        if (editor) editor->DebugPrint(TakeCopy(text));
    }
    virtual void STDMETHODCALLTYPE DoEvents(IDispatch *) {
        if (editor) editor->DoEvents();
    }
    virtual void STDMETHODCALLTYPE Notify(IDispatch *, short type) {
        if (editor) editor->Notified(type);
    }
    virtual BSTRA STDMETHODCALLTYPE ReadMacro(IDispatch *, BSTRA macroName) {
        if (!editor) return nullptr;
        bool found = false;
        std::wstring text = editor->ReadMacro(TakeCopy(macroName), found);
        if (!found) return nullptr;
        std::string narrow = Narrow(text);
        return OA_SysAllocStringLenA(narrow.data(), static_cast<UINT>(narrow.size()));
    }
    virtual long STDMETHODCALLTYPE Window() {
        return editor ? static_cast<long>(reinterpret_cast<LONG_PTR>(editor->OwnerWindow())) : 0;
    }

    // The editor is gone before the engine lets go of the callback.
    void Detach() { editor = nullptr; }

private:
    static std::wstring TakeCopy(BSTRA text) {
        return text ? WidenLength(text, static_cast<int>(OA_SysStringLenA(text))) : std::wstring();
    }
    BasicEditor *editor;
};

IDispatch *CreateEditorCallBack(BasicEditor *editor, void **sink) {
    *sink = nullptr;
    ITypeInfo *type = CallBackType();
    if (!type) return nullptr;
    auto *implementation = new (std::nothrow) CallBack(editor);
    if (!implementation) return nullptr;
    IDispatch *dispatch = OA_CreateDispatch(type, CallBackDestroy, implementation, nullptr);
    if (!dispatch) {
        delete implementation;
        return nullptr;
    }
    *sink = implementation;
    return dispatch;
}

void DetachEditorCallBack(IDispatch *callback, void *sink) {
    if (sink) static_cast<CallBack *>(sink)->Detach();
    callback->Release();
}

}  // namespace qv::editor

extern "C" {

void WINAPI CallBackDestroy(void *object, void *) {
    delete static_cast<qv::editor::CallBack *>(object);
}

// No automation object is ever attached to a control, so each adapter does what the
// control does without a host callback.
void WINAPI CallBack_AboutBox(HWND editor) {
    qv::editor::BasicEditor *e = qv::editor::BasicEditor::From(editor);
    std::string title = e ? qv::editor::Narrow(e->title) : std::string("Quorvel Basic");
    OA_QuorvelAboutBox(editor, title.c_str(), 0);
}

void WINAPI CallBack_DoEvents(HWND) { qv::editor::PumpMessages(); }

long WINAPI CallBack_Help(HWND, const wchar_t *) { return 0; }

long WINAPI CallBack_Notify(HWND, long) { return -1; }

HWND WINAPI CallBack_WindowHandle(HWND editor) { return editor; }

}  // extern "C"
