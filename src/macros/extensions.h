// Language extensions (automation objects the host adds) and the context's type list:
// named entries with a TypeCode and, except for the generic "Object", the type
// information of an extension object.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "values/type_code.h"

namespace qv {

struct Extension {
    BSTR name = nullptr;           // without "." and without a leading "+" or "-"
    IDispatch *object = nullptr;   // referenced
    bool qualified = false;        // the name ended with "."
    ITypeInfo *type = nullptr;     // referenced; may be null
};

struct TypeEntry {
    BSTR name = nullptr;
    TypeCode typeCode = 0;         // 0x1C00 + class number modulo 1024
    ITypeInfo *type = nullptr;     // referenced; null for "Object"
};

class ExtensionSet {
public:
    ExtensionSet();   // with the entry "Object" (class 0)
    ~ExtensionSet();
    ExtensionSet(const ExtensionSet &) = delete;
    ExtensionSet &operator=(const ExtensionSet &) = delete;

    // AddExtension: false when memory ran out (10001 raised) or the request is one not
    // built here (10902 raised).
    bool Add(BSTR name, IDispatch *object);
    // The index-th type entry that carries type information.
    const TypeEntry *TypedEntry(int index) const;
    const TypeEntry *FindType(const wchar_t *name) const;
    const std::vector<Extension> &Extensions() const { return extensions; }

private:
    bool AddType(const wchar_t *name, UINT length, ITypeInfo *type);

    std::vector<Extension> extensions;
    std::vector<TypeEntry> types;
    int nextClass = 0;             // never reset: every entry takes the next number
};

}  // namespace qv
