// Extensions and type entries of a context.
#include "macros/extensions.h"

#include <new>
#include <string>

#include "engine/runtime_error.h"
#include "language/compiler_symbols.h"
#include "quorvel.h"

namespace qv {

namespace {

// Class codes run from 0x1C00 to 0x1FFF: this base plus a class number from 0 to 1023.
constexpr TypeCode kFirstClassType = 0x1C00;
constexpr int kClassNumbers = 1024;

}  // namespace

// The first entry takes class number 0 and so the code 0x1C00; 6 is the length of the name.
ExtensionSet::ExtensionSet() { AddType(L"Object", 6, nullptr); }

ExtensionSet::~ExtensionSet() {
    for (Extension &e : extensions) {
        SysFreeString(e.name);
        if (e.object) e.object->Release();
        if (e.type) e.type->Release();
    }
    for (TypeEntry &t : types) {
        SysFreeString(t.name);
        if (t.type) t.type->Release();
    }
}

bool ExtensionSet::AddType(const wchar_t *name, UINT length, ITypeInfo *type) {
    TypeEntry entry;
    entry.name = SysAllocStringLen(name, length);
    if (!entry.name) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    entry.typeCode = static_cast<TypeCode>(kFirstClassType + nextClass++ % kClassNumbers);
    entry.type = type;
    if (type) type->AddRef();
    types.push_back(entry);
    return true;
}

bool ExtensionSet::Add(BSTR name, IDispatch *object) {
    std::wstring text(name ? name : L"", SysStringLen(name));
    // Registering a whole type library for the object is not built.
    if (text == L"*") {
        RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
        return false;
    }
    if (!text.empty() && (text[0] == L'+' || text[0] == L'-')) text.erase(0, 1);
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
    extension.type = OA_GetType(object);
    std::wstring entryName = text + (qualified ? L"." : L"(extensions)");
    if (!AddType(entryName.data(), static_cast<UINT>(entryName.size()), extension.type)) {
        SysFreeString(extension.name);
        object->Release();
        if (extension.type) extension.type->Release();
        return false;
    }
    extensions.push_back(extension);
    return true;
}

const TypeEntry *ExtensionSet::TypedEntry(int index) const {
    // Entries without type information do not use up the index, since the count drops just for
    // typed ones. Index 0 thus skips "Object".
    for (const TypeEntry &t : types)
        if (t.type && index-- == 0) return &t;
    return nullptr;
}

const TypeEntry *ExtensionSet::FindType(const wchar_t *name) const {
    for (const TypeEntry &t : types)
        if (SameName(t.name, name)) return &t;
    return nullptr;
}

}  // namespace qv
