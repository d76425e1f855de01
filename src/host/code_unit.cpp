// The CodeUnit engine object. The run-time operations arrive with the execution core;
// until then they answer E_NOTIMPL so that no host mistakes them for working ones.
#include "host/code_unit.h"

#include <new>

#include "host/module.h"

namespace qv {

namespace {

constexpr wchar_t kDefaultCaption[] = L"Quorvel Basic";

HRESULT NotBuilt() { return E_NOTIMPL; }

// The last-write time of the library's file as a local date, in its text form.
BSTR ModuleFileDate() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(ModuleInstance(), path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return nullptr;
    FILETIME local;
    SYSTEMTIME time;
    double date;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !FileTimeToSystemTime(&local, &time) || !SystemTimeToVariantTime(&time, &date))
        return nullptr;
    BSTR text = nullptr;
    if (FAILED(VarBstrFromDate(date, LOCALE_USER_DEFAULT, 0, &text))) return nullptr;
    return text;
}

}  // namespace

CodeUnit *CodeUnit::Create(ITypeInfo *typeInfo) {
    auto *unit = new (std::nothrow) CodeUnit(typeInfo);
    if (!unit) return nullptr;
    unit->caption = SysAllocString(kDefaultCaption);
    if (!unit->caption) {
        delete unit;
        return nullptr;
    }
    return unit;
}

CodeUnit::CodeUnit(ITypeInfo *typeInfo) : typeInfo(typeInfo) {
    if (typeInfo) typeInfo->AddRef();
}

CodeUnit::~CodeUnit() {
    SysFreeString(caption);
    if (typeInfo) typeInfo->Release();
}

HRESULT CodeUnit::QueryInterface(REFIID iid, void **object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, IID_ICodeUnit)) {
        *object = static_cast<ICodeUnit *>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CodeUnit::AddRef() { return InterlockedIncrement(&references); }

ULONG CodeUnit::Release() {
    LONG left = InterlockedDecrement(&references);
    if (left == 0) delete this;
    return left;
}

HRESULT CodeUnit::GetTypeInfoCount(UINT *count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CodeUnit::GetTypeInfo(UINT index, LCID, ITypeInfo **type) {
    if (!type) return E_POINTER;
    *type = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    if (typeInfo) typeInfo->AddRef();
    *type = typeInfo;
    return S_OK;
}

HRESULT CodeUnit::GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID, DISPID *ids) {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!typeInfo) return DISP_E_UNKNOWNNAME;
    return typeInfo->GetIDsOfNames(names, count, ids);
}

HRESULT CodeUnit::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS *params,
                         VARIANT *result, EXCEPINFO *exception, UINT *argError) {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!typeInfo) return DISP_E_MEMBERNOTFOUND;
    return DispInvoke(static_cast<ICodeUnit *>(this), typeInfo, id, flags, params, result,
                      exception, argError);
}

HRESULT CodeUnit::get_Caption(BSTR *text) {
    if (!text) return E_POINTER;
    *text = SysAllocStringLen(caption, SysStringLen(caption));
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CodeUnit::put_Caption(BSTR text) {
    BSTR copy = SysAllocStringLen(text, SysStringLen(text));
    if (!copy) return E_OUTOFMEMORY;
    SysFreeString(caption);
    caption = copy;
    return S_OK;
}

HRESULT CodeUnit::get_DoEvents(VARIANT_BOOL *flag) {
    if (!flag) return E_POINTER;
    *flag = doEvents;
    return S_OK;
}

HRESULT CodeUnit::put_DoEvents(VARIANT_BOOL flag) {
    doEvents = flag;
    return S_OK;
}

HRESULT CodeUnit::get_ErrorLimit(short *limit) {
    if (!limit) return E_POINTER;
    *limit = errorLimit;
    return S_OK;
}

HRESULT CodeUnit::put_ErrorLimit(short limit) {
    errorLimit = limit < 1 ? 1 : limit;
    return S_OK;
}

HRESULT CodeUnit::HelpFile(BSTR *path) {
    if (!path) return E_POINTER;
    *path = nullptr;
    wchar_t name[MAX_PATH + 4];
    DWORD n = GetModuleFileNameW(ModuleInstance(), name, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return E_FAIL;
    wchar_t *dot = wcsrchr(name, L'.');
    if (!dot) return E_FAIL;
    wcscpy(dot + 1, L"HLP");
    *path = SysAllocString(name);
    return *path ? S_OK : E_OUTOFMEMORY;
}

HRESULT CodeUnit::Version(BSTR *text) {
    if (!text) return E_POINTER;
    wchar_t buffer[10];
    if (LoadStringW(ModuleInstance(), 0, buffer, 10) <= 0) wcscpy(buffer, L"0.0.00");
    BSTR date = ModuleFileDate();
    UINT length = static_cast<UINT>(wcslen(buffer));
    UINT dateLength = date ? SysStringLen(date) : 0;
    *text = SysAllocStringLen(nullptr, length + (date ? 3 + dateLength : 0));
    if (*text) {
        wcscpy(*text, buffer);
        if (date) {
            wcscat(*text, L" - ");
            wcscat(*text, date);
        }
    }
    SysFreeString(date);
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CodeUnit::CallBack(IDispatch **) { return NotBuilt(); }
HRESULT CodeUnit::CallersLine(short, BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::CurrentLine(BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::DefaultCallBack(IDispatch **) { return NotBuilt(); }
HRESULT CodeUnit::get_ErrorDesc(BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::put_ErrorDesc(BSTR) { return NotBuilt(); }
HRESULT CodeUnit::ErrorLine(BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::ErrorLineNum(short *) { return NotBuilt(); }
HRESULT CodeUnit::ErrorMacroName(BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::ErrorOffset(short *) { return NotBuilt(); }
HRESULT CodeUnit::get_Evaluate(BSTR, short, BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::put_Evaluate(BSTR, short, BSTR) { return NotBuilt(); }
HRESULT CodeUnit::EvaluateObject(BSTR, short, IDispatch **) { return NotBuilt(); }
HRESULT CodeUnit::Evaluating(VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::ExtensionType(short, ITypeInfo **) { return NotBuilt(); }
HRESULT CodeUnit::ExtensionTypeName(short, BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::Fire(short, IDispatch **) { return NotBuilt(); }
HRESULT CodeUnit::IsActive(VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::IsIdle(VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::IsPaused(VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::IsStopped(VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Keywords(BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::get_LineNum(short *) { return NotBuilt(); }
HRESULT CodeUnit::put_LineNum(short) { return NotBuilt(); }
HRESULT CodeUnit::MacroName(BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::get_StackDepth(short *) { return NotBuilt(); }
HRESULT CodeUnit::put_StackDepth(short) { return NotBuilt(); }
HRESULT CodeUnit::AddExtension(BSTR, IDispatch *) { return NotBuilt(); }
HRESULT CodeUnit::Call0(BSTR, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Call1(BSTR, VARIANT, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Call2(BSTR, VARIANT, VARIANT, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Call3(BSTR, VARIANT, VARIANT, VARIANT, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Call4(BSTR, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Call5(BSTR, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT_BOOL *) {
    return NotBuilt();
}
HRESULT CodeUnit::Continue(VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Halt(VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::HaltAll(VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Load(BSTR, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Run(short, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::SetCallBack(IDispatch *) { return NotBuilt(); }
HRESULT CodeUnit::Start(BSTR, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Step(VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Stop(VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::ToggleBreak(BSTR, short, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Unload(BSTR, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::get_BlockedKeywords(BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::put_BlockedKeywords(BSTR) { return NotBuilt(); }
HRESULT CodeUnit::LoadedMacroName(short, BSTR *) { return NotBuilt(); }
HRESULT CodeUnit::CreateHandler(BSTR, IDispatch **) { return NotBuilt(); }
HRESULT CodeUnit::IsMacro(BSTR, VARIANT_BOOL *) { return NotBuilt(); }
HRESULT CodeUnit::Shutdown(VARIANT_BOOL *) { return NotBuilt(); }

}  // namespace qv
