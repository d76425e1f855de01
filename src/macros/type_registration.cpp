// Registering the types of an extension's type library as type entries, so that macros
// can declare variables of those classes and the keyword text lists their members.
//
// Each library met gets one mark per type. Default interfaces of coclasses are skipped
// (the coclass stands for them); named interfaces, dispatch interfaces and coclasses
// with a default interface whose names are not yet known become candidates. In mode
// all every candidate of the first library is registered; in mode reachable only those
// that the members of the extension's type lead to, transitively, across libraries.
#include <new>
#include <string>
#include <vector>

#include "automation/introspection.h"
#include "core/call_out.h"
#include "core/current.h"
#include "core/engine_context.h"
#include "language/compiler.h"
#include "language/extensions.h"

namespace qv {

namespace {

enum class Mark : unsigned char { Ignored, Skipped, Candidate, ToDo, Done };

constexpr UINT kDispatchFunctions = 7;   // IUnknown and IDispatch in a dual interface

struct Library {
    ITypeLib *lib = nullptr;   // referenced
    GUID id = {};
    std::vector<Mark> marks;
};

BSTR TypeName(ITypeInfo *type) {
    BSTR name = nullptr;
    if (FAILED(type->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr))) return nullptr;
    return name;
}

bool LibraryId(ITypeLib *lib, GUID *id) {
    TLIBATTR *attr = nullptr;
    if (FAILED(lib->GetLibAttr(&attr)) || !attr) return false;
    *id = attr->guid;
    lib->ReleaseTLibAttr(attr);
    return true;
}

// The library and index of a type, or false when it has no containing library.
bool Containing(ITypeInfo *type, ITypeLib **lib, UINT *index) {
    *lib = nullptr;
    if (FAILED(type->GetContainingTypeLib(lib, index)) || !*lib) {
        *lib = nullptr;
        return false;
    }
    return true;
}

class Registration {
public:
    Registration(ExtensionSet &set, bool withObject) : set_(set), withObject_(withObject) {}
    ~Registration() {
        for (Library &l : libraries_) ReleaseOut(l.lib);
    }

    bool Run(ITypeInfo *type, bool all) {
        ITypeLib *lib = nullptr;
        UINT index = 0;
        if (!Containing(type, &lib, &index)) return true;
        int first = Meet(lib, withObject_ ? static_cast<int>(index) : -1);
        ReleaseOut(lib);
        if (first < 0) return true;
        if (withObject_ && index < libraries_[first].marks.size())
            libraries_[first].marks[index] = Mark::Ignored;
        if (!all) WalkAll(type);
        return AddEntries(all ? Mark::Candidate : Mark::Done);
    }

private:
    // The library's record, classified when met for the first time; -1 when it cannot
    // be read. own: the extension's type index in it (-1 for none).
    int Meet(ITypeLib *lib, int own) {
        GUID id;
        if (!LibraryId(lib, &id)) return -1;
        for (size_t i = 0; i < libraries_.size(); ++i)
            if (IsEqualGUID(libraries_[i].id, id)) return static_cast<int>(i);
        Library library;
        library.lib = lib;
        library.id = id;
        library.marks.assign(lib->GetTypeInfoCount(), Mark::Ignored);
        lib->AddRef();
        libraries_.push_back(library);
        Classify(libraries_.back(), own);
        return static_cast<int>(libraries_.size() - 1);
    }

    void Classify(Library &library, int own) {
        UINT count = static_cast<UINT>(library.marks.size());
        for (UINT i = 0; i < count; ++i) SkipDefaultOf(library, i, own);
        for (UINT i = 0; i < count; ++i)
            if (library.marks[i] != Mark::Skipped && IsCandidate(library.lib, i))
                library.marks[i] = Mark::Candidate;
    }

    // A coclass's default interface in the same library is skipped, and the coclass
    // too when that interface is the extension's own type.
    void SkipDefaultOf(Library &library, UINT index, int own) {
        ITypeInfo *type = nullptr;
        TYPEKIND kind;
        if (FAILED(library.lib->GetTypeInfoType(index, &kind)) || kind != TKIND_COCLASS) return;
        if (FAILED(library.lib->GetTypeInfo(index, &type)) || !type) return;
        ITypeInfo *dispatch = DispatchInterfaceOf(type);
        ReleaseOut(type);
        if (!dispatch) return;
        ITypeLib *lib = nullptr;
        UINT at = 0;
        GUID id;
        if (Containing(dispatch, &lib, &at) && LibraryId(lib, &id) && IsEqualGUID(id, library.id) &&
            at < library.marks.size()) {
            library.marks[at] = Mark::Skipped;
            if (static_cast<int>(at) == own) library.marks[index] = Mark::Skipped;
        }
        if (lib) ReleaseOut(lib);
        ReleaseOut(dispatch);
    }

    // An interface, dispatch interface or coclass with a default interface, whose name
    // does not start with "_" and is not a known type yet.
    bool IsCandidate(ITypeLib *lib, UINT index) {
        TYPEKIND kind;
        if (FAILED(lib->GetTypeInfoType(index, &kind))) return false;
        if (kind != TKIND_INTERFACE && kind != TKIND_DISPATCH && kind != TKIND_COCLASS) return false;
        ITypeInfo *type = nullptr;
        if (FAILED(lib->GetTypeInfo(index, &type)) || !type) return false;
        bool usable = true;
        if (kind == TKIND_COCLASS) {
            ITypeInfo *dispatch = DispatchInterfaceOf(type);
            usable = dispatch != nullptr;
            if (dispatch) ReleaseOut(dispatch);
        }
        BSTR name = usable ? TypeName(type) : nullptr;
        ReleaseOut(type);
        usable = name && name[0] && name[0] != L'_' && !Known(name);
        SysFreeString(name);
        return usable;
    }

    bool Known(const wchar_t *name) const {
        if (set_.FindType(name)) return true;
        Compiler *compiler = current::context ? current::context->compiler : nullptr;
        return compiler && compiler->FindUserType(name);
    }

    // Walks the extension's type, then every type marked to do until none is left.
    void WalkAll(ITypeInfo *type) {
        Walk(type);
        for (bool found = true; found;) {
            found = false;
            for (size_t l = 0; l < libraries_.size(); ++l)
                for (size_t i = 0; i < libraries_[l].marks.size(); ++i) {
                    if (libraries_[l].marks[i] != Mark::ToDo) continue;
                    libraries_[l].marks[i] = Mark::Done;
                    found = true;
                    ITypeInfo *next = nullptr;
                    if (SUCCEEDED(libraries_[l].lib->GetTypeInfo(static_cast<UINT>(i), &next)) && next) {
                        Walk(next);
                        ReleaseOut(next);
                    }
                }
        }
    }

    // The members of the type's default interface lead to the types they use.
    void Walk(ITypeInfo *type) {
        ITypeInfo *dispatch = DispatchInterfaceOf(type);
        if (!dispatch) return;
        TYPEATTR *attr = nullptr;
        if (SUCCEEDED(dispatch->GetTypeAttr(&attr)) && attr) {
            UINT first = (attr->wTypeFlags & TYPEFLAG_FDUAL) && attr->typekind == TKIND_DISPATCH &&
                                 attr->cFuncs >= kDispatchFunctions
                             ? kDispatchFunctions
                             : 0;
            UINT functions = attr->cFuncs, variables = attr->cVars;
            dispatch->ReleaseTypeAttr(attr);
            for (UINT f = first; f < functions; ++f) WalkFunction(dispatch, f);
            for (UINT v = 0; v < variables; ++v) WalkVariable(dispatch, v);
        }
        ReleaseOut(dispatch);
    }

    static bool Named(ITypeInfo *type, MEMBERID id) {
        BSTR name = nullptr;
        UINT count = 0;
        if (FAILED(type->GetNames(id, &name, 1, &count)) || count == 0 || !name || !name[0]) {
            SysFreeString(name);
            return false;
        }
        MEMBERID found = MEMBERID_NIL;
        bool maps = SUCCEEDED(type->GetIDsOfNames(&name, 1, &found));
        SysFreeString(name);
        return maps;
    }

    void WalkFunction(ITypeInfo *type, UINT index) {
        FUNCDESC *f = nullptr;
        if (FAILED(type->GetFuncDesc(index, &f)) || !f) return;
        bool passed = (f->wFuncFlags & FUNCFLAG_FRESTRICTED) ||
                      ((f->wFuncFlags & FUNCFLAG_FHIDDEN) && f->memid != DISPID_VALUE) ||
                      !Named(type, f->memid);
        const TYPEDESC *followed = nullptr;
        const ELEMDESC *last = f->cParams > 0 ? &f->lprgelemdescParam[f->cParams - 1] : nullptr;
        if (passed) {
        } else if (f->invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) {
            if (last) followed = &last->tdesc;
        } else if (f->elemdescFunc.tdesc.vt == VT_HRESULT) {
            if (last && (last->paramdesc.wParamFlags & PARAMFLAG_FRETVAL)) followed = &last->tdesc;
        } else if (f->elemdescFunc.tdesc.vt != VT_VOID) {
            followed = &f->elemdescFunc.tdesc;
        }
        if (followed) Follow(type, followed);
        type->ReleaseFuncDesc(f);
    }

    void WalkVariable(ITypeInfo *type, UINT index) {
        VARDESC *v = nullptr;
        if (FAILED(type->GetVarDesc(index, &v)) || !v) return;
        bool passed = ((v->wVarFlags & VARFLAG_FHIDDEN) && v->memid != DISPID_VALUE) || !Named(type, v->memid);
        if (!passed) Follow(type, &v->elemdescVar.tdesc);
        type->ReleaseVarDesc(v);
    }

    // A pointer leads to what it points to, a user-defined type reference to that type:
    // a candidate reached so is to be walked.
    void Follow(ITypeInfo *type, const TYPEDESC *desc) {
        while (desc && desc->vt == VT_PTR) desc = desc->lptdesc;
        if (!desc || desc->vt != VT_USERDEFINED) return;
        ITypeInfo *referenced = nullptr;
        if (FAILED(type->GetRefTypeInfo(desc->hreftype, &referenced)) || !referenced) return;
        ITypeLib *lib = nullptr;
        UINT index = 0;
        if (Containing(referenced, &lib, &index)) {
            int at = Meet(lib, -1);
            if (at >= 0 && index < libraries_[at].marks.size() &&
                libraries_[at].marks[index] == Mark::Candidate)
                libraries_[at].marks[index] = Mark::ToDo;
            ReleaseOut(lib);
        }
        ReleaseOut(referenced);
    }

    // Library by library in the order met, each in index order; a name once.
    bool AddEntries(Mark wanted) {
        std::vector<std::wstring> added;
        for (Library &library : libraries_)
            for (UINT i = 0; i < library.marks.size(); ++i) {
                if (library.marks[i] != wanted) continue;
                ITypeInfo *type = nullptr;
                if (FAILED(library.lib->GetTypeInfo(i, &type)) || !type) continue;
                BSTR name = TypeName(type);
                bool ok = true;
                if (name && !AddedBefore(added, name)) {
                    added.emplace_back(name, SysStringLen(name));
                    ok = set_.AddType(name, SysStringLen(name), type);
                }
                SysFreeString(name);
                ReleaseOut(type);
                if (!ok) return false;
            }
        return true;
    }

    static bool AddedBefore(const std::vector<std::wstring> &added, const wchar_t *name) {
        for (const std::wstring &a : added)
            if (_wcsicmp(a.c_str(), name) == 0) return true;
        return false;
    }

    ExtensionSet &set_;
    bool withObject_;
    std::vector<Library> libraries_;
};

}  // namespace

bool RegisterLibraryTypes(ExtensionSet &set, ITypeInfo *type, bool withObject, bool all) {
    if (!type) return true;
    Registration registration(set, withObject);
    return registration.Run(type, all);
}

}  // namespace qv
