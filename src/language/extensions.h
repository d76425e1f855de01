// Language extensions (automation objects the host adds) and the context's type list:
// named entries with a TypeCode and, except for the generic "Object", type information:
// one entry per extension and the types registered from the extensions' type libraries.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "engine/name_index.h"
#include "values/type_code.h"

namespace qv {

struct Extension {
    BSTR name = nullptr;           // without "." and without a leading "+" or "-"
    IDispatch *object = nullptr;   // referenced
    bool qualified = false;        // the name ended with "."
    ITypeInfo *type = nullptr;     // referenced; may be null
    TypeCode typeCode = 0;         // the class of its type entry
};

struct TypeEntry {
    BSTR name = nullptr;
    TypeCode typeCode = 0;         // 0x1C00 + class number modulo 1024
    ITypeInfo *type = nullptr;     // referenced; null for "Object"
    ITypeComp *comp = nullptr;     // referenced, only while a module is being compiled
};

class ExtensionSet {
public:
    ExtensionSet();   // with the entry "Object" (class 0)
    ~ExtensionSet();
    ExtensionSet(const ExtensionSet &) = delete;
    ExtensionSet &operator=(const ExtensionSet &) = delete;

    // AddExtension: "*" registers every type of the object's library; otherwise the
    // extension with its entry and, unless the name starts with "-", the types of its
    // library (all of them with "+", else those its members reach). False when memory
    // ran out (10001 raised).
    bool Add(BSTR name, IDispatch *object);
    // The index-th type entry that carries type information.
    const TypeEntry *TypedEntry(int index) const;
    const TypeEntry *FindType(const wchar_t *name) const;
    const TypeEntry *FindClass(TypeCode classCode) const;
    const std::vector<Extension> &Extensions() const { return extensions; }
    // The extension that answers for a name a macro uses, tried in order of addition: a
    // qualified one for exactly its name (member left empty), an unqualified one for a
    // name that starts with its name and continues with a member its object knows
    // (member receives that rest). Null when none answers.
    const Extension *Answering(const std::wstring &name, std::wstring *member) const;
    const std::vector<TypeEntry> &Types() const { return types; }

    // Appends an entry with the next class number; false when memory ran out (10001).
    bool AddType(const wchar_t *name, UINT length, ITypeInfo *type);

    // Around a module compile: every entry holds its binding interface meanwhile.
    // Nested compiles (dependencies) keep the outer binding.
    void BindForCompile();
    void UnbindAfterCompile();

    // The words the keyword text lists for the extensions: each extension's name ("."
    // after a qualified one) and its members, then the members of every type entry;
    // each word once.
    std::vector<std::wstring> KeywordWords() const;

private:
    std::vector<Extension> extensions;
    std::vector<TypeEntry> types;
    mutable NameIndex typeIndex;   // holds entry numbers + 1 (the vector moves its entries)
    int nextClass = 0;             // never reset: every entry takes the next number
    int compileDepth = 0;
};

// The binding interface of a class's type information: its own, or that of a coclass's
// default interface (a coclass lists no members of its own). Referenced; may be null.
ITypeComp *ClassComp(ITypeInfo *type);

// Registers the types of the type library that contains type (type_registration.cpp):
// all candidates, or those reachable from type's members; withObject leaves type itself
// (and a coclass whose default interface it is) to the extension's own entry.
bool RegisterLibraryTypes(ExtensionSet &set, ITypeInfo *type, bool withObject, bool all);

}  // namespace qv
