// The object builtins CreateObject and GetObject, which reach the platform's automation
// servers, and the instructions Beep and DoEvents (DoEvents is a function as well).
//
// Servers are found through the registry and run code of their own while they start
// (a class factory, a DLL's initialisation), so every creation and binding is made
// while a CallOut is open. Any failure to produce an IDispatch raises 10092: an unknown
// program identifier, a server that is not running, one without IDispatch.
#include <objbase.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"
#include "builtins/interactive_host.h"
#include "core/call_out.h"

namespace qv::builtins {

namespace {

// The thread that runs macros needs COM. A host that has not initialised it gets a
// single-threaded apartment, kept for the thread's life: objects the macro made may
// outlive the unit in the host's hands, so it is never torn down behind them.
void EnsureCom() {
    thread_local bool initialised = false;
    if (initialised) return;
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE and RPC_E_CHANGED_MODE: the host initialised the thread before us.
    initialised = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
}

// An argument that was given and holds something (an omitted Variant holds Missing).
bool ArgumentGiven(Value *v) { return v && !v->IsMissing() && !v->IsNull(); }

// A program identifier ("Scripting.Dictionary") or a class identifier in braces.
HRESULT ClassOf(BSTR name, CLSID *clsid) {
    if (!name || !*name) return CO_E_CLASSSTRING;
    if (name[0] == L'{') return CLSIDFromString(name, clsid);
    return CLSIDFromProgID(name, clsid);
}

HRESULT CreateOnServer(const CLSID &clsid, BSTR server, IDispatch **object) {
    if (!server || !*server)
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void **>(object));
    COSERVERINFO info = {0, server, nullptr, 0};
    MULTI_QI query = {&IID_IDispatch, nullptr, S_OK};
    HRESULT hr = CoCreateInstanceEx(clsid, nullptr, CLSCTX_SERVER, &info, 1, &query);
    if (SUCCEEDED(hr)) hr = query.hr;
    if (SUCCEEDED(hr)) *object = static_cast<IDispatch *>(query.pItf);
    else if (query.pItf) query.pItf->Release();
    return hr;
}

HRESULT CreateByName(BSTR name, BSTR server, IDispatch **object) {
    CLSID clsid;
    HRESULT hr = ClassOf(name, &clsid);
    if (FAILED(hr)) return hr;
    CallOut out;
    return CreateOnServer(clsid, server, object);
}

// The running object of a class, as the running object table holds it.
HRESULT ActiveByName(BSTR name, IDispatch **object) {
    CLSID clsid;
    HRESULT hr = ClassOf(name, &clsid);
    if (FAILED(hr)) return hr;
    CallOut out;
    IUnknown *unknown = nullptr;
    hr = GetActiveObject(clsid, nullptr, &unknown);
    if (FAILED(hr)) return hr;
    hr = out.QueryInterface(unknown, IID_IDispatch, reinterpret_cast<void **>(object));
    out.Release(unknown);
    return hr;
}

// A new object of the class that loads the file (its IPersistFile).
HRESULT LoadWithClass(BSTR path, BSTR name, IDispatch **object) {
    IDispatch *created = nullptr;
    HRESULT hr = CreateByName(name, nullptr, &created);
    if (FAILED(hr)) return hr;
    {
        CallOut out;
        IPersistFile *file = nullptr;
        hr = out.QueryInterface(created, IID_IPersistFile, reinterpret_cast<void **>(&file));
        if (SUCCEEDED(hr)) hr = file->Load(path, STGM_READ);
        if (file) out.Release(file);
    }
    if (SUCCEEDED(hr)) *object = created;
    else ReleaseOut(created);
    return hr;
}

// The object a display name binds to: a file name, or any moniker text.
HRESULT BindPath(BSTR path, IDispatch **object) {
    CallOut out;
    BIND_OPTS options = {sizeof(BIND_OPTS), 0, 0, 0};
    return CoGetObject(path, &options, IID_IDispatch, reinterpret_cast<void **>(object));
}

// The result takes its own reference; the routine's is released.
void StoreCreated(HRESULT hr, IDispatch *object, Value *result) {
    if (FAILED(hr) || !object) {
        ReleaseOut(object);
        return RaiseError(ErrorCode::OLEAutomationServerCannotCreate);
    }
    result->StoreObject(object);
    ReleaseOut(object);
}

}  // namespace

// CreateObject(class [, server])
void CreateObject(Token, Value *const *arguments, Value *result) {
    TextHolder name(arguments[0]->GetString(true));
    TextHolder server(ArgumentGiven(arguments[1]) ? arguments[1]->GetString(true) : nullptr);
    if (ErrorPending()) return;
    EnsureCom();
    IDispatch *object = nullptr;
    HRESULT hr = CreateByName(name.Get(), server.Get(), &object);
    StoreCreated(hr, object, result);
}

// GetObject([path] [, class]): with a path, the object the path binds to (loaded by a
// new object of the class when one is given); an empty path with a class, a new object;
// a class alone, its running object.
void GetObjectRoutine(Token, Value *const *arguments, Value *result) {
    bool pathGiven = ArgumentGiven(arguments[0]);
    bool classGiven = ArgumentGiven(arguments[1]);
    TextHolder path(pathGiven ? arguments[0]->GetString(true) : nullptr);
    TextHolder name(classGiven ? arguments[1]->GetString(true) : nullptr);
    if (ErrorPending()) return;
    EnsureCom();
    IDispatch *object = nullptr;
    HRESULT hr = E_INVALIDARG;
    if (pathGiven && path.Length() && classGiven) hr = LoadWithClass(path.Get(), name.Get(), &object);
    else if (pathGiven && path.Length()) hr = BindPath(path.Get(), &object);
    else if (pathGiven && classGiven) hr = CreateByName(name.Get(), nullptr, &object);
    else if (classGiven) hr = ActiveByName(name.Get(), &object);
    StoreCreated(hr, object, result);
}

// The simple beep; a machine without sound says nothing.
void Beep(Token, Value *const *, Value *) { MessageBeep(0xFFFFFFFF); }

// The host's DoEvents once; whether the run goes on is the run loop's check after the
// step, as after any other.
void DoEvents(Token, Value *const *, Value *result) {
    if (InteractiveHost *host = Interactive()) host->DoEvents();
    if (result && !ErrorPending()) result->StoreBoolean(VARIANT_TRUE);
}

}  // namespace qv::builtins

namespace qv {

namespace {

using namespace builtins;

// Rows in token order.
constexpr BuiltinDescriptor kObjectRows[] = {
    {Token::CreateObject, type_code::Object, "S?", OptionalArgument(1), CreateObject,
     "A new object of a registered class, by its class name."},
    {Token::DoEvents, type_code::Boolean, "", 0, DoEvents,
     "Lets the host process its waiting messages."},
    {Token::GetObjectFunction, type_code::Object, "??", OptionalArguments(0, 1), GetObjectRoutine,
     "The object of a file, or the running object of a class."},
    {},
};
static_assert(BuiltinListValid(kObjectRows, false), "object function rows are valid");

constexpr BuiltinDescriptor kObjectInstructionRows[] = {
    {Token::Beep, 0, "", 0, Beep, "Sounds the default beep."},
    {Token::DoEvents, 0, "", 0, DoEvents, "Lets the host process its waiting messages."},
    {},
};
static_assert(BuiltinListValid(kObjectInstructionRows, true), "object instruction rows are valid");

}  // namespace

const BuiltinDescriptor *const kObjectFunctions = kObjectRows;
const BuiltinDescriptor *const kObjectInstructions = kObjectInstructionRows;

}  // namespace qv
