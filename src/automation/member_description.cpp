// One-line member descriptions and member lists of automation types, for the editor's
// object browser and the language's keyword lists: OA_GetTypeDesc..., OA_GetCompDesc...,
// OA_GetDispatchNames... and OA_GetTypeHelpFile....
#include <stdio.h>

#include <string>

#include "automation/introspection.h"
#include "automation/shielded.h"
#include "automation/type_description.h"
#include "automation/type_object.h"
#include "quorvel.h"

namespace qv {

namespace {

// The IUnknown and IDispatch functions a dual interface lists first.
constexpr UINT kDispatchFunctions = 7;

// Names of the automation types outside the description table.
struct OtherType {
    VARTYPE type;
    const wchar_t *name;
};

// BaseName searches this table only after TypeName has found no name; a type in neither is written
// as "_Something".
constexpr OtherType kOtherTypes[] = {
    {VT_ERROR, L"_SCODE"},          {VT_I1, L"_signed_char"},        {VT_UI2, L"_unsigned_short"},
    {VT_UI4, L"_unsigned_long"},    {VT_I8, L"_signed___int64"},     {VT_UI8, L"_unsigned___int64"},
    {VT_INT, L"_signed_int"},       {VT_UINT, L"_unsigned_int"},     {VT_VOID, L"_void"},
    {VT_HRESULT, L"_HRESULT"},      {VT_PTR, L"_PTR"},               {VT_LPSTR, L"_CSTRING"},
    {VT_LPWSTR, L"_WSTRING"},       {VT_EMPTY, L"_Empty"},
};

// Where the member names and descriptions of a type really live: a type object of
// this library forwards to a coclass, whose members are its interface's.
ITypeInfo *MemberSource(ITypeInfo *type) {
    // The answer is borrowed: callers do not release it, and they use it only while they hold the
    // type. Type information that is not the library's own stands for itself.
    TypeObject *typeObject = TypeObject::From(type);
    return typeObject ? typeObject->InterfaceInfo() : type;
}

std::wstring UserTypeName(ITypeInfo *type, HREFTYPE ref) {
    ITypeInfo *target = nullptr;
    BSTR name = nullptr;
    // A reference handle has meaning only within the type information it came from, so type must
    // be the one that supplied the description.
    if (SUCCEEDED(type->GetRefTypeInfo(ref, &target)) && target) {
        target->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        target->Release();
    }
    std::wstring text = SysStringLen(name) ? std::wstring(name) : L"_UserType";
    SysFreeString(name);
    return text;
}

// A type's name: pointers are followed to their target; arrays and vectors carry a
// prefix; the table's types have their "As" names, the others "_" names.
std::wstring BaseName(ITypeInfo *type, const TYPEDESC *desc, std::wstring *prefix) {
    while (desc->vt == VT_PTR && desc->lptdesc) desc = desc->lptdesc;
    VARTYPE vt = desc->vt & ~VT_BYREF;
    // The array and vector flags are bits combined with the element type. Removing the bit leaves
    // the element type for the name lookups below.
    if (vt & VT_ARRAY) {
        *prefix += L"_Array_";
        vt &= ~VT_ARRAY;
    } else if (vt & VT_VECTOR) {
        *prefix += L"_Vector_";
        vt &= ~VT_VECTOR;
    } else if ((vt == VT_SAFEARRAY || vt == VT_CARRAY) && desc->lptdesc) {
        *prefix += L"_Array_";
        // The descriptor's pointers share one union, so the lptdesc test above also covers
        // lpadesc. A C array keeps its element type inside an array descriptor, while a SAFEARRAY
        // points at it directly. The recursion adds one prefix for each nested level.
        const TYPEDESC *element = vt == VT_CARRAY ? &desc->lpadesc->tdescElem : desc->lptdesc;
        return BaseName(type, element, prefix);
    }
    if (vt == VT_USERDEFINED) return UserTypeName(type, desc->hreftype);
    if (const wchar_t *name = TypeName(vt)) return name;
    for (const OtherType &other : kOtherTypes)
        if (other.type == vt) return other.name;
    return L"_Something";
}

// The text written after a name for its type. Style 0 writes a table type as its
// suffix, style 1 as " As " and its name; arrays of parameters and variables are
// written in style 1 as "()" after the name.
std::wstring TypeText(ITypeInfo *type, const TYPEDESC *desc, long style, bool nameForm) {
    std::wstring prefix;
    std::wstring name = BaseName(type, desc, &prefix);
    // Only a single array level takes this form. A parameter that is a SAFEARRAY of VT_I1 gives
    // "() As _signed_char" in style 1 and " As _Array__signed_char" in style 0.
    if (style == 1 && nameForm && prefix == L"_Array_") return L"() As " + name;
    if (style == 0 && prefix.empty()) {
        VARTYPE vt = desc->vt;
        // Walks through pointers to the final type, as BaseName does, because the suffix belongs
        // to the target. A type without a suffix falls through to the long form, even in style 0.
        const TYPEDESC *target = desc;
        while (vt == VT_PTR && target->lptdesc) vt = (target = target->lptdesc)->vt;
        if (wchar_t suffix = TypeSuffix(vt & ~VT_BYREF)) return std::wstring(1, suffix);
    }
    return L" As " + prefix + name;
}

bool ByReference(const ELEMDESC &element) {
    return element.tdesc.vt == VT_PTR || (element.tdesc.vt & VT_BYREF);
}

// Hidden: restricted, hidden with a non-zero identifier, or not found again by name.
bool Hidden(ITypeInfo *type, MEMBERID id, bool restricted, bool hidden, BSTR name) {
    // Identifier 0 is the default member, which stays visible even when flagged hidden; a
    // restricted member is hidden whatever its identifier.
    if (restricted || (hidden && id != 0)) return true;
    LPOLESTR names[] = {name};
    MEMBERID found = DISPID_UNKNOWN;
    // The name is looked up again and must lead back to the same identifier. If member 5 has a
    // name that resolves to 3, member 5 counts as hidden. A null name is hidden too.
    return !name || FAILED(type->GetIDsOfNames(names, 1, &found)) || found != id;
}

void AppendHead(std::wstring &text, MEMBERID id, bool hidden, BSTR name) {
    wchar_t head[16];
    // Negative identifiers appear in their unsigned form: -4 is written as "0xFFFFFFFC:". That is
    // 11 characters, which fits the buffer with its terminator.
    swprintf(head, 16, L"0x%08lX:", static_cast<unsigned long>(id));
    text += head;
    if (hidden) text += L"_";
    text += name ? name : L"";
}

void AppendParam(std::wstring &text, ITypeInfo *type, const FUNCDESC &f, UINT i, BSTR *names,
                 UINT named, UINT shown, long style) {
    const ELEMDESC &element = f.lprgelemdescParam[i];
    // In a function description, -1 optional parameters means that the last one takes a variable
    // number of arguments.
    if (f.cParamsOpt == -1 && i + 1 == shown) text += L"ParamArray ";
    if (element.paramdesc.wParamFlags & PARAMFLAG_FOPT) text += L"Optional ";
    if (!ByReference(element)) text += L"ByVal ";
    // GetNames puts the member's own name at index 0, so parameter i has its name at i + 1. A
    // parameter without a name is numbered from one: i = 0 gives "Param01".
    if (i + 1 < named && SysStringLen(names[i + 1])) {
        text += names[i + 1];
    } else {
        wchar_t missing[16];
        swprintf(missing, 16, L"Param%02u", i + 1);
        text += missing;
    }
    text += TypeText(type, &element.tdesc, style, true);
}

// "0x<id>:" [_] name [result] ["(" params ")" | " " params] ["=>" | "=<"]
std::wstring FunctionText(ITypeInfo *type, const FUNCDESC &f, long style) {
    ITypeInfo *source = MemberSource(type);
    BSTR names[64] = {};
    UINT named = 0;
    // If this fails, named stays 0: the member's name is left out, it counts as hidden, and its
    // parameters get numbered names. The same numbering serves parameters beyond the 64 slots.
    source->GetNames(f.memid, names, 64, &named);
    UINT shown = static_cast<UINT>(f.cParams);
    const TYPEDESC *result = &f.elemdescFunc.tdesc;
    bool put = f.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF);
    // The last parameter of a property put is the new value. It is taken off the list and shown as
    // the member's type, so a put with an index and a value lists just the index.
    if (put && shown > 0) {
        result = &f.lprgelemdescParam[--shown].tdesc;
    } else if (result->vt == VT_HRESULT && shown > 0 &&
               (f.lprgelemdescParam[shown - 1].paramdesc.wParamFlags & PARAMFLAG_FRETVAL)) {
        // A function that returns HRESULT and marks its last parameter as the return value is
        // shown as if it returned that value. The parameter is a pointer, which TypeText follows
        // to its target.
        result = &f.lprgelemdescParam[--shown].tdesc;
    }
    // An HRESULT without such a parameter still counts as a result. Members with a result get
    // parentheses even when they have no parameters; the others list their parameters after a
    // space.
    bool hasResult = result->vt != VT_VOID && result->vt != VT_EMPTY;
    std::wstring text;
    AppendHead(text, f.memid,
               Hidden(source, f.memid, f.wFuncFlags & FUNCFLAG_FRESTRICTED,
                      f.wFuncFlags & FUNCFLAG_FHIDDEN, names[0]),
               names[0]);
    if (f.funckind == FUNC_STATIC) text += L"[Static]";
    if (hasResult && style == 0) text += TypeText(type, result, style, false);
    if (hasResult) text += L"(";
    else if (shown > 0) text += L" ";
    for (UINT i = 0; i < shown; ++i) {
        if (i > 0) text += L",";
        AppendParam(text, type, f, i, names, named, shown, style);
    }
    if (hasResult) text += L")";
    // Style 0 has already written the type before the parenthesis; style 1 writes it here. A
    // property read named Count with identifier 3 and type VT_I1 gives "0x00000003:Count() As
    // _signed_char=>".
    if (hasResult && style == 1) text += TypeText(type, result, style, false);
    if (f.invkind & INVOKE_PROPERTYGET) text += L"=>";
    else if (put) text += L"=<";
    // Only the first named entries were filled in, and each is a string this function owns.
    for (UINT i = 0; i < named; ++i) SysFreeString(names[i]);
    return text;
}

// "0x<id>:" [_] name type "=" ["NewValue" type]
std::wstring VariableText(ITypeInfo *type, const VARDESC &v, long style) {
    ITypeInfo *source = MemberSource(type);
    BSTR name = nullptr;
    UINT named = 0;
    source->GetNames(v.memid, &name, 1, &named);
    std::wstring text;
    AppendHead(text, v.memid,
               Hidden(source, v.memid, v.wVarFlags & VARFLAG_FRESTRICTED,
                      v.wVarFlags & VARFLAG_FHIDDEN, name),
               name);
    if (v.varkind == VAR_STATIC) text += L"[Static]";
    if (v.varkind == VAR_CONST) text += L"[Const]";
    std::wstring typeText = TypeText(type, &v.elemdescVar.tdesc, style, true);
    text += typeText + L"=";
    // A writable variable repeats its type after the equals sign. Size with identifier 2 and type
    // VT_I1 in style 1 gives "0x00000002:Size As _signed_char=NewValue As _signed_char"; a
    // constant or read-only one ends at "=".
    if (!(v.wVarFlags & VARFLAG_FREADONLY) && v.varkind != VAR_CONST) text += L"NewValue" + typeText;
    SysFreeString(name);
    return text;
}

// The members of a dispatch interface in listing order: functions (after the seven of
// a dual interface), then variables.
struct Members {
    ITypeInfo *type = nullptr;
    UINT firstFunction = 0;
    UINT functions = 0;
    UINT variables = 0;

    // Owns the type reference from DispatchTypeOf, so a copy of this structure would release it
    // twice. When there is no type or its attributes cannot be read, the counts stay 0 and the
    // list is empty.
    explicit Members(IUnknown *object) : type(DispatchTypeOf(object)) {
        TYPEATTR *attr = nullptr;
        if (!type || FAILED(type->GetTypeAttr(&attr)) || !attr) return;
        functions = attr->cFuncs;
        variables = attr->cVars;
        if ((attr->wTypeFlags & TYPEFLAG_FDUAL) && attr->typekind == TKIND_DISPATCH &&
            functions >= kDispatchFunctions)
            firstFunction = kDispatchFunctions;
        type->ReleaseTypeAttr(attr);
    }
    ~Members() {
        if (type) type->Release();
    }
    UINT Count() const { return functions - firstFunction + variables; }

    // The description of member index, or false past the end.
    bool Describe(UINT index, long style, std::wstring *text) const {
        if (!type || index >= Count()) return false;
        // Maps the listing index to the type's own numbering. In a dual interface with 10
        // functions and 2 variables, Count() is 5: index 0 is function 7, index 2 is function 9,
        // and index 3 gives 10, which is variable 0.
        UINT function = firstFunction + index;
        if (function < functions) {
            FUNCDESC *f = nullptr;
            if (FAILED(type->GetFuncDesc(function, &f)) || !f) return false;
            *text = FunctionText(type, *f, style);
            type->ReleaseFuncDesc(f);
            return true;
        }
        VARDESC *v = nullptr;
        if (FAILED(type->GetVarDesc(function - functions, &v)) || !v) return false;
        *text = VariableText(type, *v, style);
        type->ReleaseVarDesc(v);
        return true;
    }

    // "prefix name " for every member that is not hidden.
    std::wstring Names(const wchar_t *prefix) const {
        std::wstring text;
        for (UINT i = 0; type && i < Count(); ++i) {
            MEMBERID id = DISPID_UNKNOWN;
            bool restricted = false, hidden = false;
            UINT function = firstFunction + i;
            if (function < functions) {
                FUNCDESC *f = nullptr;
                // A member whose description cannot be read is passed over, and the listing goes
                // on with the next one.
                if (FAILED(type->GetFuncDesc(function, &f)) || !f) continue;
                id = f->memid;
                restricted = f->wFuncFlags & FUNCFLAG_FRESTRICTED;
                hidden = f->wFuncFlags & FUNCFLAG_FHIDDEN;
                // The identifier and flags were copied out first, since the description is invalid
                // after its release.
                type->ReleaseFuncDesc(f);
            } else {
                VARDESC *v = nullptr;
                if (FAILED(type->GetVarDesc(function - functions, &v)) || !v) continue;
                id = v->memid;
                restricted = v->wVarFlags & VARFLAG_FRESTRICTED;
                hidden = v->wVarFlags & VARFLAG_FHIDDEN;
                type->ReleaseVarDesc(v);
            }
            BSTR name = nullptr;
            UINT named = 0;
            type->GetNames(id, &name, 1, &named);
            // Hidden answers true for a null name, so name can be appended here. With the prefix
            // "x.", the members Add and Remove give "x.Add x.Remove ", including the final space.
            if (!Hidden(type, id, restricted, hidden, name)) {
                text += prefix ? prefix : L"";
                text += name;
                text += L" ";
            }
            SysFreeString(name);
        }
        return text;
    }
};

BSTR Allocated(const std::wstring &text) {
    // An empty text becomes a null string, so callers of the exports see null when there is
    // nothing to describe.
    return text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Binds the name with the flags; the function's description, or empty.
std::wstring BoundText(ITypeComp *binding, const wchar_t *name, WORD flags, long style) {
    ITypeInfo *type = nullptr;
    DESCKIND kind = DESCKIND_NONE;
    BINDPTR bound = {};
    // Bind expects the hash of the name along with the name itself, computed by this Automation
    // function.
    ULONG hash = LHashValOfNameSys(SYS_WIN32, LOCALE_USER_DEFAULT, name);
    if (FAILED(binding->Bind(const_cast<LPOLESTR>(name), hash, flags, &type, &kind, &bound)))
        return std::wstring();
    std::wstring text;
    // Bind can succeed without finding anything; the kind then stays DESCKIND_NONE and the text
    // empty. Each kind found has its own release call, and a description must be released through
    // the type that came with it, before that type.
    if (kind == DESCKIND_FUNCDESC && bound.lpfuncdesc && type) {
        text = FunctionText(type, *bound.lpfuncdesc, style);
        type->ReleaseFuncDesc(bound.lpfuncdesc);
    } else if (kind == DESCKIND_VARDESC && bound.lpvardesc && type) {
        text = VariableText(type, *bound.lpvardesc, style);
        type->ReleaseVarDesc(bound.lpvardesc);
    } else if (kind == DESCKIND_TYPECOMP && bound.lptcomp) {
        bound.lptcomp->Release();
    }
    if (type) type->Release();
    return text;
}

std::wstring CompText(ITypeComp *binding, const wchar_t *name, long style) {
    if (!binding || !name) return std::wstring();
    // A method ends the search at once. Otherwise the read and write forms of a property are bound
    // separately, because one bind gives one description. When both exist they are joined as two
    // lines, the read form first; when neither does, the text is empty.
    std::wstring method = BoundText(binding, name, INVOKE_FUNC, style);
    if (!method.empty()) return method;
    std::wstring get = BoundText(binding, name, INVOKE_PROPERTYGET, style);
    std::wstring put = BoundText(binding, name, INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF, style);
    if (!get.empty() && !put.empty()) return get + L"\r\n" + put;
    return get.empty() ? put : get;
}

// The member's help file; its help context and help string are stored too.
BSTR HelpFileOf(IUnknown *object, DISPID id, DWORD *helpContext, BSTR *helpString) {
    // Set before the first return so that the caller finds null after a failure. The help context
    // is left unchanged in that case.
    if (helpString) *helpString = nullptr;
    // MEMBERID_NIL asks about the type itself, so the object's own type information is used, not
    // its dispatch interface.
    ITypeInfo *type = id == MEMBERID_NIL ? OA_GetType(object) : DispatchTypeOf(object);
    if (!type) return nullptr;
    BSTR file = nullptr, doc = nullptr;
    DWORD context = 0;
    HRESULT hr = MemberSource(type)->GetDocumentation(id, nullptr, &doc, &context, &file);
    type->Release();
    // Without a help file the whole lookup counts as failed, and a help string that was found is
    // freed as well.
    if (FAILED(hr) || !SysStringLen(file)) {
        SysFreeString(file);
        SysFreeString(doc);
        return nullptr;
    }
    if (helpContext) *helpContext = context;
    // The string now belongs to the caller, who must free it along with the returned file name.
    if (helpString) *helpString = doc;
    else SysFreeString(doc);
    return file;
}

BSTRA Narrowed(BSTR text) {
    // Takes over the wide string and frees it, so it can wrap a call that returns a new string,
    // but not one the caller still needs.
    BSTRA result = OA_AsciiFromBSTRW(text);
    SysFreeString(text);
    return result;
}

}  // namespace

}  // namespace qv

extern "C" {

BSTR WINAPI OA_GetDispatchNamesW(IUnknown *object, const OLECHAR *prefix) {
    return qv::Shielded<BSTR>(nullptr, [&] { return qv::Allocated(qv::Members(object).Names(prefix)); });
}

BSTRA WINAPI OA_GetDispatchNamesA(IUnknown *object, const char *prefix) {
    BSTR wide = OA_OLESTRFromStringA(prefix);
    BSTRA names = qv::Narrowed(OA_GetDispatchNamesW(object, wide));
    SysFreeString(wide);
    return names;
}

BSTR WINAPI OA_GetTypeDescW(IUnknown *object, long index, long style) {
    return qv::Shielded<BSTR>(nullptr, [&]() -> BSTR {
        std::wstring text;
        if (index < 0 || !qv::Members(object).Describe(static_cast<UINT>(index), style, &text))
            return nullptr;
        return qv::Allocated(text);
    });
}

BSTRA WINAPI OA_GetTypeDescA(IUnknown *object, long index, long style) {
    return qv::Narrowed(OA_GetTypeDescW(object, index, style));
}

BSTR WINAPI OA_GetCompDescW(ITypeComp *binding, const OLECHAR *name, long style) {
    return qv::Shielded<BSTR>(nullptr,
                              [&] { return qv::Allocated(qv::CompText(binding, name, style)); });
}

BSTRA WINAPI OA_GetCompDescA(ITypeComp *binding, const char *name, long style) {
    BSTR wide = OA_OLESTRFromStringA(name);
    BSTRA text = qv::Narrowed(OA_GetCompDescW(binding, wide, style));
    SysFreeString(wide);
    return text;
}

BSTR WINAPI OA_GetTypeHelpFileW(IUnknown *object, DISPID id, DWORD *helpContext,
                                BSTR *helpString) {
    return qv::Shielded<BSTR>(nullptr,
                              [&] { return qv::HelpFileOf(object, id, helpContext, helpString); });
}

BSTRA WINAPI OA_GetTypeHelpFileA(IUnknown *object, DISPID id, DWORD *helpContext,
                                 BSTRA *helpString) {
    BSTR wideString = nullptr;
    BSTRA file = qv::Narrowed(OA_GetTypeHelpFileW(object, id, helpContext, &wideString));
    if (helpString) *helpString = qv::Narrowed(wideString);
    else SysFreeString(wideString);
    return file;
}

}  // extern "C"
