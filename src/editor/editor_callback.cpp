// The CallBack the editor installs on its own code unit, so that the engine asks the
// editor for macro text and reports to it, and the adapters a host can install as the
// editor's callbacks.
#include <windows.h>

#include <new>

#include "editor/basic_editor.h"
#include "host/callbacks.h"

// Makes and ends the exported CallBack objects, whose constructor is private.
struct CallBackMaker {
    static CallBack *Make(qv::editor::BasicEditor *editor) {
        return new (std::nothrow) CallBack(editor);
    }
    static void Destroy(CallBack *object) { delete object; }
    static void Detach(CallBack *object) { object->editor = nullptr; }
    static qv::editor::BasicEditor *EditorOf(const CallBack *object) {
        return static_cast<qv::editor::BasicEditor *>(object->editor);
    }
};

namespace {

std::wstring TakeCopy(BSTRA text) {
    return text ? qv::editor::WidenLength(text, static_cast<int>(OA_SysStringLenA(text)))
                : std::wstring();
}

}  // namespace

void STDMETHODCALLTYPE CallBack::DebugPrint(IDispatch *, BSTRA text) {
    if (auto *e = CallBackMaker::EditorOf(this)) e->DebugPrint(TakeCopy(text));
}

void STDMETHODCALLTYPE CallBack::DoEvents(IDispatch *) {
    if (auto *e = CallBackMaker::EditorOf(this)) e->DoEvents();
}

void STDMETHODCALLTYPE CallBack::Notify(IDispatch *, short type) {
    if (auto *e = CallBackMaker::EditorOf(this)) e->Notified(type);
}

BSTRA STDMETHODCALLTYPE CallBack::ReadMacro(IDispatch *, BSTRA macroName) {
    auto *e = CallBackMaker::EditorOf(this);
    if (!e) return nullptr;
    bool found = false;
    std::wstring text = e->ReadMacro(TakeCopy(macroName), found);
    if (!found) return nullptr;
    std::string narrow = qv::editor::Narrow(text);
    return OA_SysAllocStringLenA(narrow.data(), static_cast<UINT>(narrow.size()));
}

long STDMETHODCALLTYPE CallBack::Window() {
    auto *e = CallBackMaker::EditorOf(this);
    return e ? static_cast<long>(reinterpret_cast<LONG_PTR>(e->OwnerWindow())) : 0;
}

namespace qv::editor {

IDispatch *CreateEditorCallBack(BasicEditor *editor, void **sink) {
    *sink = nullptr;
    ITypeInfo *type = CallBackType();
    if (!type) return nullptr;
    CallBack *implementation = CallBackMaker::Make(editor);
    if (!implementation) return nullptr;
    IDispatch *dispatch = OA_CreateDispatch(type, CallBackDestroy, implementation, nullptr);
    if (!dispatch) {
        CallBackMaker::Destroy(implementation);
        return nullptr;
    }
    *sink = implementation;
    return dispatch;
}

void DetachEditorCallBack(IDispatch *callback, void *sink) {
    if (sink) CallBackMaker::Detach(static_cast<CallBack *>(sink));
    callback->Release();
}

}  // namespace qv::editor

extern "C" {

void WINAPI CallBackDestroy(void *object, void *) {
    CallBackMaker::Destroy(static_cast<CallBack *>(object));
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
