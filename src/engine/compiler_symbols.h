// The names a compile declares and the compiled module they end up in: variables,
// constants, user-defined types, labels, procedures and their bodies.
//
// Everything here lives in the module's code pool and goes with it, so the lists are
// pool arrays of pointers and names are pool copies; nothing holds heap memory except
// constant values (Variants, cleared by ModuleCode::Release), type numbers (given back
// to their pool by the same call) and the heap storage of module variables and static
// locals (cleared and freed by it too).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <stdint.h>
#include <wchar.h>

#include "engine/call.h"
#include "engine/code_object.h"
#include "engine/code_pool.h"
#include "engine/name_index.h"
#include "engine/line_array.h"
#include "values/type_code.h"
#include "values/user_type.h"

namespace qv {

class DeclaredProcedure;

// Names of the language compare without regard to case.
bool SameName(const wchar_t *a, const wchar_t *b);

// A growable array of pointers in the active code pool.
template <typename T>
class PoolList {
public:
    bool Append(T *item);
    uint32_t Count() const { return count; }
    T *At(uint32_t index) const { return index < count ? items[index] : nullptr; }
    // The first item whose Name() equals name without regard to case.
    T *Find(const wchar_t *name) const;
    void Reset() {
        items = nullptr;
        count = capacity = 0;
        index.Release();
    }

private:
    T **items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    mutable NameIndex index;   // from NameIndex::kIndexFrom items on
};

template <typename T>
bool PoolList<T>::Append(T *item) {
    if (!item) return false;
    if (count == capacity) {
        uint32_t grown = capacity ? capacity * 2 : 8;
        auto **bigger = static_cast<T **>(Allocate(grown * sizeof(T *)));
        if (!bigger) return false;
        for (uint32_t i = 0; i < count; ++i) bigger[i] = items[i];
        if (items) Free(items, capacity * sizeof(T *));
        items = bigger;
        capacity = grown;
    }
    items[count++] = item;
    return true;
}

template <typename T>
T *PoolList<T>::Find(const wchar_t *name) const {
    if constexpr (requires(T *t) { t->Name(); }) {
        if (!name) return nullptr;
        if (count < NameIndex::kIndexFrom || !index.Prepare(count, items)) {
            for (uint32_t i = 0; i < count; ++i)
                if (SameName(items[i]->Name(), name)) return items[i];
            return nullptr;
        }
        for (uint32_t i = index.Indexed(); i < count; ++i) {
            const wchar_t *itemName = items[i]->Name();
            index.Add(items[i], itemName, itemName ? wcslen(itemName) : 0, FoldAsciiName);
        }
        return static_cast<T *>(index.Lookup(name, wcslen(name), FoldAsciiName, [name](void *item) {
            return SameName(static_cast<T *>(item)->Name(), name);
        }));
    }
    return nullptr;
}


// Bounds of a declared array: 0 dimensions for a scalar, -1 for a dynamic array (),
// else 1 to 6 with their bounds.
struct ArrayBounds {
    static constexpr int kMaxDimensions = 6;
    int dimensions = 0;
    long lower[kMaxDimensions] = {};
    long upper[kMaxDimensions] = {};
};

enum class VariableKind : uint8_t {
    Module,      // module-level, with its scope
    Local,       // a procedure's local (Dim, or implicitly declared)
    Static,      // a static local: keeps its value between calls
    Parameter,   // a procedure's parameter
    Result,      // the variable holding a Function's or Property Get's result
    Dialog,      // As UserDialog
};

struct VariableSymbol {
    const wchar_t *name;
    TypeCode type;                 // with the dimension count for arrays (7: dynamic)
    VariableKind kind;
    int8_t scope;                  // module variables: -1 Private, 0 Dim, 1 Public
    bool implicit;                 // declared by its first use
    ArrayBounds bounds;
    const UserTypeLayout *layout;  // for user-defined types
    int slot;                      // index among the module's variables or the locals
    void *storage;                 // the storage in use: a frame's for locals and parameters;
                                   // for module variables and statics heap storage made on
                                   // first use, owned by the module until ModuleCode::Release

    const wchar_t *Name() const { return name; }
};

struct ConstantSymbol {
    const wchar_t *name;
    TypeCode type;
    int8_t scope;                  // -1 Private, 0 none, 1 Public
    VARIANT value;                 // computed at compile time

    const wchar_t *Name() const { return name; }
};

struct Label {
    const wchar_t *name;
    int index;                     // line array index of its definition; -1 until defined

    const wchar_t *Name() const { return name; }
};

// A user-defined type: the layout the values layer reads plus what its listing needs.
struct UserTypeDefinition {
    UserTypeLayout layout;
    UserTypeElement *elements;     // layout.elements points here
    ArrayBounds *elementBounds;    // the declared bounds of each element, for listings
    int alignment;
    int8_t scope;
    int number;                    // taken from the type number pool; -1 before End Type

    const wchar_t *Name() const { return layout.name; }
};

class ProcedureBody;

// How a parameter is passed, as its frame binds it.
struct ParameterInfo {
    bool byValue;
    ParameterMarker marker;
};

// A Sub, Function or Property: what the first pass learns from its header.
struct ProcedureSymbol {
    const wchar_t *name;
    int keyword;                   // Token::Sub, Function or Property
    int propertyKind;              // Token::Get, Let or Set for a Property, else 0
    int8_t scope;                  // -1 Private, 0 none, 1 Public
    int headerLine;                // source line of the header (entry 0 of its body)
    int firstBodyLine;
    int lineCount;                 // body lines before the End line; -1 when it has none
    TypeCode resultType;           // 0 for a Sub
    const wchar_t *parameterText;  // the parameter list as written, null without "()"
    PoolList<VariableSymbol> parameters;
    ParameterInfo *parameterInfo;  // one per parameter, in the module's pool
    const Callee *callee;          // the procedure as its calls see it
    ProcedureBody *body;           // after the second pass
    Statement *header;             // the module-level item of the header

    const wchar_t *Name() const { return name; }
    int EndLine() const { return firstBodyLine + lineCount; }
};

// The compiled body of a procedure: its line array and the names local to it.
class ProcedureBody {
public:
    LineArray lines;
    PoolList<Label> labels;
    PoolList<VariableSymbol> locals;      // locals and statics in declaration order
    PoolList<ConstantSymbol> constants;
    ProcedureSymbol *procedure = nullptr;
    VariableSymbol *result = nullptr;     // Function and Property Get
    CodeObject *runner = nullptr;         // made on the first run, kept with the body
};

// What the compile of one module produces (the module's code object), in its pool.
struct ModuleCode {
    const wchar_t *name = nullptr;
    PoolList<Statement> items;                 // module-level items in source order
    PoolList<DeclaredProcedure> declared;      // the Declare items among them
    PoolList<ProcedureSymbol> procedures;      // in source order (bodies in pass two)
    PoolList<ProcedureSymbol> publicProcedures;
    PoolList<ProcedureSymbol> privateProcedures;
    PoolList<VariableSymbol> variables;
    PoolList<ConstantSymbol> constants;
    PoolList<UserTypeDefinition> types;
    ProcedureSymbol *main = nullptr;
    bool optionExplicit = false;

    // Gives back what is not pool memory: the storage of module variables and static
    // locals (strings freed, objects released), constant values and type numbers. The
    // pool itself is destroyed by its owner afterwards.
    void Release();
    ProcedureSymbol *FindProcedure(const wchar_t *name) const { return procedures.Find(name); }
};


}  // namespace qv
