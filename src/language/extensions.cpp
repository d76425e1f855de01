// Extensions and type entries of a context.
#include "language/extensions.h"

#include <wctype.h>

#include <new>
#include <string>
#include <unordered_set>

#include "automation/introspection.h"
#include "automation/type_object.h"
#include "core/call_out.h"
#include "core/raise.h"
#include "engine/compiler_symbols.h"
#include "quorvel.h"

namespace qv {

namespace {

constexpr TypeCode kFirstClassType = 0x1C00;
constexpr int kClassNumbers = 1024;

// The object's type information comes from the object itself.
ITypeInfo *TypeOfObject(IDispatch *object) {
    CallOut out;
    return OA_GetType(object);
}

void ReleaseEntry(TypeEntry &t) {
    SysFreeString(t.name);
    ReleaseOut(t.type);
    ReleaseOut(t.comp);
}

// Appends the words of a blank-separated list that were not seen before.
void AddWords(const wchar_t *text, std::vector<std::wstring> &words,
              std::unordered_set<std::wstring> &seen) {
    for (const wchar_t *p = text; p && *p;) {
        while (*p == L' ') ++p;
        const wchar_t *start = p;
        while (*p && *p != L' ') ++p;
        // Trailing blanks leave p at the terminator with no word behind them; without this test an
        // empty word would be added.
        if (p == start) break;
        std::wstring word(start, p);
        std::wstring key = word;
        for (wchar_t &c : key) c = static_cast<wchar_t>(towupper(c));
        // The upper-case key serves only the comparison, and the first spelling met is kept: `Open
        // open Close` adds `Open` and `Close`.
        if (seen.insert(key).second) words.push_back(word);
    }
}

void AddMemberWords(ITypeInfo *type, std::vector<std::wstring> &words,
                    std::unordered_set<std::wstring> &seen) {
    if (!type) return;
    BSTR names = OA_GetDispatchNamesW(type, L"");
    AddWords(names, words, seen);
    SysFreeString(names);
}

}  // namespace

ITypeComp *ClassComp(ITypeInfo *type) {
    if (!type) return nullptr;
    // The library's own types bind through their own binding object.
    if (TypeObject::From(type)) return OA_GetComp(type);
    TYPEATTR *attr = nullptr;
    if (FAILED(type->GetTypeAttr(&attr)) || !attr) return nullptr;
    // The kind is copied out because attr must not be read after ReleaseTypeAttr.
    bool coclass = attr->typekind == TKIND_COCLASS;
    type->ReleaseTypeAttr(attr);
    if (!coclass) return OA_GetComp(type);
    ITypeInfo *dispatch = DispatchInterfaceOf(type);
    ITypeComp *comp = OA_GetComp(dispatch);
    ReleaseOut(dispatch);
    return comp;
}

ExtensionSet::ExtensionSet() { AddType(L"Object", 6, nullptr); }

ExtensionSet::~ExtensionSet() {
    typeIndex.Release();
    // The entries are plain structs that release nothing themselves. An extension's type and that
    // of its type entry are separate references, so both loops are needed.
    for (Extension &e : extensions) {
        SysFreeString(e.name);
        ReleaseOut(e.object);
        ReleaseOut(e.type);
    }
    for (TypeEntry &t : types) ReleaseEntry(t);
}

bool ExtensionSet::AddType(const wchar_t *name, UINT length, ITypeInfo *type) {
    TypeEntry entry;
    entry.name = SysAllocStringLen(name, length);
    if (!entry.name) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    // The remainder is taken before the addition, so codes stay within 0x1C00 to 0x1FFF; the third
    // entry made gets 0x1C02.
    entry.typeCode = static_cast<TypeCode>(kFirstClassType + nextClass++ % kClassNumbers);
    entry.type = type;
    if (type) type->AddRef();
    // An entry made while a compile runs binds at once, like those bound before it.
    if (compileDepth > 0) entry.comp = ClassComp(type);
    types.push_back(entry);
    return true;
}

bool ExtensionSet::Add(BSTR name, IDispatch *object) {
    std::wstring text(name ? name : L"", SysStringLen(name));
    // With `*` only the library's types are registered and no extension is recorded. An object
    // without type information adds nothing and counts as success.
    if (text == L"*") {
        ITypeInfo *type = TypeOfObject(object);
        bool ok = !type || RegisterLibraryTypes(*this, type, false, true);
        ReleaseOut(type);
        return ok;
    }
    // The marks come off before the name is stored: `+App.` gives the qualified name `App` and the
    // type entry `App.`, while `-Tools` gives the unqualified name `Tools` and the entry
    // `Tools(extensions)`.
    wchar_t prefix = !text.empty() && (text[0] == L'+' || text[0] == L'-') ? text[0] : 0;
    if (prefix) text.erase(0, 1);
    bool qualified = !text.empty() && text.back() == L'.';
    if (qualified) text.pop_back();
    Extension extension;
    extension.name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!extension.name) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    extension.qualified = qualified;
    extension.object = object;
    object->AddRef();
    extension.type = TypeOfObject(object);
    std::wstring entryName = text + (qualified ? L"." : L"(extensions)");
    if (!AddType(entryName.data(), static_cast<UINT>(entryName.size()), extension.type)) {
        // The extension is not in the list yet, so the destructor would not reach it; what it
        // holds is given back here.
        SysFreeString(extension.name);
        ReleaseOut(object);
        ReleaseOut(extension.type);
        return false;
    }
    // The last entry is the extension's own only until RegisterLibraryTypes appends more, so its
    // code is read first.
    extension.typeCode = types.back().typeCode;
    bool registered = prefix == L'-' || !extension.type ||
                      RegisterLibraryTypes(*this, extension.type, true, prefix == L'+');
    // The extension is added whatever registered says, and the set's destructor then releases its
    // name and references.
    extensions.push_back(extension);
    return registered;
}

const TypeEntry *ExtensionSet::TypedEntry(int index) const {
    // The index goes down only at entries with type information, so `Object` does not count. The
    // pointer leads into types and may dangle after the next AddType, as may those from FindType
    // and FindClass.
    for (const TypeEntry &t : types)
        if (t.type && index-- == 0) return &t;
    return nullptr;
}

namespace {

bool KnowsMember(IDispatch *object, const std::wstring &member) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(member.c_str())};
    DISPID id = DISPID_UNKNOWN;
    CallOut out;
    return SUCCEEDED(out.GetIDsOfNames(object, names, 1, LOCALE_USER_DEFAULT, &id));
}

}  // namespace

const Extension *ExtensionSet::Answering(const std::wstring &name, std::wstring *member) const {
    for (const Extension &extension : extensions) {
        size_t length = SysStringLen(extension.name);
        if (extension.qualified) {
            if (!SameName(extension.name, name.c_str())) continue;
            member->clear();
            return &extension;
        }
        // The name must be longer than the extension's, so that a member remains. Case is ignored:
        // with the extension `App`, `appTitle` asks the object about `Title`. An extension with an
        // empty name is asked about the whole name.
        if (name.size() <= length || _wcsnicmp(name.c_str(), extension.name, length) != 0) continue;
        std::wstring rest = name.substr(length);
        if (!KnowsMember(extension.object, rest)) continue;
        *member = rest;
        return &extension;
    }
    return nullptr;
}

const TypeEntry *ExtensionSet::FindType(const wchar_t *name) const {
    if (!name) return nullptr;
    uint32_t count = static_cast<uint32_t>(types.size());
    // A short list, or one whose index cannot be prepared, is searched entry by entry.
    if (count < NameIndex::kIndexFrom || !typeIndex.Prepare(count, nullptr)) {
        for (const TypeEntry &t : types)
            if (SameName(t.name, name)) return &t;
        return nullptr;
    }
    // Only entries not yet indexed are added. Entry 0 is stored as 1, because a null pointer from
    // Lookup means that nothing was found.
    for (uint32_t i = typeIndex.Indexed(); i < count; ++i)
        typeIndex.Add(reinterpret_cast<void *>(static_cast<uintptr_t>(i) + 1), types[i].name,
                      SysStringLen(types[i].name), FoldAsciiName);
    void *found = typeIndex.Lookup(name, wcslen(name), FoldAsciiName, [&](void *entry) {
        return SameName(types[reinterpret_cast<uintptr_t>(entry) - 1].name, name);
    });
    return found ? &types[reinterpret_cast<uintptr_t>(found) - 1] : nullptr;
}

const TypeEntry *ExtensionSet::FindClass(TypeCode classCode) const {
    TypeCode element = ElementType(classCode);
    if (!IsObjectType(element)) return nullptr;
    for (const TypeEntry &t : types)
        if (t.typeCode == element) return &t;
    return nullptr;
}

void ExtensionSet::BindForCompile() {
    // Only the outermost call binds. With one nested compile the depth runs 1, 2, 1, 0, and
    // UnbindAfterCompile drops the bindings at the last step.
    if (compileDepth++ > 0) return;
    for (TypeEntry &t : types)
        if (t.type && !t.comp) t.comp = ClassComp(t.type);
}

void ExtensionSet::UnbindAfterCompile() {
    // An unmatched call leaves the depth at 0. The release below also covers entries that AddType
    // bound during the compile.
    if (compileDepth == 0 || --compileDepth > 0) return;
    for (TypeEntry &t : types) {
        ReleaseOut(t.comp);
        t.comp = nullptr;
    }
}

std::vector<std::wstring> ExtensionSet::KeywordWords() const {
    std::vector<std::wstring> words;
    // One set serves both loops: an extension's type is also that of its type entry, so its
    // members turn up again in the second.
    std::unordered_set<std::wstring> seen;
    for (const Extension &e : extensions) {
        std::wstring name(e.name, SysStringLen(e.name));
        if (e.qualified) name += L'.';
        AddWords(name.c_str(), words, seen);
        AddMemberWords(e.type, words, seen);
    }
    for (const TypeEntry &t : types) AddMemberWords(t.type, words, seen);
    return words;
}

}  // namespace qv
